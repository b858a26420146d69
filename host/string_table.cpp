// The host's localised texts. Only English is offered; other languages fall
// back to it.
#include "host/services.h"

namespace host {

const wchar_t* Services::String(uint32_t, int32_t number) const {
    switch (number) {
    case 1:
        return L"OpenGL driver: hardware-accelerated viewport rendering with GPU programs";
    case 10:
        return L"GPU program error";
    case 11:
        return L"texture released without a texture name";
    case 13:
        return L"No picture in";
    case 14:
        return L"Picture has no texture record";
    default:
        return L"";
    }
}

} // namespace host
