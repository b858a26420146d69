// The value of a run of keys at a time, interpolated as the run says. Before
// the first key and after the last the run holds that key's value.
// Preconditions (CheckAnimation sees to them): count > 0, times sorted and
// finite, values finite, rotation values of unit length.
#pragma once

#include <cstdint>

#include "host/animation/animation_data.h"

namespace host {

POINT3D SampleVector(const VectorKey* keys, uint32_t count, Interpolation how, double time);
// Always of unit length.
AnimQuat SampleRotation(const RotationKey* keys, uint32_t count, Interpolation how, double time);
// `targets` weights into out; `values` is the channel's weightValues.
void SampleWeights(const WeightKey* keys, uint32_t count, const float* values, uint32_t targets,
                   Interpolation how, double time, float* out);

// From a (t = 0) to b (t = 1) the short way, normalised: spherically
// (geometry's slerp) and component-wise (what Interpolation::Linear does to
// rotations).
AnimQuat Slerp(const AnimQuat& a, const AnimQuat& b, float t);
AnimQuat Nlerp(const AnimQuat& a, const AnimQuat& b, float t);

} // namespace host
