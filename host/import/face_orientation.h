// Which way a model's faces look. Files carry normals (an STL stores one per
// facet) that tools write reliably while the vertex order is often the other
// way round; the driver culls by vertex order and lights by normal, so a
// face wound against its normal shows black or not at all.
#pragma once

#include <cstdint>

#include "geometry/point3d.h"
#include "host/array_view.h"

namespace host {

// True when the triangle a, b, c (counter-clockwise front) faces away from
// `normal`; false for a degenerate triangle or a zero normal.
bool WoundAgainst(const POINT3D& a, const POINT3D& b, const POINT3D& c, const POINT3D& normal);

// True unless the triangles (three indices into `positions` each) close a volume with
// consistent outward winding: every edge, by position, shared by exactly
// two triangles that run along it in opposite directions, and a positive
// enclosed volume. An open sheet, a mixed or an inward winding can only be
// seen right with both sides drawn. True for no triangles.
bool NeedsBothSides(ArrayView<POINT3D> positions, ArrayView<uint32_t> triangles);

} // namespace host
