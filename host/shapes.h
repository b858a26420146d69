// Procedural shapes for tests and demonstrations, as builders so that a
// caller can add materials, colours or marks before building. The host's
// world is z-up; every shape is centred on the origin, its polygons run
// counter-clockwise seen from outside, and UV channel 0 maps each surface
// from (0, 0) to (1, 1) with u growing where the surface turns
// counter-clockwise about +z (or along +x) and v growing upwards (or along
// +y).
#pragma once

#include "host/mesh_builder.h"

namespace host {
namespace shapes {

// A width x height rectangle in the xy plane facing +z, cut into a grid of
// quads; u follows x, v follows y.
MeshBuilder Plane(float width, float height, int columns = 1, int rows = 1);
// An axis-aligned box: 8 shared corners, 6 quads with flat normals, each
// face mapped from (0, 0) to (1, 1).
MeshBuilder Box(POINT3D size);
// A UV sphere: `slices` around z (at least 3), `stacks` from the south pole
// to the north pole (at least 2); one vertex at each pole, exact normals;
// v = 0 at the south pole.
MeshBuilder Sphere(float radius, int slices, int stacks);
// A torus about the z axis: `segments` around z, `sides` around the tube
// (both at least 3); v = 0 on the outer equator, growing upwards.
MeshBuilder Torus(float majorRadius, float minorRadius, int segments, int sides);

} // namespace shapes
} // namespace host
