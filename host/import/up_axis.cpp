/*
 * Reads and writes the notation for a file's up axis and turns points from that axis to z-up by
 * swapping and negating coordinates.
 */
#include "host/import/up_axis.h"

#include <glib.h>

namespace host {

bool ParseUpAxis(const std::string& text, UpAxis* up) {
    std::size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
    }
    // Exactly one letter must follow the optional sign, so "-" and "+yz" fail; `up` is then left
    // untouched.
    if (text.size() != at + 1)
        return false;
    const char axis = g_ascii_tolower(text[at]);
    if (axis != 'x' && axis != 'y' && axis != 'z')
        return false;
    *up = UpAxis(axis, negative);
    return true;
}

std::string UpAxisName(UpAxis up) { return std::string(up.negative ? "-" : "+") + up.axis; }

POINT3D FileToHostWorld(POINT3D v, UpAxis up) {
    // Each a rotation (determinant 1): the file's up to +z, its front to -y.
    switch (up.axis) {
    case 'z':
        return up.negative ? POINT3D{-v.x, v.y, -v.z} : v;
    case 'x':
        // For +x, up (1, 0, 0) becomes (0, 0, 1) and front (0, 0, 1) becomes (0, -1, 0).
        return up.negative ? POINT3D{v.y, -v.z, -v.x} : POINT3D{-v.y, -v.z, v.x};
    default:
        return up.negative ? POINT3D{-v.x, -v.z, -v.y} : POINT3D{v.x, -v.z, v.y};
    }
}

} // namespace host
