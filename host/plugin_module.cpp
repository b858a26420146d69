/*
 * Loads a driver library and talks to it through a single exported entry, which takes a command
 * number and two pointers whose meaning depends on the command. Opening only resolves that entry;
 * registering passes the services' interface and this object to the plug-in. Once registered, the
 * services must outlive the module, because its destructor calls them before it unloads the
 * library.
 */
#include "host/plugin_module.h"

#include <cstdlib>
#include <dlfcn.h>

#include "host/services.h"

namespace host {

std::unique_ptr<PluginModule> PluginModule::Open(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved function fail here, with a dlerror text, instead of at its
    // first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr)
            *error = dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "Q5DLLFunc"));
    if (entry == nullptr) {
        if (error != nullptr)
            *error = path + ": no Q5DLLFunc entry";
        // No module owns the handle yet, so it is closed by hand.
        dlclose(handle);
        return nullptr;
    }
    std::unique_ptr<PluginModule> module(new PluginModule());
    module->handle_ = handle;
    module->entry_ = entry;
    return module;
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, Services& services,
                                                 std::string* error) {
    std::unique_ptr<PluginModule> module = Open(path, error);
    if (module != nullptr)
        module->Register(services);
    return module;
}

PluginModule::~PluginModule() {
    if (services_ != nullptr)
        services_->RemoveModule(this);
    if (handle_ != nullptr)
        dlclose(handle_);
}

intptr_t PluginModule::Call(uint32_t command, wchar_t* buffer, void* param) {
    return entry_(command, buffer, param);
}

intptr_t PluginModule::Register(Services& services) {
    // A repeated call sends the command again but does not add the module twice.
    if (services_ == nullptr) {
        services_ = &services;
        services.AddModule(this);
    }
    return Call(kRegister, reinterpret_cast<wchar_t*>(services.Api()), this);
}

DRIVER3D* PluginModule::Create(const char* name) {
    // The name travels as plain chars behind a wchar_t pointer; nothing is converted.
    return reinterpret_cast<DRIVER3D*>(
        Call(kCreateDriver, reinterpret_cast<wchar_t*>(const_cast<char*>(name)), nullptr));
}

void* PluginModule::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string DefaultPluginPath() {
    if (const char* path = std::getenv("Q5_PLUGIN"); path != nullptr && path[0] != 0)
        return path;
    return ExecutableFolder() + "drvOpenGL.so";
}

} // namespace host
