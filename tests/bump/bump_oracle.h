// What the bump programs compute, worked out on the CPU from their
// arithmetic: the vertex program's tangent-space light and half vectors and
// colour, the phong lookup texture as GL filters it, and the fragment
// program's colour for one light.
#pragma once

#include <cstdint>

#include "geometry/point3d.h"

namespace bumptest {

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, double s);
double Dot(Vec3 a, Vec3 b);
Vec3 Normalized(Vec3 a);
Vec3 FromPoint(POINT3D p);

// The light as the vertex program reads it (object space).
struct ProgramLight {
    enum Kind { kPoint, kSpot, kDirectional } kind = kPoint;
    Vec3 position{0, 0, 0};
    Vec3 towardsLight{0, 0, 1}; // directional and spot lights
    Vec3 colour{1, 1, 1};
    // Spot cone: full angles in radians.
    float outerCone = 0.0f, innerCone = 0.0f;
};

// One vertex of a face: position, normal and the tangent record's two
// vectors (A along u, B along v).
struct Corner {
    Vec3 position, normal, a, b;
};

// What the vertex program hands on: the tangent-space light and half
// vectors and the primary colour.
struct VertexOut {
    Vec3 l, h, colour;
};
VertexOut BumpVertex(const Corner& corner, Vec3 eye, const ProgramLight& light);
// a w0 + b w1 + c w2, for the interpolated outputs.
VertexOut Blend(const VertexOut& a, const VertexOut& b, const VertexOut& c, double w0, double w1,
                double w2);

// The phong lookup texture (256 x 256, luminance s, alpha (t/255)^n) read
// with GL_LINEAR and GL_CLAMP_TO_EDGE at (s, t).
double PhongLuminance(double s);
double PhongAlpha(double t, float exponent);

// The colour terms of a material without maps beside the bump map.
struct Terms {
    Vec3 diffuse, specular, constant; // FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE
    float shininess;
};

// The colour of a bump pass at a fragment, before the framebuffer clamps
// it: `texel` is the normal map's texel (bytes), `first` whether the pass
// adds the constant term (light 0).
Vec3 BumpFragment(const VertexOut& in, const uint8_t texel[3], const Terms& terms, bool first);

} // namespace bumptest
