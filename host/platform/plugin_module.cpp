#include "host/platform/plugin_module.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

#include "host/services.h"
#include "plugin/q5_constants.h"

namespace host {

std::string InstalledFolder() { return Q5_INSTALLED_FOLDER "/"; }

namespace {

const char kPluginFile[] = "drvOpenGL.so";

// A plug-in built for another interface lays out the records and operations
// differently: past its loading and this answer, none of its code runs. It
// is closed unregistered.
bool SpeaksThisInterface(PluginModule& module, std::string* error) {
    const intptr_t version = module.Call(Q5_ENTRY_INTERFACE_VERSION, nullptr, nullptr);
    if (version == Q5_INTERFACE_VERSION)
        return true;
    if (error != nullptr)
        *error = "the plug-in answers interface version " + std::to_string(version) +
                 ", this host speaks " + std::to_string(Q5_INTERFACE_VERSION) +
                 " (rebuild the plug-in for this host)";
    return false;
}

} // namespace

std::unique_ptr<PluginModule> PluginModule::Open(const std::string& path, std::string* error) {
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
    if (module == nullptr || !SpeaksThisInterface(*module, error))
        return nullptr;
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
    if (services_ == nullptr) {
        services_ = &services;
        services.AddModule(this);
    }
    return Call(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services.Api()), this);
}

DRIVER3D* PluginModule::Create(const char* name) {
    return reinterpret_cast<DRIVER3D*>(
        Call(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(const_cast<char*>(name)), nullptr));
}

void* PluginModule::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string DefaultPluginPath() {
    if (const char* path = std::getenv("Q5_PLUGIN"); path != nullptr && path[0] != 0)
        return path;
    const std::string folder = ExecutableFolder();
    if (!folder.empty() && access((folder + kPluginFile).c_str(), F_OK) == 0)
        return folder + kPluginFile;
    return InstalledFolder() + kPluginFile;
}

} // namespace host
