// A file's animations taken from assimp's scene into the flat records of
// animation_data.h, for the placed meshes they move, and handed from the
// import child to the viewer as sections of its result.
//
// What assimp 5.2.5 gives (seen on glTF): anim meshes hold whole positions
// and normals (MorphKind::Whole), their mWeight the weight without a
// channel; a morph channel's name is the name of the node that places the
// mesh, its key values anim-mesh indices (a target a key leaves out weighs
// 0); no interpolation per key (cubic splines arrive as their values, steps
// as plain keys), so vectors are interpolated linearly and rotations
// spherically; matrices are column-vector (turned round here); bones and
// channels name their nodes. Its JoinIdenticalVertices keeps the anim
// meshes and bone weights in step with the vertices it joins; for the
// formats the import welds itself (OBJ, STL, 3DS, COLLADA) the records
// follow that weld (MeshPlacement), whose keys keep vertices of different
// weights or targets apart.
//
// Nodes: the up-axis turn of the import (scene_space.h) first, a root
// above the file's own tree, then the file's nodes with parents before
// children (the order assimp's FindNode searches, so a name two nodes share
// is the first one's).
#pragma once

#include <string>
#include <vector>

#include "host/animation/animation_data.h"
#include "host/import/import_mesh.h"

struct aiScene;

namespace host {

class SectionReader;

// The meshes of `placed` that the file's animations move: placed by a node
// that a channel animates (or under one), skinned by bones, or with morph
// targets; each an AnimMesh with object 0 and its first vertex in the
// collected arrays. Nothing for a file without animations. `normals`: the
// arrays have normals (then the moving meshes' rest normals are read).
// False with a reason when the records would need more than the budget's
// megabytes (`passed` then says so).
bool CollectAnimation(const aiScene& scene, const std::vector<MeshPlacement>& placed, UpAxis up,
                      bool normals, const ImportBudget& budget, AnimationData* data,
                      std::string* error, ImportLimit* passed);

// The records as sections of an import result, one per array; nothing for
// data without animations. Read back: false for damaged sections; data
// without animations when the result ends before them.
bool WriteAnimation(int fd, const AnimationData& data);
bool ReadAnimation(SectionReader& reader, AnimationData* data);

} // namespace host
