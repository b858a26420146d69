// The reference host's services object: what a host application offers the
// driver through the object it passes at registration.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/platform/config_store.h"
#include "host/messages.h"
#include "plugin/host_services.h"

class DRIVER3D;

namespace host {

class PluginModule;

class Services {
public:
    static constexpr uint32_t kEnglish = 9;

    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The object handed to a plug-in at registration.
    q5_API* Api() { return reinterpret_cast<q5_API*>(&object_); }
    static Services& From(const void* api);

    ConfigStore& Config() { return config_; }
    Messages& GetMessages() { return messages_; }

    uint32_t Language() const { return language_; }
    void SetLanguage(uint32_t language) { language_ = language; }
    // Localised texts by number; an empty text for unknown numbers.
    const wchar_t* String(uint32_t language, int32_t number) const;

    struct Registration {
        void* module;
        std::string name;
        int32_t kind;
        std::wstring displayName;
    };
    const std::vector<Registration>& Registrations() const { return registrations_; }
    void Register(void* module, const char* name, int32_t kind, const wchar_t* displayName);
    // Forgets the registrations made by one module.
    void Unregister(void* module);
    // Loaded plug-in modules (PluginModule does this itself).
    void AddModule(PluginModule* module);
    void RemoveModule(PluginModule* module);

    // Creates a driver by name, with one reference, or null: first the
    // registered plug-in drivers (name compared ignoring case), then the
    // factories in the order they were added.
    using DriverFactory = std::function<DRIVER3D*(const char* name)>;
    // The host's software driver (host/software_driver.h) is the first
    // factory, added at construction.
    void AddDriverFactory(DriverFactory factory) { factories_.push_back(std::move(factory)); }
    void ClearDriverFactories() { factories_.clear(); }
    DRIVER3D* CreateDriver(const char* name);
    int DriverCreationCount() const { return creations_; }

    struct Assertion {
        std::string file;
        int32_t line;
        std::string comment; // empty when none was given
        bool hasComment;
    };
    const std::vector<Assertion>& Assertions() const { return assertions_; }
    void ReportAssertion(const char* file, int32_t line, const char* comment);

    // The folder of program files (folder code 1), with a trailing '/'.
    const std::wstring& ProgramFolder() const { return programFolder_; }
    void SetProgramFolder(const std::wstring& folder) { programFolder_ = folder; }

    // a*x + b*y + c*z + d = 0 through three points (unit normal, right-handed
    // order p0, p1, p2); all zero when the points are collinear.
    static void PlaneThroughPoints(const struct POINT3D& p0, const POINT3D& p1, const POINT3D& p2,
                                   float* a, float* b, float* c, float* d);

private:
    struct Object {
        const void* const* vtable;
        Services* owner;
    };

    Object object_;
    ConfigStore config_;
    Messages messages_;
    uint32_t language_ = kEnglish;
    std::vector<Registration> registrations_;
    std::vector<DriverFactory> factories_;
    std::vector<PluginModule*> modules_;
    std::vector<Assertion> assertions_;
    std::wstring programFolder_;
    int creations_ = 0;
};

// Wide text to UTF-8 and back, independent of the C locale, through the
// text library's codec (text/utf8.h).
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// The folder of the running executable, with a trailing '/'; "" when
// /proc/self/exe cannot be read. Never the current folder instead: anyone may
// have left files there.
std::string ExecutableFolder();

} // namespace host
