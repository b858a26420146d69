// Guides drawn with the model: axes and a ground grid, as lines-only meshes
// the driver paints with PaintLines.
#pragma once

#include "host/mesh.h"
#include "host/import/model_import.h"
#include "host/ref.h"

namespace q5view {

// The world's axes, each 1.5 times the model's radius long so that they
// stick out of it: x red, y green, z blue. From the world's origin when it
// lies within two radii of the model's centre, else from the ground under
// the centre.
host::Ref<host::Mesh> MakeAxes(const host::ImportedModel& model);

// A square grid of kGridCells by kGridCells cells on the plane of the
// model's lowest point (the world is z-up), centred under the model and
// 2.5 radii wide.
constexpr int kGridCells = 10;
host::Ref<host::Mesh> MakeGrid(const host::ImportedModel& model);

} // namespace q5view
