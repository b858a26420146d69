// Driver selection, the drivers' service callbacks, the error dialog and the
// assertion report. Exported for the host and other plug-ins.
#pragma once

#include <cstdint>
#include <cwchar>

#include "plugin/q5_export.h"

class DRIVER3D;
struct TSCENE3D;

// The host's software driver: used when no name is given and as the fallback.
constexpr const char kSoftwareDriverName[] = "Corvane (Z Buffer)";
// Layout-check answers of a correctly built driver to GetCaps(18), (19), (20).
constexpr int32_t kLayoutCheck18 = 312;
constexpr int32_t kLayoutCheck19 = 812;
constexpr int32_t kLayoutCheck20 = 336;

Q5_EXPORT bool ChooseDriver(DRIVER3D** slot, const char* name);
Q5_EXPORT bool _ChooseDriver(DRIVER3D** slot, const char* name, int depth);
Q5_EXPORT bool RemoveDriver(DRIVER3D*& driver, bool notify);

Q5_EXPORT void DRIVER_Error(const char* text);
Q5_EXPORT uint32_t DRIVER_GetData(TSCENE3D* scene, uint32_t code);

Q5_EXPORT int q5Error(const wchar_t* format, ...);
Q5_EXPORT int q5Error(const char* format, ...);
Q5_EXPORT int _q5Error(const wchar_t* text);
Q5_EXPORT int _q5Error(const char* text);
Q5_EXPORT int q5ASSERT(const char* file, int line, const char* comment);
