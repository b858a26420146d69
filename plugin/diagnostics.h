// Driver selection, the drivers' service callbacks, the error dialog and the
// assertion report. Exported for the host and other plug-ins.
#pragma once

#include <cstdint>
#include <cwchar>

#include "common/q5_export.h"

class DRIVER3D;
struct TSCENE3D;

// The host's software driver: used when no name is given and as the fallback.
constexpr const char kSoftwareDriverName[] = "Corvane (Z Buffer)";
// Layout-check answers of a correctly built driver to GetCaps(18), (19), (20).
constexpr int32_t kLayoutCheck18 = 312;
constexpr int32_t kLayoutCheck19 = 812;
constexpr int32_t kLayoutCheck20 = 336;

// Makes *slot hold the driver named `name` (the software driver when the name
// is null or empty), created through the host; falls back to the software
// driver. True when *slot holds a usable driver afterwards.
Q5_EXPORT bool ChooseDriver(DRIVER3D** slot, const char* name);
// The worker of ChooseDriver; `depth` counts the fallbacks taken.
Q5_EXPORT bool _ChooseDriver(DRIVER3D** slot, const char* name, int depth);
// Notifies the driver's scene (when asked), detaches the driver from it and
// releases it; `driver` becomes null. False when it already was.
Q5_EXPORT bool RemoveDriver(DRIVER3D*& driver, bool notify);

// The defaults of every driver's errorProc and getDataProc.
Q5_EXPORT void DRIVER_Error(const char* text);
Q5_EXPORT uint32_t DRIVER_GetData(TSCENE3D* scene, uint32_t code);

// Show a modal error dialog titled "Zonvex code error" and return 0 when the
// user has closed it. An error raised while such a dialog is open is dropped.
// The formatting forms format into 512 characters; the dialog shows at most
// 255 bytes, as plain text.
Q5_EXPORT int q5Error(const wchar_t* format, ...);
Q5_EXPORT int q5Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
Q5_EXPORT int _q5Error(const wchar_t* text);
Q5_EXPORT int _q5Error(const char* text);
// "Assertion failed in file <file> [<line>]\n<comment or no comment>".
Q5_EXPORT int q5ASSERT(const char* file, int line, const char* comment);
