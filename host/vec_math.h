// The few vector operations the scene model needs on POINT3D.
#pragma once

#include <cmath>

#include "geometry/point3d.h"

namespace host {

inline POINT3D Add(const POINT3D& a, const POINT3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline POINT3D Sub(const POINT3D& a, const POINT3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline POINT3D Scale(const POINT3D& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline POINT3D Cross(const POINT3D& a, const POINT3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const POINT3D& a) { return std::sqrt(Dot(a, a)); }
// A zero vector normalises to (0, 0, 1), as POINT3D::Normalize does.
inline POINT3D Normalized(const POINT3D& a) {
    const float length = Length(a);
    if (length == 0.0f)
        return {0.0f, 0.0f, 1.0f};
    return Scale(a, 1.0f / length);
}

} // namespace host
