/*
 * Chooses a plug-in file, loads it as a shared library and connects it to the host's services.
 * DefaultPluginPath gives the path; Load opens the library, asks its interface version and only
 * then lets it register. Commands, including those that create drivers, go through the one entry
 * function found at opening. A registered module keeps a pointer to its Services and uses it when
 * destroyed, so the Services must outlive the module.
 */
#include "host/platform/plugin_module.h"

#include <algorithm>
#include <cstdlib>
#include <glib.h>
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
    // RTLD_NOW resolves the functions the library needs at once, so a missing one fails here with
    // a text from dlerror instead of at its first call. RTLD_LOCAL keeps its symbols out of the
    // lookup of libraries loaded later.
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
    // From here the module owns the handle and its destructor closes it; the failure paths above
    // have to close it themselves.
    module->handle_ = handle;
    module->entry_ = entry;
    return module;
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, Services& services,
                                                 std::string* error) {
    std::unique_ptr<PluginModule> module = Open(path, error);
    // On a wrong version the unique_ptr destroys the module here. Its services_ is still null, so
    // the destructor just closes the library.
    if (module == nullptr || !SpeaksThisInterface(*module, error))
        return nullptr;
    module->Register(services);
    return module;
}

PluginModule::~PluginModule() {
    // The services forget the module before the library is closed; otherwise CreateDriver could
    // still find it and call an entry whose code is no longer mapped.
    if (services_ != nullptr)
        services_->RemoveModule(this);
    if (handle_ != nullptr)
        dlclose(handle_);
}

intptr_t PluginModule::Call(uint32_t command, wchar_t* buffer, void* param) {
    return entry_(command, buffer, param);
}

intptr_t PluginModule::Register(Services& services) {
    // A repeated call adds no second entry to the module list, but sends the register command
    // again.
    if (services_ == nullptr) {
        services_ = &services;
        services.AddModule(this);
    }
    return Call(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services.Api()), this);
}

DRIVER3D* PluginModule::Create(const char* name) {
    // The entry has one signature for its commands, so the narrow name travels as a wchar_t
    // pointer. Its bytes are not converted.
    return reinterpret_cast<DRIVER3D*>(
        Call(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(const_cast<char*>(name)), nullptr));
}

void* PluginModule::Symbol(const char* name) const { return dlsym(handle_, name); }

std::vector<std::string> PluginFolders() {
    std::vector<std::string> folders;
    // The linear search drops repeats while keeping the order, which decides the plug-in that
    // wins.
    auto add = [&folders](const std::string& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    const std::string beside = ExecutableFolder();
    if (!beside.empty()) {
        add(beside);
        // The executable's path has no links left in it (the kernel resolved
        // them): taking ".." away by the letter is safe.
        gchar* installed =
            g_canonicalize_filename(Q5_PLUGIN_FOLDER_FROM_EXECUTABLE, beside.c_str());
        // The canonical path comes without a trailing slash; with one added it compares equal to
        // the other folders when they are the same.
        add(std::string(installed) + "/");
        g_free(installed);
    }
    add(InstalledFolder());
    return folders;
}

std::string DefaultPluginPath(std::vector<std::string>* tried) {
    // An empty variable counts as unset. A path named here is returned unchecked, so a wrong one
    // shows up as a failure to open, not as a silent switch to another plug-in.
    if (const char* path = std::getenv("Q5_PLUGIN"); path != nullptr && path[0] != 0)
        return path;
    for (const std::string& folder : PluginFolders()) {
        const std::string path = folder + kPluginFile;
        // This asks only whether the file exists: one that cannot be loaded still ends the search.
        if (access(path.c_str(), F_OK) == 0)
            return path;
        if (tried != nullptr)
            tried->push_back(path);
    }
    return "";
}

} // namespace host
