// Loads the built plug-in the way a host does: dlopen, register with a
// reference-host services object, create drivers through the entry.
#pragma once

#include <memory>
#include <string>

#include "host/platform/plugin_module.h"
#include "host/services.h"

class DRIVER3D;

namespace q5test {

// The plug-in built with these tests.
std::string PluginPath();

class LoadedPlugin {
public:
    // Opens and registers the plug-in; fails the current test when it cannot.
    LoadedPlugin();
    ~LoadedPlugin();

    host::Services& services() { return services_; }
    host::PluginModule& module() { return *module_; }
    // A new viewport_OPENGL driver with one reference.
    DRIVER3D* NewDriver();

    template <typename T> T Symbol(const char* name) const {
        return reinterpret_cast<T>(module_->Symbol(name));
    }

private:
    host::Services services_;
    std::unique_ptr<host::PluginModule> module_;
};

} // namespace q5test
