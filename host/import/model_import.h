// Model files read through assimp into the host's records: one mesh for the
// whole model (every node's meshes moved into the host's z-up world), one
// material per imported material, their pictures, and the file's lights.
//
// Map kinds of the file's textures: diffuse and base colour -> 0, height and
// bump -> 1, opacity -> 2, reflection -> 3, specular -> 5, ambient -> 6,
// emissive -> 7, ambient occlusion and light maps -> 10. A tangent-space
// normal map is the bump map (kind 1) marked as a ready normal map, its
// amount the file's normal scale; a bump picture that looks like one (see
// normal_map_guess.h) is read so too. The materials are converted in
// material_conversion.h, physically based ones through material_mapping.h,
// texture names through texture_lookup.h.
//
// Each triangle is wound to face the way its normals say (an STL's stored
// facet normals are more reliable than its vertex order). A model without
// polylines gets its polygon outlines as lines, in their polygons' materials.
//
// Animations (node channels, bones, morph targets) come with the model
// (import_animation.h); the mesh is at the rest pose as the file places
// it, and a model whose animations move only some of its meshes has those
// in a second object (moving_split.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/animation/scene_animation.h"
#include "host/import/import_cameras.h"
#include "host/import/import_progress.h"
#include "host/import/up_axis.h"
#include "host/import/import_mesh.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/ref.h"
#include "plugin/records/light.h"

namespace host {

struct ImportOptions {
    // The file's up axis; the host's world is z-up (ToHostWorld in
    // scene_space.h).
    UpAxis up;
    // Whether the model is drawn with both sides: decided from its shape
    // (see NeedsBothSides in face_orientation.h), or forced.
    enum class Sides { kDecide, kBoth, kFront } sides = Sides::kDecide;
    // How a bump picture (not one given as a normal map) is read.
    enum class BumpReading { kGuess, kHeights, kNormals } bumpReading = BumpReading::kGuess;
    // Normal maps whose green channel points along decreasing v.
    bool normalGreenDown = false;
    // Folders searched for textures after the model's own (texture_lookup.h).
    std::vector<std::string> texturePath;
    // Every file the model names (materials, buffers, textures) must lie in
    // the model's folder tree (path_policy.h). For models q5view did not
    // choose itself; off, relative and absolute paths are followed as
    // viewers do. Either way only regular files are read.
    bool confine = false;
    // Told the share loaded now and then; false cancels the load ("load
    // cancelled"). Empty: no reports.
    ImportProgress progress;
    // Beyond it the import is refused, with a reason saying which limit it
    // passed (ImportedModel::limitPassed); the import itself runs in a child
    // process under the memory and time limits (import_child.h).
    ImportBudget budget;
    // The paints the mesh serves besides the solid one: a frame painted
    // once solid goes without the arrays only wires and lines read (0.2 s
    // and 96 MB at 4M triangles).
    MeshPaints paints;
};

struct ImportedModel {
    Ref<Mesh> mesh;
    // The file's points, a mesh of those vertices alone; null without.
    Ref<Mesh> points;
    // A file whose animations move some of its meshes and not others: the
    // moving ones as an object of their own (the still ones are `mesh`), so
    // that only it changes as the animation plays. Null otherwise.
    Ref<Mesh> movingMesh;
    // The file's animations, when they move any of its meshes (null for a
    // still file): their meshes are in objects 0 (`mesh`) and 1
    // (`movingMesh`), at the rest pose until posed (model_pose.h). Their
    // warnings are among the problems.
    std::unique_ptr<SceneAnimation> animation;
    std::vector<Ref<Material>> materials;
    std::vector<LIGHT3D> lights;
    std::vector<ImportedCamera> cameras; // the file's, in file order
    POINT3D centre{0, 0, 0};
    float radius = 0.0f; // of the bounding sphere about `centre`
    uint32_t triangles = 0;
    uint32_t lines = 0; // the file's own, not the polygon outlines
    // Draw both sides (no back-face culling, two-sided lighting): the model
    // is open or its winding cannot be trusted (see ImportOptions::sides).
    bool twoSided = false;
    // Per material: the amount an environment reflects, from a physically
    // based material; negative where the file gives none.
    std::vector<float> reflection;
    // Warnings: textures and material libraries that could not be used, a
    // model that would show nothing; one line each naming what and why, each
    // distinct line once.
    std::vector<std::string> problems;
    // Textures found under another name than the one written, one line each.
    std::vector<std::string> notes;
    // When the import was refused for passing a limit of its budget: which.
    ImportLimit limitPassed = ImportLimit::kNone;
};

// False with a one-line reason in `error` (without the file name) when the
// file is missing, unreadable, of an unknown format, corrupt or truncated,
// or holds no faces.
bool ImportModel(const std::string& path, const ImportOptions& options, ImportedModel* model,
                 std::string* error);

class IsolatedChild;

// An import of a model file started in its child process (import_child.h)
// and taken later: the caller opens its window and makes its GL context
// while the file is read. Dropped before Finish, the child is killed.
class PendingImport {
public:
    PendingImport(const std::string& path, ImportOptions options);
    ~PendingImport();
    PendingImport(const PendingImport&) = delete;
    PendingImport& operator=(const PendingImport&) = delete;

    // Waits for the child and makes the model, as ImportModel does; once.
    // `progress`, when set, is told the shares instead of the options'.
    bool Finish(ImportedModel* model, std::string* error, ImportProgress progress = nullptr);

private:
    std::string path_;
    ImportOptions options_;
    std::unique_ptr<IsolatedChild> child_;
    std::string error_; // why it did not start
    bool started_ = false;
    bool finished_ = false;
};

// The same for a model file's bytes in memory; `name`'s extension hints at
// the format (assimp also looks at the bytes). Only textures embedded in the
// model are read: a texture file it names is reported in `problems`.
bool ImportModelFromMemory(const void* bytes, std::size_t size, const std::string& name,
                           const ImportOptions& options, ImportedModel* model, std::string* error);

// The model file name extensions assimp reads, as "*.obj;*.3ds;...".
std::string ImportableExtensions();

} // namespace host
