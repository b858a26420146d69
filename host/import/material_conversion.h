// The file's materials as host materials: colours, exponent, opacity and
// sides, physically based factors (material_mapping.h), and their maps with
// the pictures they name (texture_lookup.h) or the file embeds. See
// model_import.h for the map kinds each texture type becomes.
#pragma once

#include <assimp/material.h>
#include <map>
#include <string>

#include "host/import/import_mesh.h"
#include "host/import/model_import.h"
#include "host/import/path_policy.h"
#include "host/material.h"
#include "host/picture.h"
#include "host/ref.h"

struct aiScene;

namespace host {

class MaterialConverter {
public:
    // Without `filesBeside` (a model read from memory) only embedded
    // textures are read; a texture file named in it is reported.
    MaterialConverter(const aiScene& scene, const std::string& path, bool filesBeside,
                      const ImportOptions& options, ImportedModel* model);

    // The model's materials (one at least) and their reflection amounts;
    // pictures that cannot be used are the model's problems, pictures found
    // under another name its notes.
    void Convert();

    // After the mesh is made: a file read with the wrong decimal separator,
    // or written so, shows nothing at all.
    void WarnIfAllTransparent(const MeshArrays& arrays);
    // After the mesh is made: a map on a UV set that the meshes of its
    // material lack is warned of, naming the texture and the set, and
    // drawn with set 0 where they have that.
    void UseUvSetsTheMeshHas(const MeshArrays& arrays);

private:
    Ref<Material> MakeMaterial(const aiMaterial& m);
    void AddMaps(const aiMaterial& m, bool physical, Material& material);
    Ref<Picture> MapPictureOf(const aiMaterial& m, aiTextureType type, unsigned* channel);
    void AddMap(const aiMaterial& m, aiTextureType type, int kind, bool physical,
                Material& material);
    void AddNormalMap(const aiMaterial& m, Material& material);
    void SetNormalMap(Picture& picture, float amount, unsigned channel, Material& material);
    Ref<Picture> LoadPicture(const std::string& file);
    Ref<Picture> LoadPictureFile(const std::string& file, std::string* error);
    void Warn(const std::string& warning);

    const aiScene& scene_;
    const std::string directory_;
    const bool filesBeside_;
    const bool linear_;
    const ImportOptions options_;
    const PathPolicy policy_;
    ImportedModel& model_;
    std::map<std::string, Ref<Picture>> pictures_;
};

} // namespace host
