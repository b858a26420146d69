// A model file's up axis, x, y or z towards + or -, and the turn that
// stands such a file up in the host's z-up world, its front towards -y.
#pragma once

#include <string>

#include "geometry/point3d.h"

namespace host {

struct UpAxis {
    char axis = 'y'; // 'x', 'y' or 'z'
    bool negative = false;
    // From a bare letter: the old 'y' and 'z' of the options keep working.
    constexpr UpAxis(char a = 'y', bool minus = false) : axis(a), negative(minus) {}
};

inline bool operator==(UpAxis a, UpAxis b) { return a.axis == b.axis && a.negative == b.negative; }
inline bool operator!=(UpAxis a, UpAxis b) { return !(a == b); }

// "+y", "-z", "x", "Y" and the like; false for anything else.
bool ParseUpAxis(const std::string& text, UpAxis* up);
// "+y", "-x"...
std::string UpAxisName(UpAxis up);

// `v` of a file whose up axis is `up` in the host's world, by a rotation:
// +z as it is, -z half a turn about y; +y a quarter turn about x, (x, y, z)
// -> (x, -z, y), so that the file's front +z faces -y, and -y half a turn
// more about z; +x and -x a quarter turn about y after that +y's, their
// fronts +z as well.
POINT3D FileToHostWorld(POINT3D v, UpAxis up);

} // namespace host
