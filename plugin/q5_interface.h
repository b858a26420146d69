// Reference-counted root of every object that crosses the host boundary, and
// the named, versioned extension built on it. Both are packed: the host reads
// their fields at fixed offsets.
#pragma once

#include <cstdint>
#include <strings.h>

#include "layout.h"
#include "common/q5_export.h"
#include "q5_types.h"

#pragma pack(push, 1)

class Q5_EXPORT q5_interface {
public:
    q5_interface() = default;
    q5_interface(const q5_interface&) = delete;
    q5_interface& operator=(const q5_interface&) = delete;

    virtual void DeleteThis() = 0;
    virtual int32_t AddRef() { return int32_t(++refCount); }
    virtual int32_t Release() {
        if (--refCount == 0) {
            DeleteThis();
            return 0;
        }
        return int32_t(refCount);
    }

    int32_t reserved = 0;
    uint32_t refCount = 1;

protected:
    // Objects are destroyed through DeleteThis only.
    ~q5_interface() = default;
};

class Q5_EXPORT q5_EXTENSION : public q5_interface {
public:
    virtual const char* GetInterfaceName() = 0;
    virtual int32_t GetInterfaceVersion() { return 0; }
    virtual bool IsTypeOf(const char* name) {
        return name != nullptr && strcasecmp(name, "q5_extension") == 0;
    }
    virtual int32_t SetParam(int32_t code, uintptr_t value, q5_VALUETYPE type) { return 0; }
    virtual int32_t GetParam(int32_t code, uintptr_t value, q5_VALUETYPE type) { return 0; }
    virtual int32_t QueryInfo(q5_XMLNODE* node, uint32_t flags) { return Q5_NOT_OFFERED; }
    virtual int32_t Invoke(int32_t code, q5_PARAM* param, struct q5_CONTEXT* context) {
        return Q5_NOT_OFFERED;
    }

protected:
    ~q5_EXTENSION() = default;
};

// The pure GetInterfaceName keeps a body, as concrete classes may call it.
inline const char* q5_EXTENSION::GetInterfaceName() { return "q5_extension"; }

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(q5_interface, reserved, 4, 1);
Q5_CHECK_OFFSET(q5_interface, refCount, 8, 1);
static_assert(sizeof(q5_interface) == Q5_OFF(12, 1), "q5_interface size");
static_assert(sizeof(q5_EXTENSION) == Q5_OFF(12, 1), "q5_EXTENSION adds no data");
Q5_LAYOUT_CHECKS_END
