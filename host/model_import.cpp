/*
 * Reads a 3D model with assimp, from a path or from bytes in memory, and turns the scene into one
 * ImportedModel: materials, a single mesh, bounding sphere, lights, cameras and a list of
 * problems. ImportModel and ImportModelFromMemory read the scene, TakeScene judges whether it is
 * usable, and Importer::Run converts it. Materials are made first because meshes refer to them by
 * index; the node tree is then flattened into arrays in world coordinates, which MeshBuilder
 * takes. What stops the import comes back as false with an error text, while a missing texture or
 * material file goes into the problems and the import continues.
 */
#include "host/model_import.h"

#include <algorithm>
#include <assimp/DefaultIOSystem.h>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/ObjMaterial.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "host/face_orientation.h"
#include "host/file_kind.h"
#include "host/import_progress_handler.h"
#include "host/light.h"
#include "host/material_mapping.h"
#include "host/mesh_builder.h"
#include "host/normal_map_guess.h"
#include "host/path_policy.h"
#include "host/services.h"
#include "host/texture_lookup.h"
#include "host/vec_math.h"

namespace host {
namespace {

// The same policy rules both the files assimp opens and the textures Importer loads, so the two
// must get theirs from here.
PathPolicy PolicyFor(const std::string& model, const ImportOptions& options) {
    return options.confine ? PathPolicy::ConfinedToFolderOf(model) : PathPolicy();
}

// The file's texture types by the driver's map kind they become.
struct MapSource {
    aiTextureType type;
    int kind;
};
// Order matters: MakeMaterial skips a source whose kind already has a picture, so the first one
// that loads wins. A diffuse texture goes before a base colour, and an occlusion texture before a
// light map.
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

// The driver takes channels 0 .. 1 in a pass; the rest are not worth keeping.
constexpr int kMaxChannels = 4;
// Highest exponent the driver's lookup table takes; files give up to 1000.
constexpr float kMaxShininess = 128.0f;

// Keeps the trailing slash, so a file name can be appended directly: "a/b.obj" gives "a/", and
// "b.obj" gives an empty string.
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
    // A dot before the last slash belongs to a folder: "dir.v2/model" has no extension and comes
    // back whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// glTF gives its colour factors as linear values.
bool LinearColours(const std::string& name) {
    // Goes by the name's extension, in either case, so bytes read from memory need a name with one
    // to be taken as glTF.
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
        const int width = int(texture.mWidth), height = int(texture.mHeight);
        std::vector<Colour8> pixels(std::size_t(width) * std::size_t(height));
        // Copied member by member because aiTexel stores blue first.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const aiTexel& t = texture.pcData[i];
            pixels[i] = {t.r, t.g, t.b, t.a};
        }
        return Picture::FromPixels(width, height, 32, pixels);
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* gerror = nullptr;
    // The close runs only after a successful write, and it can fail as well, for instance on data
    // that ends too early. Either failure leaves gerror set for the text below.
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(texture.pcData),
                                texture.mWidth, &gerror) &&
        gdk_pixbuf_loader_close(loader, &gerror);
    Ref<Picture> picture;
    // The loader owns this pixbuf, so the picture has to be made before the loader is released. It
    // can be null without any gerror, hence the fallback text.
    GdkPixbuf* pixbuf = written ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr)
        picture = Picture::FromPixbuf(pixbuf, error);
    else
        *error = gerror != nullptr ? gerror->message : "unreadable picture data";
    if (gerror != nullptr)
        g_error_free(gerror);
    // gdk-pixbuf expects a loader to be closed before its last reference goes. After a failed
    // write the close above was skipped; its own error is not wanted, as the first one is already
    // reported.
    if (!written)
        gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return picture;
}

// Converts one scene, once. It gathers vertices and triangles in parallel arrays while walking the
// nodes and hands them to the builder at the end, because vertex colours and UV pools can be
// settled only when every mesh has been seen. The scene and the model are held by reference and
// must outlive it.
class Importer {
public:
    // Without `filesBeside` (a model read from memory) only embedded
    // textures are read; a texture file named in it is reported.
    Importer(const aiScene& scene, const std::string& path, bool filesBeside,
             const ImportOptions& options, ImportedModel* model)
        : scene_(scene), directory_(DirectoryOf(path)), filesBeside_(filesBeside),
          linear_(LinearColours(path)), options_(options), policy_(PolicyFor(path, options)),
          model_(*model) {}

    bool Run(std::string* error) {
        // Keeps model_.materials[i] the material of scene index i, which AddMesh relies on.
        for (unsigned i = 0; i < scene_.mNumMaterials; ++i)
            model_.materials.push_back(MakeMaterial(*scene_.mMaterials[i]));
        // From here on materials[0] exists: it is the builder's default and the fallback for a bad
        // material index. The reflection list gets an entry too, so that it stays as long as the
        // material list.
        if (model_.materials.empty()) {
            model_.materials.push_back(Material::Create());
            model_.reflection.push_back(-1.0f);
        }
        builder_.SetDefaultMaterial(model_.materials[0].get());
        AddNode(*scene_.mRootNode, aiMatrix4x4());
        // Also guards Bounds, which reads positions_[0]: a counted triangle or line has passed
        // Valid, so there is at least one vertex.
        if (model_.triangles == 0 && model_.lines == 0) {
            *error = "the model has no faces";
            return false;
        }
        FinishAttributes();
        model_.mesh = builder_.Build();
        if (!model_.mesh) {
            *error = "inconsistent mesh: " + builder_.Error();
            return false;
        }
        if (!Bounds(error))
            return false;
        for (unsigned i = 0; i < scene_.mNumLights; ++i)
            AddLight(*scene_.mLights[i]);
        // Needs the finished triangle list with its corners already put in order by Oriented.
        DecideSides();
        WarnIfAllTransparent();
        return true;
    }

private:
    // Turns a y-up model a quarter turn about x: the file's up (0, 1, 0) becomes (0, 0, 1). Being
    // a rotation and not a mirroring, it keeps the winding of triangles, and it serves directions
    // as well as positions.
    POINT3D ToWorld(const aiVector3D& v) const {
        if (options_.up == 'z')
            return {v.x, v.y, v.z};
        return {v.x, -v.z, v.y};
    }

    Ref<Material> MakeMaterial(const aiMaterial& m) {
        Ref<Material> material = Material::Create();
        aiColor3D c;
        // The diffuse colour doubles as ambient until the file gives an ambient colour of its own.
        if (m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS) {
            material->SetDiffuse({c.r, c.g, c.b});
            material->SetAmbient({c.r, c.g, c.b});
        }
        // A black ambient counts as not given, so the diffuse colour set above stays.
        if (m.Get(AI_MATKEY_COLOR_AMBIENT, c) == aiReturn_SUCCESS && (c.r + c.g + c.b) > 0.0f)
            material->SetAmbient({c.r, c.g, c.b});
        if (m.Get(AI_MATKEY_COLOR_SPECULAR, c) == aiReturn_SUCCESS)
            material->SetSpecular({c.r, c.g, c.b});
        if (m.Get(AI_MATKEY_COLOR_EMISSIVE, c) == aiReturn_SUCCESS)
            material->SetEmissive({c.r, c.g, c.b});
        float value = 0.0f;
        // Zero or less keeps the material's initial value; a file's 1000 becomes 128.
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
        // Runs after the plain properties, so what it sets replaces them, and before the maps,
        // because AddMap needs to know whether the material is physically based.
        const bool physical = ApplyPhysicallyBased(m, linear_, material.get(), &reflection);
        // Pushed for each material, -1 where no value was found, so that the list runs parallel to
        // the materials.
        model_.reflection.push_back(reflection);

        // A tangent-space normal map comes first: it is the bump map when a
        // file gives both.
        AddNormalMap(m, *material);
        // A texture that cannot be read leaves its kind without a picture, so a later source of
        // the same kind still gets its turn.
        for (const MapSource& source : kMapSources)
            if (material->MapPicture(source.kind) == nullptr)
                AddMap(m, source.type, source.kind, physical, *material);
        return material;
    }

    // The file's texture of `type`, with its coordinate channel; null when
    // there is none or it cannot be read.
    Ref<Picture> MapPictureOf(const aiMaterial& m, aiTextureType type, unsigned* channel) {
        // Only the first texture of the type is used. The callers start the channel at 0, which
        // stays when the file names none; a channel past the last one kept is lowered to it, so 5
        // becomes 3.
        aiString file;
        if (m.GetTextureCount(type) == 0 ||
            m.GetTexture(type, 0, &file, nullptr, channel) != aiReturn_SUCCESS)
            return {};
        *channel = std::min(*channel, unsigned(kMaxChannels - 1));
        return LoadPicture(CleanTextureName(file.C_Str()));
    }

    void AddMap(const aiMaterial& m, aiTextureType type, int kind, bool physical,
                Material& material) {
        unsigned channel = 0;
        Ref<Picture> picture = MapPictureOf(m, type, &channel);
        if (!picture)
            return;
        // A bump picture that holds normals takes the same route as a real normal map. With the
        // reading set to guess, the picture's own content decides, so it has to be loaded first.
        if (kind == kMapBump && ReadAsNormalMap(*picture, options_.bumpReading)) {
            SetNormalMap(*picture, BumpAmount(m, type), channel, material);
            return;
        }
        // The flag is set on the picture itself, which the cache shares: other maps and materials
        // using the same file see it too.
        if (kind == kMapDiffuse && (picture->Flags() & TPicture::kHasAlpha))
            picture->SetFlags(picture->Flags() | TPicture::kAlphaIsTransparency);
        // A physically based base colour is the factor times the texel.
        const uint32_t flags =
            kind == kMapDiffuse && physical ? uint32_t(MAP3D::kMultiplyColour) : 0u;
        // Stays 1 when the file gives no strength; maps of other kinds have full strength.
        float amount = 1.0f;
        if (kind == kMapOcclusion)
            m.Get(AI_MATKEY_GLTF_TEXTURE_STRENGTH(type, 0), amount);
        material.SetMap(kind, picture.get(), amount, flags);
        material.SetChannel(kind, uint16_t(channel));
    }

    void AddNormalMap(const aiMaterial& m, Material& material) {
        unsigned channel = 0;
        // A texture of this type is taken as a normal map without asking bumpReading, which is for
        // height textures.
        Ref<Picture> picture = MapPictureOf(m, aiTextureType_NORMALS, &channel);
        if (picture)
            SetNormalMap(*picture, BumpAmount(m, aiTextureType_NORMALS), channel, material);
    }

    // glTF's normal scale, an MTL's -bm; 1 as authored.
    static float BumpAmount(const aiMaterial& m, aiTextureType type) {
        float amount = 1.0f;
        // The glTF key is tried first and the MTL one only without it. When both are missing the
        // amount is left at 1.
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
        // Keyed by the cleaned name, so materials naming the same texture share one Picture.
        auto known = pictures_.find(file);
        if (known != pictures_.end())
            return known->second;
        std::string error;
        Ref<Picture> picture;
        // Embedded pictures come before files on disk, whether the model refers to them by "*0" or
        // by a file name.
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
        // A failure is stored as well, as null: a missing texture used by ten materials is
        // searched for once and reported once.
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
        // An empty answer means the file may be read, and `opened` is then the path to use. The
        // load below must take that path and not found.path, so that the file checked is the file
        // read.
        if (*error = policy_.WhyRefused(found.path, &opened); !error->empty())
            return {};
        // Not a problem, but the user should know that the picture came from somewhere other than
        // the model says.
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

    void DecideSides() {
        switch (options_.sides) {
        case ImportOptions::Sides::kBoth:
            model_.twoSided = true;
            break;
        case ImportOptions::Sides::kFront:
            model_.twoSided = false;
            break;
        case ImportOptions::Sides::kDecide:
            // Judged from the triangles as they will be drawn, in world coordinates and after
            // Oriented.
            model_.twoSided = NeedsBothSides(positions_, polygons_);
            break;
        }
    }

    // A file read with the wrong decimal separator, or written so, shows
    // nothing at all.
    void WarnIfAllTransparent() {
        // The list has one entry per triangle, so a material that no triangle uses does not count.
        // One visible material is enough to stay silent.
        for (const Material* material : polygonMaterials_)
            if (material->Record()->opacity > 0.0f)
                return;
        // A model of lines only has an empty list here and gets no warning.
        if (!polygonMaterials_.empty())
            Warn("every material is fully transparent (opacity 0): nothing shows");
    }

    void AddNode(const aiNode& node, const aiMatrix4x4& parent) {
        // assimp's matrices act on column vectors, so the node's own transformation applies first
        // and its parents' after it.
        const aiMatrix4x4 transform = parent * node.mTransformation;
        // A mesh named by several nodes is added once for each, every time with its own placement
        // and its own copy of the vertices.
        for (unsigned i = 0; i < node.mNumMeshes; ++i)
            if (node.mMeshes[i] < scene_.mNumMeshes)
                AddMesh(*scene_.mMeshes[node.mMeshes[i]], transform);
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            AddNode(*node.mChildren[i], transform);
    }

    void AddMesh(const aiMesh& mesh, const aiMatrix4x4& transform) {
        // Offset from the mesh's vertex numbers to those of the whole model: after 100 earlier
        // vertices, the mesh's vertex 3 is 103.
        const uint32_t base = uint32_t(positions_.size());
        // Normals need the inverse transpose to stay perpendicular under uneven scaling: doubling
        // x turns (1, 1, 0) into (0.5, 1, 0) before it is normalized. The 3x3 part also leaves out
        // the translation.
        const aiMatrix3x3 normalTransform = aiMatrix3x3(transform).Inverse().Transpose();
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            positions_.push_back(ToWorld(transform * mesh.mVertices[v]));
            // A mesh without normals, such as one of lines, gets a placeholder so that normals_
            // stays as long as positions_.
            const aiVector3D n = mesh.HasNormals() ? normalTransform * mesh.mNormals[v]
                                                   : aiVector3D(0.0f, 0.0f, 1.0f);
            normals_.push_back(Normalized(ToWorld(n)));
            if (mesh.HasVertexColors(0)) {
                const aiColor4D& c = mesh.mColors[0][v];
                colours_.push_back({c.r, c.g, c.b});
            } else {
                colours_.push_back({1, 1, 1});
                // One uncoloured vertex is enough to leave vertex colours out of the whole model;
                // see FinishAttributes.
                allColoured_ = false;
            }
        }
        for (int c = 0; c < kMaxChannels; ++c) {
            if (!mesh.HasTextureCoords(unsigned(c)))
                continue;
            Channel& channel = channels_[c];
            channel.used = true;
            // Earlier meshes without this channel get a base of 0. It is not read for them,
            // because their bit in hasTexCoords_ is clear.
            channel.meshBase.resize(meshCount_ + 1, 0);
            // Taken before this mesh's coordinates are appended, so it is the place of its vertex
            // 0 in the pool.
            channel.meshBase[meshCount_] = uint32_t(channel.coords.size());
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                channel.coords.push_back(
                    {mesh.mTextureCoords[c][v].x, mesh.mTextureCoords[c][v].y});
        }
        // A plain pointer is enough, since model_.materials holds the references and no longer
        // changes while the nodes are walked.
        Material* material = mesh.mMaterialIndex < model_.materials.size()
                                 ? model_.materials[mesh.mMaterialIndex].get()
                                 : model_.materials[0].get();
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // Must come before Oriented, which uses the indices unchecked.
            if (!Valid(face, mesh.mNumVertices))
                continue;
            if (face.mNumIndices == 3) {
                // The corners in the mesh's own numbering, after any swap. They are kept for the
                // UV lookup, so that each coordinate stays with its corner.
                const std::vector<uint32_t> local = Oriented(face, base);
                polygons_.push_back({base + local[0], base + local[1], base + local[2]});
                polygonMeshes_.push_back(meshCount_);
                polygonLocal_.push_back(local);
                polygonMaterials_.push_back(material);
                ++model_.triangles;
            } else if (face.mNumIndices == 2) {
                // The builder has no vertices yet. The indices are valid because FinishAttributes
                // later adds positions_ in this same order.
                builder_.AddLine({base + face.mIndices[0], base + face.mIndices[1]});
                ++model_.lines;
            }
        }
        // One bit per channel: a mesh with channels 0 and 2 gets 5.
        hasTexCoords_.push_back(0);
        for (int c = 0; c < kMaxChannels; ++c)
            if (mesh.HasTextureCoords(unsigned(c)))
                hasTexCoords_.back() |= 1u << c;
        // Raised last, as the code above uses it as this mesh's index. It counts placed meshes, so
        // a mesh used by two nodes counts twice.
        ++meshCount_;
    }

    // The triangle's corners in the order its stored normals say.
    std::vector<uint32_t> Oriented(const aiFace& face, uint32_t base) const {
        std::vector<uint32_t> corners(face.mIndices, face.mIndices + 3);
        // The sum of the corner normals stands for the side the face should show. A mirroring node
        // transform reverses the winding but not this side, so such triangles are put right here
        // too.
        const POINT3D normal = Add(Add(normals_[base + corners[0]], normals_[base + corners[1]]),
                                   normals_[base + corners[2]]);
        // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1).
        if (WoundAgainst(positions_[base + corners[0]], positions_[base + corners[1]],
                         positions_[base + corners[2]], normal))
            std::swap(corners[1], corners[2]);
        return corners;
    }

    static bool Valid(const aiFace& face, unsigned vertexCount) {
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            if (face.mIndices[i] >= vertexCount)
                return false;
        return true;
    }

    void FinishAttributes() {
        // Passed as a copy, because Bounds and DecideSides still need the positions afterwards.
        builder_.AddVertices(positions_);
        for (std::size_t p = 0; p < polygons_.size(); ++p) {
            const uint32_t polygon = builder_.AddPolygon(polygons_[p]);
            // Polygons in the default material are left alone, so a model with a single material
            // publishes no polygon material table.
            if (polygonMaterials_[p] != model_.materials[0].get())
                builder_.SetPolygonMaterial(polygon, polygonMaterials_[p]);
            // Without polylines of its own, the polygon outlines are the
            // model's lines.
            if (model_.lines == 0) {
                // The first corner is repeated to close the line: (4, 5, 6) gives (4, 5, 6, 4).
                std::vector<uint32_t> outline = polygons_[p];
                outline.push_back(polygons_[p][0]);
                builder_.SetLineMaterial(builder_.AddLine(outline), polygonMaterials_[p]);
            }
        }
        builder_.SetVertexNormals(normals_);
        if (allColoured_)
            builder_.SetVertexColours(colours_);
        for (int c = 0; c < kMaxChannels; ++c) {
            Channel& channel = channels_[c];
            if (!channel.used)
                continue;
            // Meshes placed after the last one with this channel have no base yet; this brings the
            // list to one entry per mesh.
            channel.meshBase.resize(meshCount_, 0);
            // A polygon whose mesh lacks the channel keeps an empty list, which the builder takes
            // as having no coordinates.
            std::vector<std::vector<uint32_t>> perPolygon(polygons_.size());
            for (std::size_t p = 0; p < polygons_.size(); ++p) {
                const uint32_t m = polygonMeshes_[p];
                if (!(hasTexCoords_[m] & (1u << c)))
                    continue;
                // With a base of 100 the local corners 0, 2, 1 become 100, 102, 101 in the pool.
                for (uint32_t local : polygonLocal_[p])
                    perPolygon[p].push_back(channel.meshBase[m] + local);
            }
            builder_.SetCornerUvs(c, channel.coords, perPolygon);
        }
    }

    // False for positions no camera can frame: not numbers, infinite, or so
    // far apart that the bounding sphere overflows.
    bool Bounds(std::string* error) {
        // Has to come before the minimum and maximum below, whose comparisons would pass over a
        // NaN without notice.
        for (const POINT3D& p : positions_)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                *error = "corrupt model (a vertex position is not a finite number)";
                return false;
            }
        POINT3D lo = positions_[0], hi = positions_[0];
        for (const POINT3D& p : positions_) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        // The centre is that of the bounding box, but the radius is the distance to the farthest
        // vertex, which can be less than half the box's diagonal. For six points at distance 1
        // along the axes it is 1 and not 1.73. Vertices that no face uses count too.
        model_.centre = Scale(Add(lo, hi), 0.5f);
        float radius = 0.0f;
        for (const POINT3D& p : positions_)
            radius = std::max(radius, Length(Sub(p, model_.centre)));
        if (!std::isfinite(radius)) {
            *error = "the model is too large to view (its size overflows)";
            return false;
        }
        // A model whose vertices share one point gets radius 1, so the radius is above 0 whenever
        // this returns true.
        model_.radius = radius > 0.0f ? radius : 1.0f;
        return true;
    }

    // assimp ties a light to the node of the same name. Going up from that node, each parent is
    // multiplied in on the left, which gives the same product as AddNode builds going down.
    // Without such a node the result is the identity.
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
        // The 3x3 part leaves out the translation, which must not move a direction.
        const POINT3D direction = Normalized(ToWorld(aiMatrix3x3(transform) * light.mDirection));
        // Files give intensities above 1 (watts, candela); keep the hue.
        POINT3D colour{light.mColorDiffuse.r, light.mColorDiffuse.g, light.mColorDiffuse.b};
        // Divides by the largest component: (200, 100, 0) becomes (1, 0.5, 0). Colours already
        // within 1 are left as they are.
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

    // One UV channel pooled over the whole model. meshBase[m] is where the coordinates of placed
    // mesh m start in coords, one for each of its vertices.
    struct Channel {
        bool used = false;
        std::vector<Uv> coords;
        std::vector<uint32_t> meshBase;
    };

    const aiScene& scene_;
    const std::string directory_;
    const bool filesBeside_;
    const bool linear_;
    const ImportOptions options_;
    const PathPolicy policy_;
    ImportedModel& model_;
    MeshBuilder builder_;
    // By cleaned texture name; null marks a texture that could not be loaded.
    std::map<std::string, Ref<Picture>> pictures_;
    // One entry per vertex in each, in world axes and in the order the nodes were walked.
    std::vector<POINT3D> positions_, normals_, colours_;
    bool allColoured_ = true;
    // One entry per triangle, as in polygonMeshes_ and polygonMaterials_. polygons_ holds indices
    // into positions_, polygonLocal_ the same corners in the mesh's own numbering.
    std::vector<std::vector<uint32_t>> polygons_, polygonLocal_;
    std::vector<uint32_t> polygonMeshes_;
    std::vector<Material*> polygonMaterials_;
    // One entry per placed mesh; bit c is set when it has coordinates in channel c.
    std::vector<uint32_t> hasTexCoords_;
    uint32_t meshCount_ = 0;
    Channel channels_[kMaxChannels];
};

bool CheckReadable(const std::string& path, std::string* error) {
    // The kind is checked before anything opens the path, since opening a pipe could wait for
    // ever.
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
    // A stat that fails is not reported here; the import then goes on and meets the problem
    // itself.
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
        // The model is recognised by the exact string given to ReadFile, so both must be built
        // from the same path. A refused file is reported to assimp as missing.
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
            // The reason is kept here because assimp learns only that the open failed.
            NoteUnopened(file, why);
            return nullptr;
        }
        NoteOverlongNames(opened);
        // Opens the path the policy gave back, not the name asked for, so that the check and the
        // open concern the same file.
        return DefaultIOSystem::Open(opened.c_str(), mode);
    }

private:
    // The importer leaves out a texture whose name it cannot hold, without
    // a word; the text names it.
    void NoteOverlongNames(const std::string& file) {
        // insert reports whether the name is new, so a file that assimp opens several times is
        // read here once.
        if (!scanned_.insert(file).second)
            return;
        struct stat info {};
        if (stat(file.c_str(), &info) != 0 || info.st_size > kScannedSize)
            return;
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them this line would
        // declare a function.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // MAXLEN is the capacity of assimp's aiString, so names beyond it cannot reach the
        // material.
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
        // rfind from position 0 is a prefix test. A file in the model's folder is shown without
        // the folder: "models/car.mtl" becomes "car.mtl".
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
    // Belongs to the caller and is written to during the read, so it must outlive the importer
    // that owns this object.
    std::vector<std::string>& problems_;
    std::set<std::string> scanned_;
};

// AddMesh counts on these steps: polygons arrive as triangles, each mesh holds one kind of
// primitive, and triangle meshes without normals get smooth ones. Normals given by the file are
// kept.
constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                                  aiProcess_ValidateDataStructure;

// Points and lines come out as meshes of their own; only lines are kept.
void SetUpImporter(Assimp::Importer& importer) {
    // Acts through the SortByPType step, so it has to be set before the file is read.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT);
}

// The records of what `importer` read from `name` (a path, or a name whose
// extension hints at the format of bytes in memory).
bool TakeScene(Assimp::Importer& importer, const aiScene* scene, const std::string& name,
               bool filesBeside, const ImportOptions& options, ImportedModel* model,
               std::string* error) {
    if (scene == nullptr || scene->mRootNode == nullptr) {
        const std::string reason = importer.GetErrorString();
        const std::size_t dot = name.find_last_of('.');
        // The dot is passed along with the extension, which assimp accepts. A name without an
        // extension counts as unknown.
        const bool knownExtension =
            dot != std::string::npos && importer.IsExtensionSupported(name.substr(dot));
        // The order decides the message: an unknown format comes first, then a file without faces,
        // and whatever remains is called corrupt, with assimp's own reason.
        if (reason.find("No suitable reader") != std::string::npos || !knownExtension)
            *error = "unknown model format";
        else if (reason.find("contains no faces") != std::string::npos ||
                 reason.find("too small") != std::string::npos)
            *error = "the model has no faces";
        else
            *error = "corrupt or truncated model (" + reason + ")";
        return false;
    }
    // assimp sets this flag when a file gives it no full scene, for instance only materials or an
    // animation.
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        *error = "incomplete model (the file holds no complete scene)";
        return false;
    }
    Importer run(*scene, name, filesBeside, options, model);
    if (!run.Run(error))
        return false;
    // Gets the same up axis as the mesh, so that cameras and geometry agree.
    model->cameras = ImportCameras(*scene, options.up);
    return true;
}

} // namespace

// The model is emptied first and may be partly filled when this returns false, so it is to be used
// only on true.
bool ImportModel(const std::string& path, const ImportOptions& options, ImportedModel* model,
                 std::string* error) {
    *model = ImportedModel{};
    if (!CheckReadable(path, error))
        return false;
    std::vector<std::string> unopened; // outlives the importer's file system
    Assimp::Importer importer;
    // The importer deletes its file system.
    importer.SetIOHandler(new RegularFilesOnly(path, PolicyFor(path, options), &unopened));
    SetUpImporter(importer);
    // The plain pointer stays valid as long as the importer lives, which lets the cancel state be
    // asked after the read.
    auto* progress = new ImportProgressHandler(options.progress); // the importer deletes it
    importer.SetProgressHandler(progress);
    const aiScene* scene = importer.ReadFile(path, kImportSteps);
    // Asked before the scene is looked at, so that a stopped load is reported as cancelled and not
    // as a corrupt file.
    if (progress->Cancelled()) {
        *error = "load cancelled";
        return false;
    }
    if (!TakeScene(importer, scene, path, true, options, model, error)) {
        // A file the model needs and could not have is the reason.
        if (!unopened.empty())
            *error = unopened.front();
        return false;
    }
    // Full progress is reported only after the conversion has succeeded too, not when assimp has
    // finished reading.
    if (options.progress)
        options.progress(1.0f);
    // Files that could not be opened are listed ahead of the texture problems found during the
    // conversion.
    model->problems.insert(model->problems.begin(), unopened.begin(), unopened.end());
    return true;
}

// Unlike ImportModel this installs neither a file system nor a progress handler, so
// options.progress is not called. Textures must be embedded; others are reported as problems.
bool ImportModelFromMemory(const void* bytes, std::size_t size, const std::string& name,
                           const ImportOptions& options, ImportedModel* model, std::string* error) {
    *model = ImportedModel{};
    if (bytes == nullptr || size == 0) {
        *error = "empty file";
        return false;
    }
    Assimp::Importer importer;
    SetUpImporter(importer);
    const std::size_t dot = name.find_last_of('.');
    // assimp takes the hint without its dot. With an empty hint it has to recognise the format
    // from the bytes.
    const std::string hint = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const aiScene* scene = importer.ReadFileFromMemory(bytes, size, kImportSteps, hint.c_str());
    return TakeScene(importer, scene, name, false, options, model, error);
}

// assimp gives the list as patterns separated by semicolons, in the form "*.obj;*.ply".
std::string ImportableExtensions() {
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);
    return list;
}

} // namespace host
