#include "host/import/material_conversion.h"

#include <algorithm>
#include <assimp/GltfMaterial.h>
#include <assimp/ObjMaterial.h>
#include <assimp/scene.h>
#include <cstring>

#include "host/import/material_mapping.h"
#include "host/import/model_source.h"
#include "host/import/normal_map_guess.h"
#include "host/import/texture_lookup.h"
#include "host/platform/paths.h"
#include "host/services.h"

namespace host {
namespace {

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

// assimp's 3DS stand-in material for faces without one.
constexpr char k3dsStandInMaterial[] = "%%%DEFAULT";
// What every stand-in becomes: a neutral grey with a modest highlight.
constexpr float kStandInGrey = 0.6f;
constexpr float kStandInSpecular = 0.25f;
constexpr float kStandInShininess = 32.0f;

// Highest exponent the driver's lookup table takes; files give up to 1000.
constexpr float kMaxShininess = 128.0f;

// A texture as the user knows it: assimp names the pictures kept inside the
// file "*0", "*1"... A name is never cut: its end is the file's own name,
// the one to look for.
std::string ShownName(const std::string& file) {
    if (file.size() > 1 && file[0] == '*')
        return "embedded picture " + file.substr(1);
    return file;
}

// glTF gives its colour factors as linear values.
bool LinearColours(const std::string& name) {
    const std::string extension = ExtensionOf(name);
    return extension == "gltf" || extension == "glb";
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

// glTF's normal scale, an MTL's -bm; 1 as authored.
float BumpAmount(const aiMaterial& m, aiTextureType type) {
    float amount = 1.0f;
    if (m.Get(AI_MATKEY_GLTF_TEXTURE_SCALE(type, 0), amount) != aiReturn_SUCCESS)
        m.Get(_AI_MATKEY_OBJ_BUMPMULT_BASE, type, 0, amount);
    return amount;
}

bool Grey(const aiColor3D& c) { return c.r == c.g && c.g == c.b; }

bool HasColour(const aiMaterial& m, const char* key, unsigned type, unsigned index, float level) {
    aiColor3D c;
    return m.Get(key, type, index, c) == aiReturn_SUCCESS && c.r == level && c.g == level &&
           c.b == level;
}

// Whether `m` is a stand-in some reader of assimp made for faces without a
// material, not one of the file's: the one most readers and assimp's scene
// preprocessor name AI_DEFAULT_MATERIAL_NAME (an STL's: diffuse and
// specular 1, no exponent; an OBJ's without MTL: 0.6 grey), 3DS's
// "%%%DEFAULT" (0.3 grey), and the nameless ones of PLY (diffuse, specular
// and ambient 1, no exponent) and OFF (diffuse 0.6 and nothing else).
bool IsStandIn(const aiMaterial& m) {
    aiString name;
    if (m.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS && name.length > 0)
        return std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) == 0 ||
               std::strcmp(name.C_Str(), k3dsStandInMaterial) == 0;
    float shininess = 0.0f;
    if (m.Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS)
        return false;
    const bool plyWhite = HasColour(m, AI_MATKEY_COLOR_DIFFUSE, 1.0f) &&
                          HasColour(m, AI_MATKEY_COLOR_SPECULAR, 1.0f) &&
                          HasColour(m, AI_MATKEY_COLOR_AMBIENT, 1.0f);
    aiColor3D unused;
    const bool offGrey = HasColour(m, AI_MATKEY_COLOR_DIFFUSE, 0.6f) &&
                         m.Get(AI_MATKEY_COLOR_SPECULAR, unused) != aiReturn_SUCCESS &&
                         m.Get(AI_MATKEY_COLOR_AMBIENT, unused) != aiReturn_SUCCESS;
    return plyWhite || offGrey;
}

// A stand-in as peers show one: never its specular 1 with exponent 0, which
// lights every face white whichever way it turns. A colour of its own that
// is no grey (an STL's COLOR= header) stays.
void MakeStandIn(const aiMaterial& m, Material& material) {
    aiColor3D c;
    POINT3D diffuse{kStandInGrey, kStandInGrey, kStandInGrey};
    if (m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS && !Grey(c))
        diffuse = {c.r, c.g, c.b};
    material.SetDiffuse(diffuse);
    material.SetAmbient(diffuse);
    material.SetSpecular({kStandInSpecular, kStandInSpecular, kStandInSpecular});
    material.SetShininess(kStandInShininess);
}

} // namespace

MaterialConverter::MaterialConverter(const aiScene& scene, const std::string& path,
                                     bool filesBeside, const ImportOptions& options,
                                     ImportedModel* model)
    : scene_(scene), directory_(FolderPrefixOf(path)), filesBeside_(filesBeside),
      linear_(LinearColours(path)), options_(options), policy_(PolicyFor(path, options)),
      model_(*model) {}

void MaterialConverter::Convert() {
    for (unsigned i = 0; i < scene_.mNumMaterials; ++i)
        model_.materials.push_back(MakeMaterial(*scene_.mMaterials[i]));
    if (model_.materials.empty()) {
        model_.materials.push_back(Material::Create());
        model_.reflection.push_back(-1.0f);
    }
}

Ref<Material> MaterialConverter::MakeMaterial(const aiMaterial& m) {
    Ref<Material> material = Material::Create();
    if (IsStandIn(m)) {
        MakeStandIn(m, *material);
        material->SetStandIn(true);
        model_.reflection.push_back(-1.0f);
        AddMaps(m, false, *material); // a PLY's stand-in may name a texture
        return material;
    }
    aiColor3D c;
    if (m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS) {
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

    AddMaps(m, physical, *material);
    return material;
}

void MaterialConverter::AddMaps(const aiMaterial& m, bool physical, Material& material) {
    // A tangent-space normal map comes first: it is the bump map when a
    // file gives both.
    AddNormalMap(m, material);
    for (const MapSource& source : kMapSources)
        if (material.MapPicture(source.kind) == nullptr)
            AddMap(m, source.type, source.kind, physical, material);
}

// The file's texture of `type`, with its coordinate channel; null when
// there is none or it cannot be read.
Ref<Picture> MaterialConverter::MapPictureOf(const aiMaterial& m, aiTextureType type,
                                             unsigned* channel) {
    aiString file;
    if (m.GetTextureCount(type) == 0 ||
        m.GetTexture(type, 0, &file, nullptr, channel) != aiReturn_SUCCESS)
        return {};
    *channel = std::min(*channel, unsigned(kMaxUvChannels - 1));
    return LoadPicture(CleanTextureName(file.C_Str()));
}

void MaterialConverter::AddMap(const aiMaterial& m, aiTextureType type, int kind, bool physical,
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

void MaterialConverter::AddNormalMap(const aiMaterial& m, Material& material) {
    unsigned channel = 0;
    Ref<Picture> picture = MapPictureOf(m, aiTextureType_NORMALS, &channel);
    if (picture)
        SetNormalMap(*picture, BumpAmount(m, aiTextureType_NORMALS), channel, material);
}

void MaterialConverter::SetNormalMap(Picture& picture, float amount, unsigned channel,
                                     Material& material) {
    const uint32_t flags = uint32_t(MAP3D::kReadyNormalMap) |
                           (options_.normalGreenDown ? uint32_t(MAP3D::kNormalGreenDown) : 0u);
    material.SetMap(kMapBump, &picture, amount, flags);
    material.SetChannel(kMapBump, uint16_t(channel));
}

Ref<Picture> MaterialConverter::LoadPicture(const std::string& file) {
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

Ref<Picture> MaterialConverter::LoadPictureFile(const std::string& file, std::string* error) {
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
void MaterialConverter::Warn(const std::string& warning) {
    if (std::find(model_.problems.begin(), model_.problems.end(), warning) == model_.problems.end())
        model_.problems.push_back(warning);
}

void MaterialConverter::UseUvSetsTheMeshHas(const MeshArrays& arrays) {
    std::vector<uint32_t> channels(model_.materials.size(), 0); // of the runs using each
    for (const MeshRun& run : arrays.runs)
        if (run.triangles != 0)
            channels[run.material < channels.size() ? run.material : 0] |= run.channels;
    for (std::size_t i = 0; i < model_.materials.size(); ++i) {
        Material& material = *model_.materials[i];
        for (int kind = 0; kind < kMapCount; ++kind) {
            const Picture* picture = material.MapPicture(kind);
            const unsigned channel = material.Record()->maps[kind].channel;
            if (picture == nullptr || channel == 0 || (channels[i] & (1u << channel)) != 0 ||
                (channels[i] & 1u) == 0)
                continue;
            Warn("texture " + ShownName(ToUtf8(picture->Name())) + ": UV set " +
                 std::to_string(channel) + " is not in the mesh; drawn with set 0");
            material.SetChannel(kind, 0);
        }
    }
}

void MaterialConverter::WarnIfAllTransparent(const MeshArrays& arrays) {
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

} // namespace host
