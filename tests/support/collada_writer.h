// Small COLLADA 1.4 files written by the tests.
#pragma once

#include <string>

namespace q5test {

// A strip of two quads along x, x 0..2 and y -0.25..0.25 in the file's xy
// plane (y up: read with --up z, the host's xy plane), facing +z, skinned
// to joints "root" (at the origin) and "tip" (a child of root at (1, 0, 0),
// inverse bind matrix a translation by (-1, 0, 0)); the bind shape matrix
// is the identity. The animation "bend" (2 s) turns tip about +z from 0 at
// 0 s to 90 degrees at 1 s, linearly (tip's matrix as keys), and holds.
// Joined: six positions, x = 0 to root, x = 1 half to each, x = 2 to tip,
// as glTF's TwoBoneStrip. `split`: each quad has its own four positions,
// the left one's all to root and the right one's all to tip, so that the
// two positions of each at x = 1, equal at rest, part as tip turns.
std::string TwoBoneColladaStrip(bool split = false);

} // namespace q5test
