// The plug-in's one C-linkage entry: registration, versions, creation.
#include <cstdint>
#include <cwchar>
#include <strings.h>

#include "drvOpenGL/Q5GL.h"
#include "plugin/module.h"
#include "plugin/q5_constants.h"
#include "common/q5_export.h"

namespace {
constexpr int32_t kDriverKind = 16;
constexpr int32_t kDescriptionString = 1;
const wchar_t kDisplayName[] = L"OpenGL";
const wchar_t kVersion[] = L"8.1.6";

// Before registration there is no host to ask, so every command that needs
// it answers 0; so do commands whose buffer is missing.
intptr_t RegisterModule(q5_API* services, void* module) {
    if (services == nullptr)
        return 0;
    q5::hInstance = module;
    q5::api = services;
    q5::q5_language = q5::api->LanguageOf(q5::hInstance);
    q5::api->RegisterDriver(q5::hInstance, q5::driver_name, kDriverKind, kDisplayName);
    return Q5_ENTRY_REGISTERED;
}

intptr_t CopyDescription(wchar_t* buffer) {
    if (q5::api == nullptr || buffer == nullptr)
        return 0;
    std::wcscpy(buffer, q5::ModuleText(kDescriptionString));
    return 1;
}
intptr_t CopyVersion(wchar_t* buffer) {
    if (buffer == nullptr)
        return 0;
    std::wcscpy(buffer, kVersion);
    return 1;
}

// The driver's constructor already calls the host.
intptr_t CreateDriver(const char* name) {
    if (q5::api == nullptr || name == nullptr || strcasecmp(name, q5::driver_name) != 0)
        return 0;
    // The cast to the base comes first, so the integer holds a q5_DRIVER address and must be
    // turned back into that type.
    return reinterpret_cast<intptr_t>(static_cast<q5_DRIVER*>(new Q5GL()));
}
} // namespace

extern "C" Q5_EXPORT intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param) {
    switch (command) {
    case Q5_ENTRY_REGISTER:
        return RegisterModule(reinterpret_cast<q5_API*>(buffer), param);
    case Q5_ENTRY_INTERFACE_VERSION:
        return Q5_INTERFACE_VERSION;
    case Q5_ENTRY_VERSION_TEXT:
        return CopyVersion(buffer);
    case Q5_ENTRY_DESCRIPTION_TEXT:
        return CopyDescription(buffer);
    case Q5_ENTRY_CREATE_DRIVER:
        return CreateDriver(reinterpret_cast<const char*>(buffer));
    default:
        return 0;
    }
}
