// An imported model's objects posed as its animations have them at a time:
// the moving meshes' vertices written in place, and what follows from them
// (face normals, the smooth normals the mesh made itself, tangents) made
// again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/import/model_import.h"

namespace host {

// The model's objects: `mesh`, then `movingMesh` when there is one (the
// animation's objects 0 and 1).
std::vector<Mesh*> ModelObjects(const ImportedModel& model);

// The pose of `animation` (an index; one past the last: the rest pose)
// `seconds` after its start, looped; the objects whose vertices changed,
// which every driver painting them must be told of (the static-mesh
// contract's SetParam(1101, object)). Nothing for a still model.
std::vector<Mesh*> PoseModel(ImportedModel* model, uint32_t animation, double seconds,
                             const DeformOptions& options = {});

// The model's centre and radius from its objects' vertices as they are
// now; false for positions no camera can frame (MeshBounds).
bool FrameModel(ImportedModel* model, std::string* error);

} // namespace host
