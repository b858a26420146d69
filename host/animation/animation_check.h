// The one check of a file's animation data, run when the data is made:
// whatever the file holds, the data is mended so that evaluation can rely
// on it, and each mend is a warning (without the file's name, which the
// caller adds). Never throws for bad data; its time is linear in the data
// (plus the sorts of keys out of order).
//
// What is mended:
// - node parents that are no node or make a cycle: the node is a root;
// - matrices that are not all numbers: the identity;
// - keys whose time or value (or tangent, with cubic keys) is not a finite
//   number, and rotation keys of zero length: dropped; keys out of order:
//   sorted by time (stably, so keys of one time keep the file's order);
//   rotation keys: normalised; an unknown interpolation: linear;
// - runs of records or keys past their arrays: cut at the end;
// - channels of no node and morph channels of no mesh: ignored;
// - a duration of zero (or not a number): the last key's time; ticks per
//   second of zero: 25, as assimp's own evaluation takes (files often give
//   none, so that is no warning); negative or not a number: 25 too;
// - bones of no node: their share of each vertex stays at rest; weights
//   not above zero, not numbers, or of vertices the mesh has not: dropped;
//   vertices whose weights sum to zero: at rest (they follow the node that
//   places the mesh);
// - morph targets with fewer vertices than their mesh: the others are not
//   moved; with more: the extra ones are not read.
#pragma once

#include <string>
#include <vector>

#include "host/animation/animation_data.h"

namespace host {

std::vector<std::string> CheckAnimation(AnimationData* data);

} // namespace host
