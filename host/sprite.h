// The reference host's sprites: a quadrilateral showing the picture of its
// material's diffuse map.
#pragma once

#include <array>

#include "host/material.h"
#include "host/mesh.h"
#include "host/ref.h"
#include "plugin/records/sprite.h"

namespace host {

class Sprite {
public:
    // Corners in drawing order, each with its (u, v); the sprite holds a
    // reference on the material.
    Sprite(Material* material, const std::array<POINT3D, 4>& corners,
           const std::array<Uv, 4>& uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    TSPRITE* Record() { return &record_; }

private:
    TSPRITE record_;
    Ref<Material> material_;
};

} // namespace host
