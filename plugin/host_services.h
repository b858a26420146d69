// The host's services object, as the driver sees it: every service is a
// virtual operation called by position with the object as first argument.
#pragma once

#include <cstdint>
#include <cwchar>

#include "common/host_call.h"

// Only pointers to these types pass through this header, so it needs no definitions of them.
struct POINT3D;
struct q5_LIST;
struct q5_STREAM;
class DRIVER3D;

// Gives typed methods to an object that the host owns. Each method looks up its slot in the host's
// table and passes this as the first argument, so an instance is never made or deleted here.
struct q5_API {
    // Indexes into the host's function table. They must match the host's order, and the argument
    // types in each method must match the function at that position, because the compiler can
    // check neither.
    enum Slot {
        kLanguageQuery = 2,
        kStringLookup = 3,
        kAssertionReport = 5,
        kDriverRegistration = 12,
        kDriverCreation = 20,
        kPlaneThroughPoints = 32,
        kListCreation = 40,
        kPathCompletion = 42,
        kFileOpening = 49,
        kMessage = 64,
        kFolderQuery = 66,
        kConfigRead = 72,
        kConfigWrite = 73,
        kFormattedMessage = 117,
    };

    // Message levels of the message service.
    enum MessageLevel { kDriverError = 0, kSelectionProblem = 1 };

    // The answer is the value that String takes as its language.
    uint32_t LanguageOf(void* module) {
        return q5::CallSlot<uint32_t>(this, kLanguageQuery, module);
    }
    // Callers must be ready for null; ModuleText turns it into an empty text.
    const wchar_t* String(uint32_t language, int32_t number) {
        return q5::CallSlot<const wchar_t*>(this, kStringLookup, language, number);
    }
    void ReportAssertion(const char* file, int32_t line, const char* comment) {
        q5::CallSlot<void>(this, kAssertionReport, file, line, comment);
    }
    void RegisterDriver(void* module, const char* name, int32_t kind, const wchar_t* displayName) {
        q5::CallSlot<void>(this, kDriverRegistration, module, name, kind, displayName);
    }
    // _ChooseDriver takes null as "no such driver" and goes on to the fallback. A driver that does
    // come back carries a reference, which the caller keeps in its slot or gives up with Release.
    DRIVER3D* CreateDriver(const char* name) {
        return q5::CallSlot<DRIVER3D*>(this, kDriverCreation, name);
    }
    void PlaneThroughPoints(const POINT3D* p0, const POINT3D* p1, const POINT3D* p2, float* a,
                            float* b, float* c, float* d) {
        q5::CallSlot<void>(this, kPlaneThroughPoints, p0, p1, p2, a, b, c, d);
    }
    q5_LIST* CreateList() { return q5::CallSlot<q5_LIST*>(this, kListCreation); }
    void CompletePath(wchar_t* path) { q5::CallSlot<void>(this, kPathCompletion, path); }
    q5_STREAM* OpenFile(int32_t zero, const wchar_t* path, uint32_t flags) {
        return q5::CallSlot<q5_STREAM*>(this, kFileOpening, zero, path, flags);
    }
    // The level is a MessageLevel value; _ChooseDriver sends kSelectionProblem once its fallback
    // has been tried.
    void Message(int32_t level, const char* text) {
        q5::CallSlot<void>(this, kMessage, level, text);
    }
    void QueryFolder(int32_t code, wchar_t* buffer, int32_t capacity) {
        q5::CallSlot<void>(this, kFolderQuery, code, buffer, capacity);
    }
    void ReadConfig(int32_t zero, const char* key, char* buffer, int32_t capacity) {
        q5::CallSlot<void>(this, kConfigRead, zero, key, buffer, capacity);
    }
    void WriteConfig(int32_t zero, const char* key, const char* value) {
        q5::CallSlot<void>(this, kConfigWrite, zero, key, value);
    }
    // Wide format: %s is wide text, %S narrow text, %d an int.
    template <typename... Args> void FormattedMessage(const wchar_t* format, Args... args) {
        using Fn = void (*)(const void*, const wchar_t*, ...);
        // Called through a variadic function type so that the arguments are passed as a C variadic
        // function expects, a float as a double for example. Nothing checks them against the
        // format, so the caller must match types and count.
        reinterpret_cast<Fn>(q5::VTableEntry(this, kFormattedMessage))(this, format, args...);
    }

    q5_API() = delete; // only ever reached through the host's pointer
};
