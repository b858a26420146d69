/*
 * Answers the calls a plug-in makes through the services object. Free functions fill a table of
 * numbered slots; those that need host state find the Services behind the object pointer and
 * forward to it, replacing null texts on the way. Registrations name a module by its handle, and
 * CreateDriver matches that handle against the loaded modules before it turns to the host's own
 * factories. Text is wide on parts of the interface and UTF-8 inside the host, with the
 * conversions at the end.
 */
#include "host/services.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <strings.h>
#include <unistd.h>

#include "geometry/point3d.h"
#include "host/guarded.h"
#include "host/host_list.h"
#include "host/host_stream.h"
#include "host/platform/paths.h"
#include "host/platform/plugin_module.h"
#include "host/slot_table.h"
#include "host/software_driver.h"
#include "text/utf8.h"

namespace host {
namespace {

struct ServicesTag {
    static constexpr const char kName[] = "services";
};

Services& Owner(const void* self) { return Services::From(self); }

uint32_t LanguageQuery(const void* self, void*) { return Owner(self).Language(); }

const wchar_t* StringLookup(const void* self, uint32_t language, int32_t number) {
    return Guarded(static_cast<const wchar_t*>(nullptr),
                   [&] { return Owner(self).String(language, number); });
}

void AssertionReport(const void* self, const char* file, int32_t line, const char* comment) {
    GuardedVoid([&] { Owner(self).ReportAssertion(file, line, comment); });
}

void DriverRegistration(const void* self, void* module, const char* name, int32_t kind,
                        const wchar_t* displayName) {
    GuardedVoid([&] { Owner(self).Register(module, name, kind, displayName); });
}

DRIVER3D* DriverCreation(const void* self, const char* name) {
    return Guarded(static_cast<DRIVER3D*>(nullptr), [&] { return Owner(self).CreateDriver(name); });
}

void PlaneService(const void*, const POINT3D* p0, const POINT3D* p1, const POINT3D* p2, float* a,
                  float* b, float* c, float* d) {
    Services::PlaneThroughPoints(*p0, *p1, *p2, a, b, c, d);
}

q5_LIST* ListCreation(const void*) {
    return Guarded(static_cast<q5_LIST*>(nullptr), [] { return HostList::Create()->AsList(); });
}

// Works in place, so the caller's buffer needs room for the added characters, up to 260 in all. A
// path of 258 characters still gets its slash at index 258 and the terminator at 259; one of 259
// stays as it is. An empty path stays empty, since a lone slash would name the root.
void PathCompletion(const void*, wchar_t* path) {
    const std::size_t n = std::wcslen(path);
    if (n > 0 && path[n - 1] != L'/' && n + 1 < 260) {
        path[n] = L'/';
        path[n + 1] = 0;
    }
}

q5_STREAM* FileOpening(const void*, int32_t, const wchar_t* path, uint32_t) {
    if (path == nullptr)
        return nullptr;
    return Guarded(static_cast<q5_STREAM*>(nullptr), [&]() -> q5_STREAM* {
        HostStream* stream = HostStream::OpenForReading(ToUtf8(path));
        return stream != nullptr ? stream->AsStream() : nullptr;
    });
}

void MessageService(const void* self, int32_t level, const char* text) {
    GuardedVoid([&] { Owner(self).GetMessages().Add(level, text != nullptr ? text : ""); });
}

void FolderQuery(const void* self, int32_t, wchar_t* buffer, int32_t capacity) {
    // Besides a null buffer this keeps out a capacity of 0, for which capacity - 1 would become a
    // huge unsigned count below.
    if (buffer == nullptr || capacity <= 0)
        return;
    const std::wstring& folder = Owner(self).ProgramFolder();
    std::wcsncpy(buffer, folder.c_str(), std::size_t(capacity - 1));
    // wcsncpy writes no terminator when the text fills the count. With capacity 4, "/opt/" is cut
    // to "/op" and ended here; with capacity 1 the result is empty.
    buffer[capacity - 1] = 0;
}

void ConfigRead(const void* self, int32_t, const char* key, char* buffer, int32_t capacity) {
    // A null key leaves the caller's buffer untouched.
    if (key != nullptr)
        GuardedVoid([&] { Owner(self).Config().Read(key, buffer, capacity); });
}

void ConfigWrite(const void* self, int32_t, const char* key, const char* value) {
    if (key != nullptr)
        GuardedVoid([&] { Owner(self).Config().Write(key, value != nullptr ? value : ""); });
}

// The host's wide format: %s wide text, %S narrow text, %d and %u integers,
// %x hexadecimal, %% a percent sign. Anything else is copied as it stands.
std::wstring FormatHostText(const wchar_t* format, va_list args) {
    std::wstring out;
    for (const wchar_t* p = format; *p != 0; ++p) {
        // A percent sign that ends the format has no letter after it and is copied as plain text;
        // stepping on would take the loop past the terminator.
        if (*p != L'%' || p[1] == 0) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case L's': {
            // Each conversion takes exactly one argument, in order and of the type named here. A
            // caller passing another type would upset this argument and those after it.
            const wchar_t* text = va_arg(args, const wchar_t*);
            out += text != nullptr ? text : L"(null)";
            break;
        }
        case L'S': {
            const char* text = va_arg(args, const char*);
            out += FromUtf8(text != nullptr ? text : "(null)");
            break;
        }
        case L'd':
            out += std::to_wstring(va_arg(args, int));
            break;
        case L'u':
            out += std::to_wstring(va_arg(args, unsigned));
            break;
        case L'x': {
            // An unsigned of 32 bits needs at most 8 hexadecimal digits and the terminator, so 16
            // characters suffice.
            wchar_t hex[16];
            std::swprintf(hex, 16, L"%x", va_arg(args, unsigned));
            out += hex;
            break;
        }
        case L'%':
            out += L'%';
            break;
        // No argument is taken for an unknown letter, and widths are not understood: "%5d %d" with
        // the argument 7 gives "%5d 7".
        default:
            out += L'%';
            out += *p;
        }
    }
    return out;
}

void FormattedMessage(const void* self, const wchar_t* format, ...) {
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    GuardedVoid([&] {
        const std::wstring text = FormatHostText(format, args);
        Owner(self).GetMessages().Add(Message::kFormatted, ToUtf8(text));
    });
    va_end(args);
}

constexpr std::size_t kServiceSlots = 128;

const SlotTable<ServicesTag, kServiceSlots>& Table() {
    // Built once, at first use, and shared by all Services objects. The functions in it therefore
    // learn which one is meant from their self argument alone.
    static const SlotTable<ServicesTag, kServiceSlots> table = [] {
        SlotTable<ServicesTag, kServiceSlots> t;
        t.Set(q5_API::kLanguageQuery, &LanguageQuery)
            .Set(q5_API::kStringLookup, &StringLookup)
            .Set(q5_API::kAssertionReport, &AssertionReport)
            .Set(q5_API::kDriverRegistration, &DriverRegistration)
            .Set(q5_API::kDriverCreation, &DriverCreation)
            .Set(q5_API::kPlaneThroughPoints, &PlaneService)
            .Set(q5_API::kListCreation, &ListCreation)
            .Set(q5_API::kPathCompletion, &PathCompletion)
            .Set(q5_API::kFileOpening, &FileOpening)
            .Set(q5_API::kMessage, &MessageService)
            .Set(q5_API::kFolderQuery, &FolderQuery)
            .Set(q5_API::kConfigRead, &ConfigRead)
            .Set(q5_API::kConfigWrite, &ConfigWrite)
            .Set(q5_API::kFormattedMessage, &FormattedMessage);
        return t;
    }();
    return table;
}

} // namespace

// The object handed to plug-ins holds the table's address and a pointer back to this Services,
// which must therefore stay at its address while a plug-in uses it.
Services::Services() : object_{Table().Table(), this} {
    const std::string beside = ExecutableFolder();
    // Both folders end in '/', so "programs/" can follow directly. The installed folder stands in
    // when the executable's own cannot be told.
    programFolder_ = FromUtf8((beside.empty() ? InstalledFolder() : beside) + "programs/");
    AddDriverFactory(StandInFactory(SoftwareDriverProfile()));
}

Services::~Services() = default;

// The pointer must be one that Api() gave out; it is read as an Object without a check.
Services& Services::From(const void* api) { return *static_cast<const Object*>(api)->owner; }

// The names are copied, so the entry does not depend on the plug-in's memory. Registering a name
// twice keeps both entries, and CreateDriver meets the earlier one first.
void Services::Register(void* module, const char* name, int32_t kind, const wchar_t* displayName) {
    registrations_.push_back(
        {module, name != nullptr ? name : "", kind, displayName != nullptr ? displayName : L""});
}

// The list does not own the modules; a PluginModule takes itself out when it is destroyed.
void Services::AddModule(PluginModule* module) { modules_.push_back(module); }

void Services::RemoveModule(PluginModule* module) {
    // Registrations go too, as their handle is this same pointer. A module that was never added is
    // simply not found.
    Unregister(module);
    std::vector<PluginModule*> kept;
    for (PluginModule* m : modules_)
        if (m != module)
            kept.push_back(m);
    modules_.swap(kept);
}

void Services::Unregister(void* module) {
    std::vector<Registration> kept;
    for (const Registration& r : registrations_)
        if (r.module != module)
            kept.push_back(r);
    registrations_.swap(kept);
}

DRIVER3D* Services::CreateDriver(const char* name) {
    // Counts requests, including those that end without a driver.
    ++creations_;
    if (name == nullptr)
        return nullptr;
    for (const Registration& r : registrations_) {
        if (strcasecmp(r.name.c_str(), name) != 0 || r.module == nullptr)
            continue;
        // The module handle we passed at registration is the loaded module.
        for (PluginModule* module : modules_)
            if (module == r.module)
                return module->Create(name);
    }
    // A factory declines a name by returning null, which passes it to the next one.
    for (const DriverFactory& factory : factories_)
        if (DRIVER3D* driver = factory(name))
            return driver;
    return nullptr;
}

// The record keeps a missing comment apart from an empty one through its last field. The message
// for "a.cpp", 12 and "x" reads "a.cpp:12 x"; without file and comment it is "?:12".
void Services::ReportAssertion(const char* file, int32_t line, const char* comment) {
    assertions_.push_back(
        {file != nullptr ? file : "", line, comment != nullptr ? comment : "", comment != nullptr});
    messages_.Add(Message::kAssertion, std::string(file != nullptr ? file : "?") + ":" +
                                           std::to_string(line) +
                                           (comment != nullptr ? std::string(" ") + comment : ""));
}

void Services::PlaneThroughPoints(const POINT3D& p0, const POINT3D& p1, const POINT3D& p2, float* a,
                                  float* b, float* c, float* d) {
    // The normal is the cross product of the two edges from p0, taken in double so that little is
    // lost in the differences. For (0,0,2), (1,0,2), (0,1,2) the edges are (1,0,0) and (0,1,0),
    // the normal is (0,0,1) and d is -2: the plane z = 2. Swapping p1 and p2 turns the signs
    // round.
    const double ux = double(p1.x) - p0.x, uy = double(p1.y) - p0.y, uz = double(p1.z) - p0.z;
    const double vx = double(p2.x) - p0.x, vy = double(p2.y) - p0.y, vz = double(p2.z) - p0.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Only a length of exactly zero counts as no plane, which also keeps the divisions below from
    // dividing by zero. Points almost in line still give a unit normal.
    if (length == 0.0) {
        *a = *b = *c = *d = 0.0f;
        return;
    }
    nx /= length;
    ny /= length;
    nz /= length;
    *a = float(nx);
    *b = float(ny);
    *c = float(nz);
    *d = float(-(nx * p0.x + ny * p0.y + nz * p0.z));
}

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    // Enough for ASCII text; other characters take more bytes and the string grows.
    out.reserve(text.size());
    unsigned char bytes[6];
    for (const wchar_t c : text)
        out.append(reinterpret_cast<const char*>(bytes),
                   std::size_t(EncodeUTF8Char(int(c), bytes)));
    return out;
}

// Past the end is the string's terminator, where a sequence cut short stops.
std::wstring FromUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* at = reinterpret_cast<const unsigned char*>(text.c_str());
    const auto* end = at + text.size();
    while (at < end) {
        unsigned code = 0;
        // The decoder returns how many bytes it used, which moves the loop on. Each sequence
        // becomes one wide character, so the byte count reserved above is enough.
        at += DecodeUTF8Char(at, &code);
        out += wchar_t(code);
    }
    return out;
}

std::string ExecutableFolder() {
    char path[4096];
    // readlink adds no terminator and returns the number of bytes written; the byte held back
    // leaves room to add one. "/usr/bin/q5view" then gives "/usr/bin/".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = 0;
    return FolderPrefixOf(path);
}

} // namespace host
