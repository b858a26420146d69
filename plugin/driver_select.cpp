// Choosing a driver by name through the host, with the version and layout
// checks and the fallback to the host's software driver; releasing one.
#include <cstring>
#include <strings.h>

#include "plugin/diagnostics.h"
#include "plugin/module.h"
#include "plugin/portability.h"
#include "plugin/q5_constants.h"
#include "plugin/q5_driver.h"
#include "plugin/records/scene.h"

namespace {
const char kSoftwareNotFound[] = "Software driver not found!";
const char kVersionNotValid[] = "Driver version not valid, please recompile driver;";
// The deepest fallback: the named driver, then the software driver.
constexpr int kMaxDepth = 1;

// All three answers are asked before any is judged: a driver may count on
// hearing every question.
bool IsProperlyCompiled(DRIVER3D* driver) {
    const int32_t answer18 = driver->GetCaps(18);
    const int32_t answer19 = driver->GetCaps(19);
    const int32_t answer20 = driver->GetCaps(20);
    return answer18 == kLayoutCheck18 && answer19 == kLayoutCheck19 && answer20 == kLayoutCheck20;
}

bool HasName(DRIVER3D* driver, const char* name) {
    const char* own = driver->GetInterfaceName();
    return strcasecmp(own != nullptr ? own : "", name) == 0;
}
} // namespace

bool ChooseDriver(DRIVER3D** slot, const char* name) {
    TWaiting waiting;
    return _ChooseDriver(slot, name, 0);
}

bool _ChooseDriver(DRIVER3D** slot, const char* name, int depth) {
    if (depth > kMaxDepth) {
        q5Error("%s", kSoftwareNotFound);
        return false;
    }
    if (name == nullptr || name[0] == 0)
        name = kSoftwareDriverName;
    if (*slot != nullptr) {
        if (HasName(*slot, name))
            return true;
        DRIVER3D* previous = *slot;
        RemoveDriver(previous, true);
        *slot = nullptr;
    }

    bool versionWrong = false;
    if (DRIVER3D* driver = q5::api != nullptr ? q5::api->CreateDriver(name) : nullptr) {
        if (driver->GetInterfaceVersion() == Q5_INTERFACE_VERSION) {
            // A badly built driver is reported, and kept.
            if (!IsProperlyCompiled(driver))
                q5Error("Driver (%s) was not properly compiled.\nPlease recompile it, using "
                        "correct compiler settings",
                        name);
            *slot = driver;
            return true;
        }
        driver->Release();
        versionWrong = true;
        if (std::strcmp(name, kSoftwareDriverName) == 0) {
            *slot = nullptr;
            return false;
        }
    }

    *slot = nullptr;
    const bool chosen = _ChooseDriver(slot, nullptr, depth + 1);
    if (versionWrong && q5::api != nullptr)
        q5::api->Message(q5_API::kSelectionProblem, kVersionNotValid);
    return chosen;
}

bool RemoveDriver(DRIVER3D*& driver, bool notify) {
    if (driver == nullptr)
        return false;
    DRIVER3D* removed = driver;
    if (notify && removed->scene != nullptr)
        removed->scene->DriverChanged();
    driver = nullptr;
    if (removed->scene != nullptr)
        removed->scene->driver = nullptr;
    removed->Release();
    return true;
}
