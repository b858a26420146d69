/*
 * Interpolates runs of timed keys for vectors, rotations and morph weights. Each sampler first
 * asks FindSegment which key, or pair of neighbouring keys, the time falls on, then either copies
 * one key's value or blends the two. Cubic runs share HermiteAt and Mix across all three kinds of
 * value. Rotation blends end in Unit, so rounding or a cubic path does not leave them off unit
 * length. Nothing is kept between calls.
 */
#include "host/animation/keyframes.h"

#include <algorithm>

#include "geometry/quat.h"

namespace host {
namespace {

// Key k and the share u of the way to key k + 1 (single: key k alone).
struct Segment {
    uint32_t k;
    double u;
    double span;
    bool single;
};

// Expects count of at least 1 and sorted times. With keys at 0, 2 and 6 and time 3, upper_bound
// stops at the key at 6, so k is 1, span is 4 and u is 0.25.
template <typename Key> Segment FindSegment(const Key* keys, uint32_t count, double time) {
    // Written as a negated >= so that a time that is not a number also lands on the first key.
    if (count == 1 || !(time >= keys[0].time))
        return {0, 0.0, 0.0, true};
    if (time >= keys[count - 1].time)
        return {count - 1, 0.0, 0.0, true};
    // The first key strictly later than the time. Where several keys share a time, k becomes the
    // last of them, so the span below is above zero and the division holds.
    const Key* after = std::upper_bound(keys, keys + count, time,
                                        [](double t, const Key& key) { return t < key.time; });
    const uint32_t k = uint32_t(after - keys) - 1;
    const double span = keys[k + 1].time - keys[k].time;
    return {k, (time - keys[k].time) / span, span, false};
}

// The cubic Hermite basis at u: value k, tangent k, value k + 1, tangent k + 1.
struct Hermite {
    double v0, t0, v1, t1;
};

// Tangents are per unit of key time, hence the factor span on their two terms. At u = 0 only v0 is
// 1, at u = 1 only v1, so the curve meets both keys. At u = 0.5 with span 2 the terms are 0.5,
// 0.25, 0.5 and -0.25.
Hermite HermiteAt(double u, double span) {
    const double u2 = u * u, u3 = u2 * u;
    return {2 * u3 - 3 * u2 + 1, (u3 - 2 * u2 + u) * span, -2 * u3 + 3 * u2, (u3 - u2) * span};
}

// out0 is the tangent leaving the earlier key, in1 the one arriving at the later key. The sum is
// made in double and rounded to float once.
float Mix(const Hermite& h, float v0, float out0, float v1, float in1) {
    return float(h.v0 * v0 + h.t0 * out0 + h.v1 * v1 + h.t1 * in1);
}

QUAT ToQuat(const AnimQuat& q) { return QUAT(q.x, q.y, q.z, q.w); }
AnimQuat FromQuat(const QUAT& q) { return {q.x, q.y, q.z, q.w}; }

// q normalised; a zero q (a cubic that passes through the origin) gives
// `otherwise`.
AnimQuat Unit(QUAT q, const AnimQuat& otherwise) {
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f)
        return otherwise;
    q.Normalize();
    return FromQuat(q);
}

} // namespace

AnimQuat Slerp(const AnimQuat& a, const AnimQuat& b, float t) {
    return Unit(QUAT(t, ToQuat(a), ToQuat(b), 0), a);
}

AnimQuat Nlerp(const AnimQuat& a, const AnimQuat& b, float t) {
    // q and -q are the same rotation. A negative dot product means b lies on the far side, so its
    // share is subtracted: from w = 1 to w = -1 at t = 0.25 the sum is 0.75 + 0.25 = 1, not 0.5.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = dot < 0.0f ? -t : t;
    const float r = 1.0f - t;
    return Unit(QUAT(r * a.x + s * b.x, r * a.y + s * b.y, r * a.z + s * b.z, r * a.w + s * b.w),
                a);
}

POINT3D SampleVector(const VectorKey* keys, uint32_t count, Interpolation how, double time) {
    const Segment s = FindSegment(keys, count, time);
    const VectorKey& a = keys[s.k];
    // A step run holds key k until the time of key k + 1 is reached. keys[s.k + 1] may be read
    // only after this return, since a single segment can be the last key.
    if (s.single || how == Interpolation::Step)
        return a.value;
    const VectorKey& b = keys[s.k + 1];
    if (how == Interpolation::CubicSpline) {
        const Hermite h = HermiteAt(s.u, s.span);
        return {Mix(h, a.value.x, a.out.x, b.value.x, b.in.x),
                Mix(h, a.value.y, a.out.y, b.value.y, b.in.y),
                Mix(h, a.value.z, a.out.z, b.value.z, b.in.z)};
    }
    const double u = s.u, r = 1.0 - s.u;
    return {float(r * a.value.x + u * b.value.x), float(r * a.value.y + u * b.value.y),
            float(r * a.value.z + u * b.value.z)};
}

AnimQuat SampleRotation(const RotationKey* keys, uint32_t count, Interpolation how, double time) {
    const Segment s = FindSegment(keys, count, time);
    const RotationKey& a = keys[s.k];
    // The key's value is returned as stored, so its unit length rests on the checked input here.
    if (s.single || how == Interpolation::Step)
        return a.value;
    const RotationKey& b = keys[s.k + 1];
    switch (how) {
    case Interpolation::CubicSpline: {
        // On the raw components, then normalised: no short-way flip.
        const Hermite h = HermiteAt(s.u, s.span);
        return Unit(QUAT(Mix(h, a.value.x, a.out.x, b.value.x, b.in.x),
                         Mix(h, a.value.y, a.out.y, b.value.y, b.in.y),
                         Mix(h, a.value.z, a.out.z, b.value.z, b.in.z),
                         Mix(h, a.value.w, a.out.w, b.value.w, b.in.w)),
                    a.value);
    }
    case Interpolation::Spherical:
        return Slerp(a.value, b.value, float(s.u));
    default:
        return Nlerp(a.value, b.value, float(s.u));
    }
}

void SampleWeights(const WeightKey* keys, uint32_t count, const float* values, uint32_t targets,
                   Interpolation how, double time, float* out) {
    const bool cubic = how == Interpolation::CubicSpline;
    // With cubic keys the values are the middle of the three runs.
    const uint32_t valueAt = cubic ? targets : 0;
    const Segment s = FindSegment(keys, count, time);
    // first indexes the shared values array: a key owns `targets` floats there, or three times as
    // many when cubic.
    const float* a = values + keys[s.k].first;
    if (s.single || how == Interpolation::Step) {
        // A held cubic key must skip its arriving tangents too, or they would be taken for
        // weights.
        std::copy(a + valueAt, a + valueAt + targets, out);
        return;
    }
    const float* b = values + keys[s.k + 1].first;
    if (cubic) {
        const Hermite h = HermiteAt(s.u, s.span);
        // A cubic key stores arriving tangents, values, then leaving tangents. With 2 targets,
        // target 1 has them at offsets 1, 3 and 5, so b[i] is the arriving tangent of the later
        // key.
        for (uint32_t i = 0; i < targets; ++i)
            out[i] = Mix(h, a[targets + i], a[2 * targets + i], b[targets + i], b[i]);
        return;
    }
    for (uint32_t i = 0; i < targets; ++i)
        out[i] = float((1.0 - s.u) * a[i] + s.u * b[i]);
}

} // namespace host
