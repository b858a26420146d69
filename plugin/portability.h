// The portability layer: the system services the plug-in interface names,
// mapped onto the C library and dlopen, or doing nothing where this platform
// needs nothing. The text conversions and wide comparisons are declared in
// text/locale_text.h, included here.
#pragma once

#include <cstdint>
#include <cwchar>

#include "common/q5_export.h"
#include "plugin/q5_types.h"
#include "text/locale_text.h"

struct q5_GUID;

// A critical section that does no locking: the whole driver runs on the
// host's user-interface thread.
class Q5_EXPORT CCritSec {
public:
    CCritSec();
    ~CCritSec();
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Enter();
    void Leave();

    int32_t state;
};

// Constructed in this order when the library is loaded, destroyed in the
// reverse order when it is unloaded. Nothing in the driver enters them.
extern Q5_EXPORT CCritSec lockTesselate;
extern Q5_EXPORT CCritSec lockBase;
extern Q5_EXPORT CCritSec lockTMP;
extern Q5_EXPORT CCritSec lockQUEUE;

// A busy indication for the length of a scope; shows nothing here.
class Q5_EXPORT TWaiting {
public:
    TWaiting();
    ~TWaiting();
    TWaiting(const TWaiting&) = delete;
    TWaiting& operator=(const TWaiting&) = delete;
};

// dlopen(path, RTLD_NOW) of the narrow form of `path`; `flag` is ignored.
// Null for a null or empty path, and for one whose narrow form does not fit
// in 259 bytes or has characters the locale cannot represent (rather than
// opening some other file).
Q5_EXPORT void* q5_LoadLibrary(const wchar_t* path, bool flag);
// 0 for a null handle; otherwise dlclose and 1.
Q5_EXPORT int q5_FreeLibrary(void* handle);
// Null when either argument is null; otherwise dlsym.
Q5_EXPORT void* q5_GetProcAddress(void* handle, const char* name);
// time(NULL): seconds, not milliseconds.
Q5_EXPORT uint32_t q5GetTickCount();
// Do nothing on this platform.
Q5_EXPORT void q5_GetSystemTimeAsFileTime(long* time);
Q5_EXPORT int q5InvalidateRect(GtkWidget* widget, const tagRECT* rect, unsigned char erase);
Q5_EXPORT void q5FormatTime(const long& time, wchar_t* text);

class Q5_EXPORT q5_GAPI {
public:
    // No icons to register here: 0.
    static int RegisterICON(void* module, const wchar_t* name, const q5_GUID* id);
};
