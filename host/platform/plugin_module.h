// A loaded driver plug-in: opened with dlopen, entered through Q5DLLFunc
// with the commands of plugin/q5_constants.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DRIVER3D;

namespace host {

class Services;

class PluginModule {
public:
    using EntryFunction = intptr_t (*)(uint32_t command, wchar_t* buffer, void* param);

    // Opens the library and finds its entry; does not register it. Null, with
    // the reason in `error`, when either fails.
    static std::unique_ptr<PluginModule> Open(const std::string& path, std::string* error);
    // Opens, checks that the entry answers the interface version this host
    // speaks (Q5_INTERFACE_VERSION) and registers with `services` (the
    // module handle passed is this object). A plug-in of another version is
    // closed unregistered, with the reason in `error`.
    static std::unique_ptr<PluginModule> Load(const std::string& path, Services& services,
                                              std::string* error);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    intptr_t Call(uint32_t command, wchar_t* buffer, void* param);
    intptr_t Register(Services& services);
    DRIVER3D* Create(const char* name);
    void* Handle() const { return handle_; }
    // Looks up another exported symbol of the library.
    void* Symbol(const char* name) const;

private:
    PluginModule() = default;

    void* handle_ = nullptr;
    EntryFunction entry_ = nullptr;
    Services* services_ = nullptr;
};

// The folder an installed q5view keeps its plug-in in (and the programs/
// folder below it) as configured, with a trailing '/':
// CMAKE_INSTALL_PREFIX/lib/q5view/.
std::string InstalledFolder();

// Where q5view looks for its plug-in when none is named, in order, with
// trailing '/': beside the running executable (a build tree), the install
// folder relative to it (bin/../lib/q5view/, so that a prefix moved after
// installing keeps working), then InstalledFolder(); each folder once, none
// that cannot be told (no /proc).
std::vector<std::string> PluginFolders();

// $Q5_PLUGIN when set; else drvOpenGL.so in the first of PluginFolders()
// that has one. Empty when none has, with the paths tried in `tried`. Never
// a plug-in of the current folder.
std::string DefaultPluginPath(std::vector<std::string>* tried = nullptr);

} // namespace host
