/*
 * Works out in double precision the colour a bump pass should give, so that painted pixels can be
 * checked against it. BumpVertex runs at each corner of a face, Blend weighs the three results for
 * a point inside it, and BumpFragment turns the blended vectors and one normal-map texel into a
 * colour. The two phong functions stand for the lookup texture, including its filtering and byte
 * rounding. Nothing is kept between calls.
 */
#include "tests/bump/bump_oracle.h"

#include <algorithm>
#include <cmath>

namespace bumptest {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not be zero, as its length is the divisor.
Vec3 Normalized(Vec3 a) { return a * (1.0 / std::sqrt(Dot(a, a))); }
Vec3 FromPoint(POINT3D p) { return {p.x, p.y, p.z}; }

namespace {

Vec3 Clamped(Vec3 c) {
    auto one = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return {one(c.x), one(c.y), one(c.z)};
}

// Tangent space as the program builds it: x along attribute 6 (B), y along
// attribute 7 (-A), z along the normal.
Vec3 ToTangent(const Corner& c, Vec3 v) { return {Dot(c.b, v), -Dot(c.a, v), Dot(c.normal, v)}; }

// A row or column of the phong table read with linear filtering and
// clamping to the edge texels.
template <typename Texel> double Filtered(double coordinate, Texel texel) {
    // Texel centres lie at (i + 0.5) / 256. Coordinate 0.5 gives u = 127.5, the even mix of texels
    // 127 and 128.
    const double u = coordinate * 256.0 - 0.5;
    const double i0 = std::floor(u);
    const double f = u - i0;
    // Clamping the index makes a negative dot product read texel 0 and a coordinate of 1 or more
    // read texel 255.
    auto at = [&](double i) { return texel(int(std::clamp(i, 0.0, 255.0))); };
    return (1.0 - f) * at(i0) + f * at(i0 + 1.0);
}

} // namespace

VertexOut BumpVertex(const Corner& corner, Vec3 eye, const ProgramLight& light) {
    const Vec3 l = light.kind == ProgramLight::kDirectional
                       ? light.towardsLight
                       : Normalized(light.position - corner.position);
    const Vec3 v = Normalized(eye - corner.position);
    const Vec3 h = Normalized(v + l);
    double factor = 1.0;
    if (light.kind == ProgramLight::kSpot) {
        // The cones are full angles, hence the halves. With outer 0.8 and inner 0.4, x is about
        // 0.980 and y about 0.921, so a cosine of 0.95 gives a factor near 0.49. The inner cone
        // must be the narrower one, or x - y is not positive.
        const double x = float(std::cos(double(light.innerCone * 0.5f)));
        const double y = float(std::cos(double(light.outerCone * 0.5f)));
        factor = std::clamp((Dot(l, light.towardsLight) - y) * (1.0 / (x - y)), 0.0, 1.0);
    }
    return {ToTangent(corner, l), ToTangent(corner, h), Clamped(light.colour * factor)};
}

VertexOut Blend(const VertexOut& a, const VertexOut& b, const VertexOut& c, double w0, double w1,
                double w2) {
    // The blended vectors are not normalised again, so between corners they may be shorter than 1.
    return {a.l * w0 + b.l * w1 + c.l * w2, a.h * w0 + b.h * w1 + c.h * w2,
            a.colour * w0 + b.colour * w1 + c.colour * w2};
}

double PhongLuminance(double s) {
    return Filtered(s, [](int i) { return i / 255.0; });
}

double PhongAlpha(double t, float exponent) {
    const double n = std::clamp(double(exponent), 0.0, 128.0);
    // The power is cut to a whole byte before filtering: for n = 1, j = 128 gives 128.497 and so
    // 128. For n = 0 the whole column is 255.
    return Filtered(t, [n](int j) { return int(std::pow(j / 255.0, n) * 255.99) / 255.0; });
}

Vec3 BumpFragment(const VertexOut& in, const uint8_t texel[3], const Terms& terms, bool first) {
    // Bytes 0 to 255 map to -1 to 1. No byte gives exactly 0: 128 gives about 0.004, so a flat
    // texel leans slightly.
    const Vec3 bump{2.0 * (texel[0] / 255.0) - 1.0, 2.0 * (texel[1] / 255.0) - 1.0,
                    2.0 * (texel[2] / 255.0) - 1.0};
    const double nl = Dot(in.l, bump);
    const double nh = Dot(in.h, bump);
    const double diffuse = PhongLuminance(nl);
    const double power = PhongAlpha(nh, terms.shininess);
    // Squaring the table's value doubles the effective exponent: shininess 10 falls off roughly as
    // the 20th power.
    Vec3 colour = terms.diffuse * diffuse + terms.specular * (power * power);
    colour = {colour.x * in.colour.x, colour.y * in.colour.y, colour.z * in.colour.z};
    // Passes are added up in the framebuffer, so the constant term may enter only once.
    return first ? colour + terms.constant : colour;
}

} // namespace bumptest
