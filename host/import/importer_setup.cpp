#include "host/import/importer_setup.h"

#include <assimp/BaseImporter.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <new>

#include "host/platform/paths.h"

namespace host {
namespace {

// Faces that meet at a sharper angle than this keep their own normals where
// the importer makes the normals again (3DS, StepsFor).
constexpr float kSmoothingAngle = 80.0f;

// The reason of the format's own reader, for a file with a model's
// extension that no reader took: it is corrupt rather than of an unknown
// format.
std::string ReaderReason(Assimp::Importer& importer, const std::string& path) {
    Assimp::BaseImporter* reader = importer.GetImporter(("." + ExtensionOf(path)).c_str());
    if (reader == nullptr)
        return {};
    aiScene* scene = reader->ReadFile(&importer, path, importer.GetIOHandler());
    delete scene;
    return scene != nullptr ? std::string() : reader->GetErrorText();
}

// Formats of CAD exchange that assimp's readers do not read, although its
// IFC reader takes a STEP file for one of its own and calls it corrupt.
std::string FormatNotRead(const std::string& extension) {
    if (extension == "stp" || extension == "step")
        return "STEP";
    if (extension == "igs" || extension == "iges")
        return "IGES";
    return {};
}

} // namespace

void SetUpImporter(Assimp::Importer& importer) {
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, kSmoothingAngle);
}

bool WeldsOwnVertices(const std::string& name) {
    const std::string extension = ExtensionOf(name);
    return extension == "obj" || extension == "stl" || extension == "3ds" || extension == "dae";
}

unsigned StepsFor(const std::string& name) {
    // Textures mapped by projection (sphere, cylinder, box, plane: LWO,
    // 3DS...) get UVs made from it.
    unsigned steps = aiProcess_Triangulate | aiProcess_SortByPType |
                     aiProcess_ValidateDataStructure | aiProcess_GenUVCoords;
    const std::string extension = ExtensionOf(name);
    if (extension != "ply" && extension != "gltf" && extension != "glb" && !WeldsOwnVertices(name))
        steps |= aiProcess_JoinIdenticalVertices;
    // assimp's 3DS reader smooths faces of smoothing group 0 with all their
    // neighbours, where 0 means flat: a box comes out with its corners
    // rounded off. Its normals are made again, sharp edges kept.
    if (extension == "3ds")
        steps |= aiProcess_ForceGenNormals | aiProcess_GenSmoothNormals;
    return steps;
}

// Some meshes come with normals and others not: the missing ones are made as
// the others were, by the importer.
bool NeedsGeneratedNormals(const aiScene& scene) {
    bool some = false, all = true;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
        some = some || scene.mMeshes[i]->HasNormals();
        all = all && scene.mMeshes[i]->HasNormals();
    }
    return some && !all;
}

bool CheckScene(Assimp::Importer& importer, const aiScene* scene, const std::string& name,
                bool fromFile, std::string* error) {
    if (scene == nullptr || scene->mRootNode == nullptr) {
        const std::string reason = importer.GetErrorString();
        const std::string extension = ExtensionOf(name);
        if (const std::string format = FormatNotRead(extension); !format.empty()) {
            *error = "unknown model format (" + format + " is not read by this build)";
            return false;
        }
        const bool knownExtension =
            !extension.empty() && importer.IsExtensionSupported("." + extension);
        const std::string own =
            knownExtension && fromFile && reason.find("No suitable reader") != std::string::npos
                ? ReaderReason(importer, name)
                : std::string();
        if (!own.empty())
            *error = "corrupt model (" + own + ")";
        else if (reason.find("No suitable reader") != std::string::npos || !knownExtension)
            *error = "unknown model format";
        else if (reason.find("contains no faces") != std::string::npos ||
                 reason.find("contains no vertices") != std::string::npos ||
                 reason.find("too small") != std::string::npos)
            *error = "the model has no faces";
        else if (reason.find("bad_alloc") != std::string::npos)
            throw std::bad_alloc();
        else
            *error = "corrupt or truncated model (" + reason + ")";
        return false;
    }
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        *error = "incomplete model (the file holds no complete scene)";
        return false;
    }
    return true;
}

} // namespace host
