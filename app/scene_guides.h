// Guides drawn with the model: axes and a ground grid, as lines-only meshes
// the driver paints with PaintLines.
#pragma once

#include "host/mesh.h"
#include "host/model_import.h"
#include "host/ref.h"

namespace q5view {

// The world's axes from the point of the ground under the model's centre,
// each as long as the model's radius: x red, y green, z blue.
host::Ref<host::Mesh> MakeAxes(const host::ImportedModel& model);

// A square grid of kGridCells by kGridCells cells on the plane of the
// model's lowest point (the world is z-up), centred under the model and
// 2.5 radii wide.
constexpr int kGridCells = 10;
host::Ref<host::Mesh> MakeGrid(const host::ImportedModel& model);

} // namespace q5view
