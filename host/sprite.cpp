/*
 * Fills a sprite record from a material, four corners and their texture coordinates, holding a
 * reference on the material because the record itself stores only a raw pointer.
 */
#include "host/sprite.h"

namespace host {

Sprite::Sprite(Material* material, const std::array<POINT3D, 4>& corners,
               const std::array<Uv, 4>& uvs)
    : record_{}, material_(Ref<Material>::Share(material)) {
    record_.material = material != nullptr ? material->Record() : nullptr;
    for (int i = 0; i < 4; ++i) {
        record_.corners[i] = corners[std::size_t(i)];
        record_.texCoords[i][0] = uvs[std::size_t(i)].u;
        record_.texCoords[i][1] = uvs[std::size_t(i)].v;
    }
}

} // namespace host
