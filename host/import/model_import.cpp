#include "host/import/model_import.h"

#include <algorithm>
#include <assimp/BaseImporter.h>
#include <assimp/DefaultIOSystem.h>
#include <assimp/Exporter.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/ObjMaterial.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cctype>
#include <cmath>
#include <cstring>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <new>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "host/import/face_orientation.h"
#include "host/platform/file_kind.h"
#include "host/import/import_progress_handler.h"
#include "host/light.h"
#include "host/import/material_mapping.h"
#include "host/import/import_child.h"
#include "host/import/import_mesh.h"
#include "host/import/normal_map_guess.h"
#include "host/import/path_policy.h"
#include "host/services.h"
#include "host/import/texture_lookup.h"
#include "host/vec_math.h"

namespace host {
namespace {

PathPolicy PolicyFor(const std::string& model, const ImportOptions& options) {
    return options.confine ? PathPolicy::ConfinedToFolderOf(model) : PathPolicy();
}

// The file's texture types by the driver's map kind they become.
struct MapSource {
    aiTextureType type;
    int kind;
};
const MapSource kMapSources[] = {
    {aiTextureType_DIFFUSE, kMapDiffuse},
    {aiTextureType_BASE_COLOR, kMapDiffuse},
    {aiTextureType_HEIGHT, kMapBump},
    {aiTextureType_OPACITY, kMapOpacity},
    {aiTextureType_REFLECTION, kMapReflection},
    {aiTextureType_SPECULAR, kMapSpecular},
    {aiTextureType_AMBIENT, kMapAmbient},
    {aiTextureType_EMISSIVE, kMapEmission},
    {aiTextureType_AMBIENT_OCCLUSION, kMapOcclusion},
    {aiTextureType_LIGHTMAP, kMapOcclusion},
};

// assimp's 3DS stand-in material for faces without one, and the grey of
// assimp's stand-in for the other formats.
constexpr char k3dsStandInMaterial[] = "%%%DEFAULT";
constexpr float kStandInGrey = 0.6f;

// Highest exponent the driver's lookup table takes; files give up to 1000.
constexpr float kMaxShininess = 128.0f;

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A texture as the user knows it: assimp names the pictures kept inside the
// file "*0", "*1"...
std::string ShownName(const std::string& file) {
    if (file.size() > 1 && file[0] == '*')
        return "embedded picture " + file.substr(1);
    return AbbreviatedName(file);
}

// The path without its extension.
std::string Stem(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// glTF gives its colour factors as linear values.
bool LinearColours(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return g_ascii_strcasecmp(extension.c_str(), "gltf") == 0 ||
           g_ascii_strcasecmp(extension.c_str(), "glb") == 0;
}

// Whether a bump picture is read as a ready normal map.
bool ReadAsNormalMap(const Picture& picture, ImportOptions::BumpReading reading) {
    switch (reading) {
    case ImportOptions::BumpReading::kHeights:
        return false;
    case ImportOptions::BumpReading::kNormals:
        return true;
    case ImportOptions::BumpReading::kGuess:
        break;
    }
    return LooksLikeNormalMap(picture);
}

// A texture kept inside the file: compressed (PNG, JPEG... in mWidth bytes)
// or raw texels.
Ref<Picture> EmbeddedPicture(const aiTexture& texture, std::string* error) {
    if (texture.mHeight != 0) {
        if (uint64_t(texture.mWidth) * texture.mHeight > uint64_t(Picture::kMaxDecodePixels)) {
            *error = "picture too large to use";
            return nullptr;
        }
        const int width = int(texture.mWidth), height = int(texture.mHeight);
        std::vector<Colour8> pixels(std::size_t(width) * std::size_t(height));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const aiTexel& t = texture.pcData[i];
            pixels[i] = {t.r, t.g, t.b, t.a};
        }
        return Picture::FromPixels(width, height, 32, pixels);
    }
    return Picture::Decode(reinterpret_cast<const uint8_t*>(texture.pcData), texture.mWidth,
                           "embedded picture", error);
}

class Importer {
public:
    // Without `filesBeside` (a model read from memory) only embedded
    // textures are read; a texture file named in it is reported.
    Importer(const aiScene& scene, const std::string& path, bool filesBeside,
             const ImportOptions& options, ImportedModel* model)
        : scene_(scene), directory_(DirectoryOf(path)), filesBeside_(filesBeside),
          linear_(LinearColours(path)), options_(options), policy_(PolicyFor(path, options)),
          model_(*model) {}

    // The materials (one at least) and lights; the mesh is made apart
    // (import_mesh.h).
    void Run() {
        for (unsigned i = 0; i < scene_.mNumMaterials; ++i)
            model_.materials.push_back(MakeMaterial(*scene_.mMaterials[i]));
        if (model_.materials.empty()) {
            model_.materials.push_back(Material::Create());
            model_.reflection.push_back(-1.0f);
        }
        for (unsigned i = 0; i < scene_.mNumLights; ++i)
            AddLight(*scene_.mLights[i]);
    }

    // After the mesh is made.
    void Finish(const MeshArrays& arrays) {
        DecideSides(arrays);
        WarnIfAllTransparent(arrays);
    }

private:
    POINT3D ToWorld(const aiVector3D& v) const {
        if (options_.up == 'z')
            return {v.x, v.y, v.z};
        return {v.x, -v.z, v.y};
    }

    Ref<Material> MakeMaterial(const aiMaterial& m) {
        Ref<Material> material = Material::Create();
        aiColor3D c;
        // assimp's 3DS reader gives faces without a material a stand-in of
        // its own, "%%%DEFAULT", in a dark 0.3 grey: such a model shows the
        // light grey of the stand-in assimp makes for other formats
        // (AI_DEFAULT_MATERIAL_NAME, 0.6), as peers show it.
        aiString name;
        if (m.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS &&
            std::strcmp(name.C_Str(), k3dsStandInMaterial) == 0) {
            material->SetDiffuse({kStandInGrey, kStandInGrey, kStandInGrey});
            material->SetAmbient({kStandInGrey, kStandInGrey, kStandInGrey});
        } else if (m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS) {
            material->SetDiffuse({c.r, c.g, c.b});
            material->SetAmbient({c.r, c.g, c.b});
        }
        if (m.Get(AI_MATKEY_COLOR_AMBIENT, c) == aiReturn_SUCCESS && (c.r + c.g + c.b) > 0.0f)
            material->SetAmbient({c.r, c.g, c.b});
        if (m.Get(AI_MATKEY_COLOR_SPECULAR, c) == aiReturn_SUCCESS)
            material->SetSpecular({c.r, c.g, c.b});
        if (m.Get(AI_MATKEY_COLOR_EMISSIVE, c) == aiReturn_SUCCESS)
            material->SetEmissive({c.r, c.g, c.b});
        float value = 0.0f;
        if (m.Get(AI_MATKEY_SHININESS, value) == aiReturn_SUCCESS && value > 0.0f)
            material->SetShininess(std::min(value, kMaxShininess));
        if (m.Get(AI_MATKEY_SHININESS_STRENGTH, value) == aiReturn_SUCCESS && value >= 0.0f)
            material->SetSpecularLevel(value);
        if (m.Get(AI_MATKEY_OPACITY, value) == aiReturn_SUCCESS)
            material->SetOpacity(std::clamp(value, 0.0f, 1.0f));
        int twoSided = 0;
        if (m.Get(AI_MATKEY_TWOSIDED, twoSided) == aiReturn_SUCCESS)
            material->SetTwoSided(twoSided != 0);
        float reflection = -1.0f;
        const bool physical = ApplyPhysicallyBased(m, linear_, material.get(), &reflection);
        model_.reflection.push_back(reflection);

        // A tangent-space normal map comes first: it is the bump map when a
        // file gives both.
        AddNormalMap(m, *material);
        for (const MapSource& source : kMapSources)
            if (material->MapPicture(source.kind) == nullptr)
                AddMap(m, source.type, source.kind, physical, *material);
        return material;
    }

    // The file's texture of `type`, with its coordinate channel; null when
    // there is none or it cannot be read.
    Ref<Picture> MapPictureOf(const aiMaterial& m, aiTextureType type, unsigned* channel) {
        aiString file;
        if (m.GetTextureCount(type) == 0 ||
            m.GetTexture(type, 0, &file, nullptr, channel) != aiReturn_SUCCESS)
            return {};
        *channel = std::min(*channel, unsigned(kMaxUvChannels - 1));
        return LoadPicture(CleanTextureName(file.C_Str()));
    }

    void AddMap(const aiMaterial& m, aiTextureType type, int kind, bool physical,
                Material& material) {
        unsigned channel = 0;
        Ref<Picture> picture = MapPictureOf(m, type, &channel);
        if (!picture)
            return;
        if (kind == kMapBump && ReadAsNormalMap(*picture, options_.bumpReading)) {
            SetNormalMap(*picture, BumpAmount(m, type), channel, material);
            return;
        }
        if (kind == kMapDiffuse && (picture->Flags() & TPicture::kHasAlpha))
            picture->SetFlags(picture->Flags() | TPicture::kAlphaIsTransparency);
        // A physically based base colour or emission is the factor times the
        // texel (glTF's emissive factor is 0 unless the file gives one).
        const bool timesFactor = kind == kMapDiffuse || kind == kMapEmission;
        const uint32_t flags = timesFactor && physical ? uint32_t(MAP3D::kMultiplyColour) : 0u;
        float amount = 1.0f;
        if (kind == kMapOcclusion)
            m.Get(AI_MATKEY_GLTF_TEXTURE_STRENGTH(type, 0), amount);
        material.SetMap(kind, picture.get(), amount, flags);
        material.SetChannel(kind, uint16_t(channel));
    }

    void AddNormalMap(const aiMaterial& m, Material& material) {
        unsigned channel = 0;
        Ref<Picture> picture = MapPictureOf(m, aiTextureType_NORMALS, &channel);
        if (picture)
            SetNormalMap(*picture, BumpAmount(m, aiTextureType_NORMALS), channel, material);
    }

    // glTF's normal scale, an MTL's -bm; 1 as authored.
    static float BumpAmount(const aiMaterial& m, aiTextureType type) {
        float amount = 1.0f;
        if (m.Get(AI_MATKEY_GLTF_TEXTURE_SCALE(type, 0), amount) != aiReturn_SUCCESS)
            m.Get(_AI_MATKEY_OBJ_BUMPMULT_BASE, type, 0, amount);
        return amount;
    }

    void SetNormalMap(Picture& picture, float amount, unsigned channel, Material& material) {
        const uint32_t flags = uint32_t(MAP3D::kReadyNormalMap) |
                               (options_.normalGreenDown ? uint32_t(MAP3D::kNormalGreenDown) : 0u);
        material.SetMap(kMapBump, &picture, amount, flags);
        material.SetChannel(kMapBump, uint16_t(channel));
    }

    Ref<Picture> LoadPicture(const std::string& file) {
        auto known = pictures_.find(file);
        if (known != pictures_.end())
            return known->second;
        std::string error;
        Ref<Picture> picture;
        if (const aiTexture* embedded = scene_.GetEmbeddedTexture(file.c_str())) {
            picture = EmbeddedPicture(*embedded, &error);
        } else if (!filesBeside_) {
            error = "not embedded in the model";
        } else {
            picture = LoadPictureFile(file, &error);
        }
        if (picture)
            picture->SetName(FromUtf8(file));
        else
            Warn("texture " + ShownName(file) + ": " + error);
        pictures_[file] = picture;
        return picture;
    }

    Ref<Picture> LoadPictureFile(const std::string& file, std::string* error) {
        // Confined, the search passes over candidates outside the model's
        // folder; the policy then checks the file it found as it is opened.
        TextureSearch search{directory_, options_.texturePath,
                             options_.confine ? directory_ : std::string()};
        TextureFound found;
        if (!FindTexture(file, search, &found, error))
            return {};
        std::string opened;
        if (*error = policy_.WhyRefused(found.path, &opened); !error->empty())
            return {};
        if (found.by != TextureFoundBy::kAsWritten)
            model_.notes.push_back("texture " + file + ": using " + found.path);
        return Picture::Load(opened, error);
    }

    // Each distinct warning once.
    void Warn(const std::string& warning) {
        if (std::find(model_.problems.begin(), model_.problems.end(), warning) ==
            model_.problems.end())
            model_.problems.push_back(warning);
    }

    void DecideSides(const MeshArrays&) {
        switch (options_.sides) {
        case ImportOptions::Sides::kBoth:
            model_.twoSided = true;
            break;
        case ImportOptions::Sides::kFront:
            model_.twoSided = false;
            break;
        case ImportOptions::Sides::kDecide: // by BuildImportedMesh, beside the build
            break;
        }
    }

    // A file read with the wrong decimal separator, or written so, shows
    // nothing at all.
    void WarnIfAllTransparent(const MeshArrays& arrays) {
        bool anyTriangles = false;
        for (const MeshRun& run : arrays.runs) {
            if (run.triangles == 0)
                continue;
            anyTriangles = true;
            const uint32_t m = run.material < model_.materials.size() ? run.material : 0;
            if (model_.materials[m]->Record()->opacity > 0.0f)
                return;
        }
        if (anyTriangles)
            Warn("every material is fully transparent (opacity 0): nothing shows");
    }

    aiMatrix4x4 NodeTransform(const aiString& name) const {
        const aiNode* node = scene_.mRootNode->FindNode(name);
        aiMatrix4x4 transform;
        for (; node != nullptr; node = node->mParent)
            transform = node->mTransformation * transform;
        return transform;
    }

    void AddLight(const aiLight& light) {
        const aiMatrix4x4 transform = NodeTransform(light.mName);
        const POINT3D position = ToWorld(transform * light.mPosition);
        const POINT3D direction = Normalized(ToWorld(aiMatrix3x3(transform) * light.mDirection));
        // Files give intensities above 1 (watts, candela); keep the hue.
        POINT3D colour{light.mColorDiffuse.r, light.mColorDiffuse.g, light.mColorDiffuse.b};
        const float top = std::max({colour.x, colour.y, colour.z});
        if (top > 1.0f)
            colour = Scale(colour, 1.0f / top);
        switch (light.mType) {
        case aiLightSource_DIRECTIONAL:
            model_.lights.push_back(DirectionalLight(direction, colour));
            break;
        case aiLightSource_POINT:
            model_.lights.push_back(PointLight(position, colour));
            break;
        case aiLightSource_SPOT:
            model_.lights.push_back(SpotLight(position, direction, light.mAngleOuterCone,
                                              light.mAngleInnerCone, colour));
            break;
        default: // ambient and area lights have no record of their own
            break;
        }
    }

    const aiScene& scene_;
    const std::string directory_;
    const bool filesBeside_;
    const bool linear_;
    const ImportOptions options_;
    const PathPolicy policy_;
    ImportedModel& model_;
    std::map<std::string, Ref<Picture>> pictures_;
};

bool CheckReadable(const std::string& path, std::string* error) {
    const FileKind kind = KindOfFile(path);
    if (kind != FileKind::kRegular) {
        *error = kind == FileKind::kDirectory ? "is a directory, not a model file"
                                              : WhyNotARegularFile(path);
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        *error = "cannot be read (permission denied)";
        return false;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size == 0) {
        *error = "empty file";
        return false;
    }
    return true;
}

// The files a model names (materials, buffers) are opened by assimp, through
// the path policy: a pipe or a device among them would block the import or
// never end, and a confined model reads nothing outside its folder. assimp
// only logs a named file it cannot open (an OBJ's material library) and goes
// on without it, so each such file is kept as a problem of the model.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
public:
    RegularFilesOnly(const std::string& model, const PathPolicy& policy,
                     std::vector<std::string>* problems)
        : model_(model), directory_(DirectoryOf(model)), policy_(policy), problems_(*problems) {}

    bool Exists(const char* file) const override {
        return file == model_ || policy_.WhyRefused(file).empty();
    }

    // The model itself was checked before the import.
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (file == model_) {
            NoteOverlongNames(file);
            return DefaultIOSystem::Open(file, mode);
        }
        std::string opened;
        const std::string why = policy_.WhyRefused(file, &opened);
        if (!why.empty()) {
            NoteUnopened(file, why);
            return nullptr;
        }
        NoteOverlongNames(opened);
        return DefaultIOSystem::Open(opened.c_str(), mode);
    }

private:
    // The importer leaves out a texture whose name it cannot hold, without
    // a word; the text names it.
    void NoteOverlongNames(const std::string& file) {
        if (!scanned_.insert(file).second)
            return;
        struct stat info {};
        if (stat(file.c_str(), &info) != 0 || info.st_size > kScannedSize)
            return;
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        for (const std::string& name : OverlongPictureNames(text, MAXLEN))
            Note("texture " + AbbreviatedName(name) + ": name too long to look up (" +
                 std::to_string(name.size()) + " characters)");
    }

    void Note(const std::string& problem) {
        if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end())
            problems_.push_back(problem);
    }

    void NoteUnopened(const std::string& file, const std::string& why) {
        std::string name = file;
        if (!directory_.empty() && name.rfind(directory_, 0) == 0)
            name.erase(0, directory_.size());
        // Without its named library, the OBJ reader guesses MODEL.mtl; the
        // named one is the problem, not the guess.
        if (!problems_.empty() && file == Stem(model_) + ".mtl")
            return;
        Note("file " + name + ": " + why);
    }

    // Larger files are not scanned for overlong names: their text is
    // geometry, and reading it twice would slow the import.
    static constexpr off_t kScannedSize = off_t(64) << 20;

    const std::string model_, directory_;
    const PathPolicy policy_;
    std::vector<std::string>& problems_;
    std::set<std::string> scanned_;
};

// Faces that meet at a sharper angle than this keep their own normals where
// the importer makes the normals again (3DS, below).
constexpr float kSmoothingAngle = 80.0f;

// Points and lines come out as meshes of their own; only lines are kept.
void SetUpImporter(Assimp::Importer& importer) {
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT);
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, kSmoothingAngle);
}

std::string ExtensionOf(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Only the steps a viewer needs: formats that index their vertices already
// need no joining, and normals are made by the host mesh when no part of the
// model has them (see NeedsGeneratedNormals).
unsigned StepsFor(const std::string& name) {
    unsigned steps =
        aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    const std::string extension = ExtensionOf(name);
    if (extension != "ply" && extension != "gltf" && extension != "glb")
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

bool CheckScene(Assimp::Importer& importer, const aiScene* scene, const std::string& name,
                bool fromFile, std::string* error) {
    if (scene == nullptr || scene->mRootNode == nullptr) {
        const std::string reason = importer.GetErrorString();
        const std::string extension = ExtensionOf(name);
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

// The imported scene is never freed in the child (millions of small blocks
// just before it exits); it stays reachable until then.
const aiScene* gImported = nullptr;

// The transform from a node's space to the file's world.
aiMatrix4x4 WorldTransform(const aiNode* node) {
    aiMatrix4x4 transform;
    for (; node != nullptr; node = node->mParent)
        transform = node->mTransformation * transform;
    return transform;
}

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
        copy->mTransformation = WorldTransform(node);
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

// Where the model comes from: a file, or bytes in memory named `name`.
struct ModelSource {
    std::string name;
    const void* bytes = nullptr;
    std::size_t size = 0;
    bool FromFile() const { return bytes == nullptr; }
};

// In the import child: the model read and its result written to `fd` as
// sections: the mesh arrays, the rest of the scene as the importer's binary
// dump, the problems found.
bool ReadInChild(const ModelSource& source, const ImportOptions& options, int fd,
                 ChildProgress& progress, std::string* error) {
    std::vector<std::string> unopened; // outlives the importer's file system
    Assimp::Importer importer;
    if (source.FromFile()) // the importer owns its file system
        importer.SetIOHandler(
            new RegularFilesOnly(source.name, PolicyFor(source.name, options), &unopened));
    SetUpImporter(importer);
    auto* relay = new ImportProgressHandler([&progress](float share) { // the importer owns it
        return progress.Report(share);
    });
    importer.SetProgressHandler(relay);
    const unsigned steps = StepsFor(source.name);
    const std::string hint = ExtensionOf(source.name);
    const aiScene* scene =
        source.FromFile()
            ? importer.ReadFile(source.name, steps)
            : importer.ReadFileFromMemory(source.bytes, source.size, steps, hint.c_str());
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
    if (NeedsGeneratedNormals(*scene))
        scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals);
    MeshArrays arrays;
    if (!CollectMeshArrays(*scene, options.up, options.budget, &arrays, error))
        return false;
    if (arrays.triangles.empty() && arrays.lines.empty()) {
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
    return true;
}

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

// The viewer's side: the child's result made into the model.
bool TakeResult(SharedBytes&& result, const ModelSource& source, const ImportOptions& options,
                ImportedModel* model, std::string* error) {
    SectionReader reader(result);
    MeshArrays arrays;
    ArrayView<POINT3D> positions;
    ArrayView<uint32_t> triangles;
    const uint8_t* dump = nullptr;
    const uint8_t* problems = nullptr;
    std::size_t dumpSize = 0, problemsSize = 0;
    if (!ReadMeshArrays(reader, &arrays, &positions, &triangles) ||
        !reader.Next(&dump, &dumpSize) || !reader.Next(&problems, &problemsSize)) {
        *error = "the import's result is damaged";
        return false;
    }
    model->problems = Lines(problems, problemsSize);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(dump, dumpSize, 0, "assbin");
    if (scene == nullptr) {
        *error =
            std::string("the import's materials are damaged (") + importer.GetErrorString() + ")";
        return false;
    }
    model->triangles = uint32_t(triangles.size() / 3);
    model->lines = uint32_t(arrays.lines.size() / 2);
    Importer looks(*scene, source.name, source.FromFile(), options, model);
    looks.Run();
    model->cameras = ImportCameras(*scene, options.up);
    importer.FreeScene();
    looks.Finish(arrays);
    const bool decide = options.sides == ImportOptions::Sides::kDecide;
    model->mesh = BuildImportedMesh(std::move(arrays), positions, triangles, model->materials,
                                    error, decide ? &model->twoSided : nullptr, options.paints);
    result = SharedBytes(); // the mesh read its triangles from it
    if (!model->mesh || !MeshBounds(*model->mesh, &model->centre, &model->radius, error))
        return false;
    if (options.progress)
        options.progress(1.0f);
    return true;
}

bool StartChild(const ModelSource& source, const ImportOptions& options, IsolatedChild* child,
                std::string* error) {
    // Read by the child right after the fork, from its copy of this frame.
    const auto work = [&](int fd, ChildProgress& progress, std::string* reason) {
        return ReadInChild(source, options, fd, progress, reason);
    };
    return child->Start(options.budget, work, error);
}

bool TakeChild(IsolatedChild& child, const ModelSource& source, const ImportOptions& options,
               ImportedModel* model, std::string* error) {
    SharedBytes result;
    if (!child.Finish(options.progress, &result, error))
        return false;
    return TakeResult(std::move(result), source, options, model, error);
}

} // namespace

PendingImport::PendingImport(const std::string& path, ImportOptions options)
    : path_(path), options_(std::move(options)), child_(std::make_unique<IsolatedChild>()) {
    started_ =
        CheckReadable(path_, &error_) && StartChild({path_}, options_, child_.get(), &error_);
}

PendingImport::~PendingImport() = default;

bool PendingImport::Finish(ImportedModel* model, std::string* error, ImportProgress progress) {
    if (finished_) {
        *error = "the import was taken already";
        return false;
    }
    finished_ = true;
    if (progress)
        options_.progress = std::move(progress);
    *model = ImportedModel{};
    if (!started_) {
        *error = error_;
        return false;
    }
    return TakeChild(*child_, {path_}, options_, model, error);
}

bool ImportModel(const std::string& path, const ImportOptions& options, ImportedModel* model,
                 std::string* error) {
    PendingImport pending(path, options);
    return pending.Finish(model, error);
}

bool ImportModelFromMemory(const void* bytes, std::size_t size, const std::string& name,
                           const ImportOptions& options, ImportedModel* model, std::string* error) {
    *model = ImportedModel{};
    if (bytes == nullptr || size == 0) {
        *error = "empty file";
        return false;
    }
    const ModelSource source{name, bytes, size};
    IsolatedChild child;
    return StartChild(source, options, &child, error) &&
           TakeChild(child, source, options, model, error);
}

std::string ImportableExtensions() {
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);
    return list;
}

} // namespace host
