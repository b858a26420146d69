/*
 * Implements the platform services the plug-in expects on top of the POSIX calls dlopen, dlsym and
 * dlclose. The lock, waiting, redraw, time-formatting and icon functions are empty or return a
 * fixed value, so callers get no effect from them.
 */
#include "plugin/portability.h"

#include <ctime>
#include <dlfcn.h>

#include "plugin/records/picture.h"
#include "text/conversion_core.h"

namespace {
constexpr std::size_t kLibraryPathBytes = 260; // 259 and the terminator
} // namespace

CCritSec::CCritSec() : state(0) {}
CCritSec::~CCritSec() = default;
void CCritSec::Enter() {}
void CCritSec::Leave() {}

// One unit, so that they are constructed in this order at load.
CCritSec lockTesselate;
CCritSec lockBase;
CCritSec lockTMP;
CCritSec lockQUEUE;

TWaiting::TWaiting() = default;
TWaiting::~TWaiting() = default;

void* q5_LoadLibrary(const wchar_t* path, bool) {
    if (path == nullptr || path[0] == 0)
        return nullptr;
    char narrow[kLibraryPathBytes];
    const q5text::Converted converted = q5text::WideToNarrow(path, narrow, sizeof narrow, true);
    // A cut or altered path would name another file.
    if (!converted.complete || converted.substituted)
        return nullptr;
    // RTLD_NOW resolves the library's symbols at once, so a library with an unresolved one gives
    // null here instead of failing at a later call.
    return dlopen(narrow, RTLD_NOW);
}

int q5_FreeLibrary(void* handle) {
    if (handle == nullptr)
        return 0;
    dlclose(handle);
    return 1;
}

void* q5_GetProcAddress(void* handle, const char* name) {
    // To dlsym a null handle can mean a search of the whole process, so it is refused before the
    // call.
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

// The unit is whole seconds, so two calls within one second can return the same number.
uint32_t q5GetTickCount() { return uint32_t(std::time(nullptr)); }

void q5_GetSystemTimeAsFileTime(long*) {}

int q5InvalidateRect(GtkWidget*, const tagRECT*, unsigned char) { return 0; }

void q5FormatTime(const long&, wchar_t*) {}

int q5_GAPI::RegisterICON(void*, const wchar_t*, const q5_GUID*) { return 0; }

void* TPicture::GetBitmap(bool) { return nullptr; }
