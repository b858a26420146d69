// The import child's side of the import: the model read through assimp and
// handed to the viewer as the sections of its result (import_child.h), in
// this order:
//   1. the mesh arrays (WriteMeshArrays, import_mesh.h);
//   2. the rest of the scene as assimp's binary dump ("assbin"): materials,
//      embedded pictures, lights and cameras, each light's and camera's node
//      a child of the root with its world transform;
//   3. the problems found, one line each, each ended by '\n';
//   4. for a file whose animations move some of its meshes, their records
//      (WriteAnimation, import_animation.h); nothing for a still file.
// The viewer's side reads them (import_result.h).
#pragma once

#include <string>

#include "host/import/import_child.h"
#include "host/import/model_import.h"
#include "host/import/model_source.h"

namespace host {

// In the import child: `source` read and its result written to `fd`; false
// with the reason in `error` (the file a model needs and could not have, when
// there is one; a limit of the budget passed is also the refusal in
// `progress`, as an ImportLimit). The imported scene is never freed: it stays reachable until
// the child exits.
bool ReadInChild(const ModelSource& source, const ImportOptions& options, int fd,
                 ChildProgress& progress, std::string* error);

} // namespace host
