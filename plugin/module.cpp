/*
 * Defines the state the module shares and looks up host texts with it.
 */
#include "plugin/module.h"

#include "plugin/q5_constants.h"

namespace q5 {
q5_API* api = nullptr;
void* hInstance = nullptr;
uint32_t q5_language = 0;
const char* driver_name = Q5_DRIVER_NAME;

const wchar_t* ModuleText(int32_t number) {
    // Until registration api is null; callers then get an empty text, never null.
    const wchar_t* text = api != nullptr ? api->String(q5_language, number) : nullptr;
    return text != nullptr ? text : L"";
}
} // namespace q5
