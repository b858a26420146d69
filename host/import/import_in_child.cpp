#include "host/import/import_in_child.h"

#include <algorithm>
#include <cstring>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <set>
#include <vector>

#include "host/import/import_animation.h"
#include "host/import/import_mesh.h"
#include "host/import/import_progress_handler.h"
#include "host/import/importer_setup.h"
#include "host/import/policy_file_system.h"
#include "host/import/scene_space.h"
#include "host/import/scene_mending.h"
#include "host/platform/paths.h"

namespace host {
namespace {

// The imported scene is never freed in the child (millions of small blocks
// just before it exits); it stays reachable until then.
const aiScene* gImported = nullptr;

// A child of `root` for each named node of a light or camera, with that
// node's world transform: the dump keeps where they are without the node
// tree, which may nest thousands deep.
void PlaceNamedNodes(const aiScene& scene, aiNode& root) {
    std::vector<aiNode*> placed;
    std::set<std::string> names;
    auto place = [&](const aiString& name) {
        const aiNode* node = scene.mRootNode->FindNode(name);
        if (node == nullptr || !names.insert(name.C_Str()).second)
            return;
        aiNode* copy = new aiNode(name.C_Str());
        copy->mTransformation = NodeToWorld(node);
        copy->mParent = &root;
        placed.push_back(copy);
    };
    for (unsigned i = 0; i < scene.mNumLights; ++i)
        place(scene.mLights[i]->mName);
    for (unsigned i = 0; i < scene.mNumCameras; ++i)
        place(scene.mCameras[i]->mName);
    if (placed.empty())
        return;
    root.mNumChildren = unsigned(placed.size());
    root.mChildren = new aiNode*[placed.size()];
    std::copy(placed.begin(), placed.end(), root.mChildren);
}

// What the viewer still needs of the scene once its geometry is out, as
// assimp's binary dump: materials, embedded pictures, lights and cameras
// with their nodes' transforms. The dump's scene borrows them.
bool WriteLooks(int fd, const aiScene& scene) {
    aiScene looks;
    looks.mRootNode = new aiNode();
    PlaceNamedNodes(scene, *looks.mRootNode);
    looks.mNumMaterials = scene.mNumMaterials;
    looks.mMaterials = scene.mMaterials;
    looks.mNumTextures = scene.mNumTextures;
    looks.mTextures = scene.mTextures;
    looks.mNumLights = scene.mNumLights;
    looks.mLights = scene.mLights;
    looks.mNumCameras = scene.mNumCameras;
    looks.mCameras = scene.mCameras;
    Assimp::Exporter exporter;
    const aiExportDataBlob* dump = exporter.ExportToBlob(&looks, "assbin");
    const bool written = dump != nullptr && WriteSection(fd, dump->data, dump->size);
    looks.mNumMaterials = looks.mNumTextures = looks.mNumLights = looks.mNumCameras = 0;
    looks.mMaterials = nullptr;
    looks.mTextures = nullptr;
    looks.mLights = nullptr;
    looks.mCameras = nullptr;
    return written;
}

} // namespace

bool ReadInChild(const ModelSource& source, const ImportOptions& options, int fd,
                 ChildProgress& progress, std::string* error) {
    std::vector<std::string> unopened; // outlives the importer's file system
    Assimp::Importer importer;
    if (source.FromFile()) // the importer owns its file system
        importer.SetIOHandler(
            new PolicyFileSystem(source.name, PolicyFor(source.name, options), &unopened));
    SetUpImporter(importer);
    auto* relay = new ImportProgressHandler([&progress](float share) { // the importer owns it
        return progress.Report(share);
    });
    importer.SetProgressHandler(relay);
    // Vertices are joined once stored normals of zero are mended, while
    // every face still has corners of its own.
    const unsigned steps = StepsFor(source.name);
    const unsigned joining = steps & aiProcess_JoinIdenticalVertices;
    const std::string hint = ExtensionOf(source.name);
    auto read = [&](unsigned readSteps) {
        return source.FromFile() ? importer.ReadFile(source.name, readSteps)
                                 : importer.ReadFileFromMemory(source.bytes, source.size, readSteps,
                                                               hint.c_str());
    };
    const aiScene* scene = read(steps & ~joining);
    if (scene == nullptr && !relay->Cancelled() &&
        std::strstr(importer.GetErrorString(), "contains no faces") != nullptr) {
        // A point cloud: its vertices become points, then the steps run.
        scene = read(0);
        if (scene != nullptr) {
            PointsForBareVertices(*const_cast<aiScene*>(scene));
            scene = importer.ApplyPostProcessing(steps & ~joining);
        }
    }
    if (relay->Cancelled()) {
        *error = "load cancelled";
        return false;
    }
    if (!CheckScene(importer, scene, source.name, source.FromFile(), error)) {
        // A file the model needs and could not have is the reason.
        if (!unopened.empty())
            *error = unopened.front();
        return false;
    }
    // The importer's scene, not yet handed out: its steps still to come
    // work on it in place.
    NormalsFromFacesWhereZero(*const_cast<aiScene*>(scene));
    if (joining != 0)
        scene = importer.ApplyPostProcessing(joining);
    if (scene == nullptr) {
        *error = std::string("corrupt or truncated model (") + importer.GetErrorString() + ")";
        return false;
    }
    if (NeedsGeneratedNormals(*scene))
        scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals);
    MeshArrays arrays;
    ImportLimit passed = ImportLimit::kNone;
    std::vector<MeshPlacement> placements;
    AnimationData animation;
    if (!CollectMeshArrays(*scene, options.up, WeldsOwnVertices(source.name), options.budget,
                           &arrays, error, &passed, &placements) ||
        !CollectAnimation(*scene, placements, options.up, !arrays.normals.empty(), options.budget,
                          &animation, error, &passed)) {
        progress.SetRefusal(int(passed));
        return false;
    }
    if (arrays.triangles.empty() && arrays.lines.empty() && arrays.points.empty()) {
        *error = "the model has no faces";
        return false;
    }
    if (!WriteMeshArrays(fd, arrays)) {
        *error = "cannot hand over the imported mesh";
        return false;
    }
    arrays = MeshArrays{};
    gImported = importer.GetOrphanedScene();
    std::string problems;
    for (const std::string& problem : unopened)
        problems += problem + '\n';
    if (!WriteLooks(fd, *gImported) || !WriteSection(fd, problems.data(), problems.size())) {
        *error = "cannot hand over the imported materials";
        return false;
    }
    if (!WriteAnimation(fd, animation)) {
        *error = "cannot hand over the imported animations";
        return false;
    }
    return true;
}

} // namespace host
