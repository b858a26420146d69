// assimp's importer as the viewer uses it: its settings, the processing
// steps for a model file, and the reason for a file it could not read, in
// the viewer's words.
#pragma once

#include <string>

#include <assimp/Importer.hpp>

struct aiScene;

namespace host {

// Points and lines come out as meshes of their own, beside the faces.
void SetUpImporter(Assimp::Importer& importer);

// Formats whose reader unrolls its faces into a vertex a corner and whose
// vertices the import welds itself (CollectMeshArrays), in one pass over
// flat arrays instead of assimp's JoinIdenticalVertices (2.7 s and twice
// the memory at 4M OBJ triangles).
bool WeldsOwnVertices(const std::string& name);

// Only the steps a viewer needs for a model named `name`: formats that index
// their vertices already need no joining, and normals are made by the host
// mesh when no part of the model has them (see NeedsGeneratedNormals).
unsigned StepsFor(const std::string& name);

// Some meshes come with normals and others not: the missing ones are to be
// made as the others were, by the importer.
bool NeedsGeneratedNormals(const aiScene& scene);

// False with the reason in `error` when `scene`, read by `importer` from the
// model `name` (a file when `fromFile`), is no usable scene: unknown format,
// corrupt or truncated, no faces, incomplete. Throws std::bad_alloc when the
// importer ran out of memory.
bool CheckScene(Assimp::Importer& importer, const aiScene* scene, const std::string& name,
                bool fromFile, std::string* error);

} // namespace host
