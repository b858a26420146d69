/*
 * Turns the sections of an import result into a model: geometry arrays, a binary assimp scene,
 * problem lines and animation data. The scene yields materials, lights and cameras and is then
 * freed; the arrays yield the point mesh first and then the surface meshes, whose building
 * consumes them. Without animations one mesh is built; otherwise the arrays are split into objects
 * built one by one. The position and triangle views point into the result's bytes, so these are
 * held until every build has ended.
 */
#include "host/import/import_result.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <vector>

#include "host/import/face_orientation.h"
#include "host/import/import_animation.h"
#include "host/import/import_cameras.h"
#include "host/import/import_lights.h"
#include "host/import/import_mesh.h"
#include "host/import/material_conversion.h"
#include "host/import/model_pose.h"
#include "host/import/moving_split.h"
#include "host/platform/work_beside.h"

namespace host {
namespace {

// Each newline closes a line, so "a\n\nb\n" gives "a", an empty line and "b".
std::vector<std::string> Lines(const uint8_t* bytes, std::size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n') {
            line += char(bytes[i]);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

// Sides forced by the options; decided, they are BuildImportedMesh's to set.
void ForcedSides(const ImportOptions& options, ImportedModel* model) {
    switch (options.sides) {
    case ImportOptions::Sides::kBoth:
        model->twoSided = true;
        break;
    case ImportOptions::Sides::kFront:
        model->twoSided = false;
        break;
    case ImportOptions::Sides::kDecide:
        break;
    }
}

// An animated model's objects (moving_split.h) and its animations; the
// sides decided from the whole model, beside the builds.
bool BuildAnimatedModel(MeshArrays&& arrays, ArrayView<POINT3D> positions,
                        ArrayView<uint32_t> triangles, AnimationData&& animation,
                        const ImportOptions& options, bool decide, ImportedModel* model,
                        std::string* error) {
    WorkBeside sides;
    if (decide)
        sides.Start([model, positions, triangles] {
            model->twoSided = NeedsBothSides(positions, triangles);
        });
    std::vector<ObjectArrays> objects =
        SplitMoving(std::move(arrays), triangles, &animation.meshes);
    std::vector<Ref<Mesh>> built;
    for (ObjectArrays& object : objects) {
        // No positions and no side pointer are passed: a single object must not decide the sides
        // of the whole model.
        built.push_back(BuildImportedMesh(std::move(object.arrays), {}, object.triangles,
                                          model->materials, error, nullptr, options.paints));
        if (!built.back())
            break;
    }
    // Joined even after a failed build, since the work still writes to `model` and reads views
    // that the caller lets go.
    sides.Join();
    if (!built.back())
        return false;
    model->mesh = built[0];
    if (built.size() > 1)
        model->movingMesh = built[1];
    // Moved from only now, because SplitMoving above works on `animation.meshes` through a
    // pointer.
    model->animation = std::make_unique<SceneAnimation>(std::move(animation), &model->problems);
    return true;
}

} // namespace

bool TakeResult(SharedBytes&& result, const ModelSource& source, const ImportOptions& options,
                ImportedModel* model, std::string* error) {
    SectionReader reader(result);
    MeshArrays arrays;
    ArrayView<POINT3D> positions;
    ArrayView<uint32_t> triangles;
    const uint8_t* dump = nullptr;
    const uint8_t* problems = nullptr;
    std::size_t dumpSize = 0, problemsSize = 0;
    AnimationData animation;
    // The sections come one after another, so this order of reads must match the order they were
    // written in.
    if (!ReadMeshArrays(reader, &arrays, &positions, &triangles) ||
        !reader.Next(&dump, &dumpSize) || !reader.Next(&problems, &problemsSize) ||
        !ReadAnimation(reader, &animation)) {
        *error = "the import's result is damaged";
        return false;
    }
    model->problems = Lines(problems, problemsSize);
    Assimp::Importer importer;
    // The flags are 0, so no post-processing step runs; the hint names the format, as memory has
    // no file extension.
    const aiScene* scene = importer.ReadFileFromMemory(dump, dumpSize, 0, "assbin");
    if (scene == nullptr) {
        *error =
            std::string("the import's materials are damaged (") + importer.GetErrorString() + ")";
        return false;
    }
    model->triangles = uint32_t(triangles.size() / 3);
    model->lines = uint32_t(arrays.lines.size() / 2);
    MaterialConverter materials(*scene, source.name, source.FromFile(), options, model);
    materials.Convert();
    model->lights = ImportLights(*scene, options.up);
    model->cameras = ImportCameras(*scene, options.up, source.name, source.FromFile());
    // `scene` dangles from here on, so whatever reads it, such as the lights and cameras, must
    // come before.
    importer.FreeScene();
    ForcedSides(options, model);
    materials.WarnIfAllTransparent(arrays);
    materials.UseUvSetsTheMeshHas(arrays);
    model->points = BuildPointMesh(arrays, error);
    // A null point mesh is a failure only if the file has points.
    if (!arrays.points.empty() && !model->points)
        return false;
    const bool decide = options.sides == ImportOptions::Sides::kDecide;
    if (animation.animations.empty())
        model->mesh = BuildImportedMesh(std::move(arrays), positions, triangles, model->materials,
                                        error, decide ? &model->twoSided : nullptr, options.paints);
    else if (!BuildAnimatedModel(std::move(arrays), positions, triangles, std::move(animation),
                                 options, decide, model, error))
        return false;
    // `positions` and `triangles` dangle after this; the side decision has been joined by then
    // too.
    result = SharedBytes(); // the mesh read its triangles from it
    if (!model->mesh || !FrameModel(model, error))
        return false;
    // The answer is ignored: with the model complete, a refusal no longer stops the load.
    if (options.progress)
        options.progress(1.0f);
    return true;
}

} // namespace host
