// The reference host's progress and cancel context (q5_CONTEXT as the driver
// sees it), driven by tests: a cancel flag, a continue callback, and the
// stop handler the driver installs while it works.
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 7 install
// stop handler.
#pragma once

#include <cstdint>
#include <functional>

#include "host/ref.h"
#include "plugin/records/render.h"

namespace host {

class Context {
public:
    // No cancel, no continue callback (the record's pointer null).
    static Ref<Context> Create();

    q5_CONTEXT* Record() { return &record_; }
    static Context* From(const void* record) {
        return reinterpret_cast<Context*>(const_cast<void*>(record));
    }

    void SetCancel(bool cancel) { record_.cancel = cancel ? 1u : 0u; }
    // The continue callback the driver calls with (context, argument, 0);
    // `proceed` returning false asks it to stop. An empty function leaves the
    // record's callback null.
    void SetContinue(std::function<bool()> proceed);
    int ContinueCalls() const { return continueCalls_; }

    // Position 7: (procedure, argument) installs, (null, 0) removes.
    void InstallStopHandler(q5_StopProc procedure, uintptr_t argument);
    bool HasStopHandler() const { return stopProc_ != nullptr; }
    int StopHandlerInstalls() const { return installs_; }
    // Calls the installed stop handler with the context and its argument, as
    // the host does to stop work in progress; 0 without a handler.
    int32_t Stop();

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    static int LiveCount();

private:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    static int32_t ContinueTrampoline(q5_CONTEXT* context, void* argument, int32_t zero);

    q5_CONTEXT record_; // must stay first: the driver sees this
    int32_t refs_ = 1;
    std::function<bool()> proceed_;
    int continueCalls_ = 0;
    q5_StopProc stopProc_ = nullptr;
    uintptr_t stopArgument_ = 0;
    int installs_ = 0;
};

} // namespace host
