#include "plugin/module.h"

namespace q5 {
q5_API* api = nullptr;
void* hInstance = nullptr;
uint32_t q5_language = 0;
const char* driver_name = "viewport_OPENGL";
} // namespace q5
