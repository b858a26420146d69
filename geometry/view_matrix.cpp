// Camera and alignment matrices built from directions.
//
// Camera frames: the camera looks along its own +z axis, +y points up and
// x = y x z. A world-to-camera rotation has the camera axes (in world
// coordinates) as its columns; a camera-to-world placement has them as its
// rows and the eye point as its translation row.
#include <cmath>

#include "geometry/constants.h"
#include "geometry/matrix3d.h"

namespace {
POINT3D Minus(const POINT3D& a, const POINT3D& b) {
    return POINT3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

POINT3D Cross(const POINT3D& a, const POINT3D& b) {
    return POINT3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool SameComponents(const POINT3D& a, const POINT3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool IsZero(const POINT3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Ry(heading) x Rx(elevation) x Rz(roll).
MATRIX3D HeadingElevationRoll(float heading, float elevation, float roll) {
    MATRIX3D frame, rx, rz;
    frame.SetRotateY(heading);
    rx.SetRotateX(elevation);
    rz.SetRotateZ(roll);
    frame.Transform(rx);
    frame.Transform(rz);
    return frame;
}

// A unit vector perpendicular to the unit vector a: a crossed with the
// coordinate axis it leans on least.
POINT3D Perpendicular(const POINT3D& a) {
    const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    POINT3D least(1.0f, 0.0f, 0.0f);
    if (ay < ax && ay <= az)
        least = POINT3D(0.0f, 1.0f, 0.0f);
    else if (az < ax && az < ay)
        least = POINT3D(0.0f, 0.0f, 1.0f);
    POINT3D axis = Cross(a, least);
    axis.Normalize();
    return axis;
}
} // namespace

void MATRIX3D::_FromUpDir(MATRIX3D& m, const POINT3D& origin, const POINT3D& dir,
                          const POINT3D& up) {
    POINT3D d = Minus(dir, origin);
    if (std::fabs(d.x) < 1e-20f && std::fabs(d.y) < 1e-20f && std::fabs(d.z) < 1e-20f)
        d = POINT3D(0.0f, 0.0f, -1.0f);
    // Heading about y and elevation about x turn +z onto d. Below about
    // 1e-19 the squares lose precision in float and the sine can come out
    // beyond 1; keep it a sine.
    const float heading = -float(GetAngleByXY(d.z, d.x));
    const float sine = std::fmax(-1.0f, std::fmin(1.0f, d.y / d.Length()));
    const float elevation = std::asin(sine);
    m = HeadingElevationRoll(heading, elevation, 0.0f);
    if (SameComponents(up, origin))
        return;
    // Roll so that the camera's +y takes the part of up across d.
    const POINT3D u = m.PointTransform(up);
    const float roll = float(q5geometry::kHalfPi - GetAngleByXY(u.x, u.y));
    m = HeadingElevationRoll(heading, elevation, roll);
}

void MATRIX3D::SetView(const POINT3D& eye, const POINT3D& target, const POINT3D& up) {
    MATRIX3D worldToCamera;
    _FromUpDir(worldToCamera, POINT3D(0.0f, 0.0f, 0.0f), Minus(target, eye), Minus(up, eye));
    Invert(worldToCamera);
    Offset(eye);
}

void MATRIX3D::Set3DSCamera(const POINT3D& dir, float roll) {
    POINT3D d = dir;
    d.Normalize();
    POINT3D x = Cross(POINT3D(0.0f, 0.0f, 1.0f), d);
    // Looking straight up or down, world up gives no frame: take the
    // camera's up from +y instead.
    if (Dot(x, x) == 0.0f)
        x = Cross(POINT3D(0.0f, 1.0f, 0.0f), d);
    x.Normalize();
    POINT3D y = Cross(d, x);
    y.Normalize();

    MATRIX3D frame;
    frame.IdentityMatrix();
    const POINT3D rows[3] = {x, y, d};
    for (int r = 0; r < 3; ++r) {
        frame.m[r][0] = rows[r].x;
        frame.m[r][1] = rows[r].y;
        frame.m[r][2] = rows[r].z;
    }
    SetRotateZ(roll);
    Transform(frame);
}

void MATRIX3D::SetAlignVectors(POINT3D a, POINT3D b) {
    a.Normalize();
    b.Normalize();
    const POINT3D c = Cross(a, b);
    const float cosine = Dot(a, b);
    if (IsZero(c)) {
        if (cosine > 0.0f) {
            IdentityMatrix();
            return;
        }
        // Opposite directions: a half turn about any axis across a. The
        // cyclic permutation of a is across it when a lies on a coordinate
        // axis; otherwise build one.
        POINT3D axis(a.y, a.z, a.x);
        if (Dot(axis, a) != 0.0f)
            axis = Perpendicular(a);
        SetRotate(ANGLEAXIS(axis, float(q5geometry::kPi)));
        return;
    }
    POINT3D axis = c;
    axis.Normalize();
    float angle;
    if (cosine >= 0.9999999999)
        angle = 0.0f;
    else if (cosine <= -0.9999999999)
        angle = float(q5geometry::kPi);
    else
        angle = float(std::acos(double(cosine)));
    SetRotate(ANGLEAXIS(axis, angle));
}
