// Module-wide variables of the loaded library, written by the entry only.
#pragma once

#include <cstdint>

#include "host_services.h"

namespace q5 {
extern q5_API* api;          // the host's services object, set at registration
extern void* hInstance;      // the module handle the host passed at registration
extern uint32_t q5_language; // language of this module, answered by the host
extern const char* driver_name;

// The host's text `number` in this module's language; "" when the host has none.
const wchar_t* ModuleText(int32_t number);
} // namespace q5
