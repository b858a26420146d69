/*
 * Builds the material records that the driver reads directly and answers its calls through a
 * function table. The record is the object's first member, so a record pointer converts straight
 * back to the Material. The setters write plain record fields and return the object for chaining;
 * picture references and the reference count are kept outside the record. The live count goes up
 * in the constructor and down in the destructor.
 */
#include "host/material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/slot_table.h"

namespace host {
namespace {
struct MaterialTag {
    static constexpr const char kName[] = "material";
};

Material* Self(const void* record) { return Material::From(record); }

// Drops every remaining reference, whoever holds it. The Release that reaches zero deletes the
// object and returns 0, which ends the loop before the object is touched again.
void DestroyThunk(const void* self) {
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
void ColourMixThunk(const void* self, int32_t kind, POINT3D* a, POINT3D* b, POINT3D* result) {
    // Without a colour or a place for the result nothing is written; a missing second colour is
    // passed as black.
    if (a != nullptr && result != nullptr)
        *result = Self(self)->ColourMix(kind, *a, b != nullptr ? *b : POINT3D{0, 0, 0});
}

using MaterialTable = SlotTable<MaterialTag, 48>;

const MaterialTable& Table() {
    static const MaterialTable table = [] {
        MaterialTable t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(2, &ReleaseThunk)
            .Set(MATERIAL3D::kColourMix, &ColourMixThunk);
        return t;
    }();
    return table;
}

int gLiveMaterials = 0;

// A map that is merely zeroed would send every texture coordinate to one point, so scale, amount
// and the matrix diagonal are set to one.
void ResetMap(MAP3D& map) {
    map = MAP3D{};
    map.uscale = map.vscale = 1.0f;
    map.amount = 1.0f;
    map.matrix[0][0] = map.matrix[1][1] = map.matrix[2][2] = 1.0f;
}
} // namespace

Material::Material() : record_{} {
    record_.vtable = Table().Table();
    for (MAP3D& map : record_.maps)
        ResetMap(map);
    ++gLiveMaterials;
}

Material::~Material() {
    // The driver's cache must be gone (the driver is told before a material
    // or its scene goes); it is the driver's to free, not ours.
    if (record_.driverCache != nullptr)
        std::fprintf(stderr, "reference host: material destroyed with its driver cache\n");
    --gLiveMaterials;
}

int Material::LiveCount() { return gLiveMaterials; }

int32_t Material::Release() {
    if (--refs_ == 0) {
        delete this;
        return 0;
    }
    return refs_;
}

Ref<Material> Material::Create(POINT3D diffuse) {
    Ref<Material> m = Ref<Material>::Adopt(new Material());
    m->SetAmbient(diffuse).SetDiffuse(diffuse).SetSpecular({0, 0, 0}).SetEmissive({0, 0, 0});
    m->SetShininess(32.0f).SetSpecularLevel(1.0f).SetOpacity(1.0f);
    return m;
}

Material& Material::SetAmbient(POINT3D c) {
    record_.ambient = c;
    return *this;
}

Material& Material::SetDiffuse(POINT3D c) {
    record_.diffuse = c;
    return *this;
}

Material& Material::SetSpecular(POINT3D c) {
    // Two record fields carry the specular colour; a later change to one of them alone is undone
    // by the next call here.
    record_.specular = c;
    record_.fixedSpecular = c;
    return *this;
}

Material& Material::SetEmissive(POINT3D c) {
    record_.emissive = c;
    record_.fixedEmission = c;
    return *this;
}

Material& Material::SetShininess(float s) {
    record_.shininess = s;
    return *this;
}

Material& Material::SetSpecularLevel(float level) {
    record_.specularLevel = level;
    return *this;
}

Material& Material::SetOpacity(float opacity) {
    record_.opacity = opacity;
    return *this;
}

Material& Material::SetTwoSided(bool twoSided) {
    if (twoSided)
        record_.materialFlags |= MATERIAL3D::kTwoSided;
    else
        record_.materialFlags &= ~uint32_t(MATERIAL3D::kTwoSided);
    return *this;
}

Material& Material::SetWireframe(bool wireframe) {
    if (wireframe)
        record_.renderFlags |= MATERIAL3D::kWireframe;
    else
        record_.renderFlags &= ~uint32_t(MATERIAL3D::kWireframe);
    return *this;
}

Material& Material::SetMap(int kind, Picture* picture, float amount, uint32_t flags) {
    // pictures_ holds the reference while the record has only a bare pointer, so both must change
    // together or the driver could be left with a picture that is gone. The array is indexed
    // without a check: kind must be within 0..kMapCount - 1.
    pictures_[kind] = Ref<Picture>::Share(picture);
    MAP3D& map = record_.maps[kind];
    map.picture = picture != nullptr ? picture->Record() : nullptr;
    map.amount = amount;
    map.flags = flags;
    if (picture != nullptr)
        record_.mapsInUse |= 1u << kind;
    else
        record_.mapsInUse &= ~(1u << kind);
    return *this;
}

Material& Material::SetPlacement(int kind, const Placement& p) {
    MAP3D& map = record_.maps[kind];
    map.uscale = p.uscale;
    map.vscale = p.vscale;
    map.uoffset = p.uoffset;
    map.voffset = p.voffset;
    map.angle = p.angle;
    // Scale, then rotate, for row vectors: S x R.
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    // With uscale 2, vscale 1, a quarter turn and uoffset 0.5, the point (1, 0) is scaled to (2,
    // 0), turned to (0, 2) and moved to (0.5, 2). The offset sits in the last row, so it is
    // neither scaled nor turned.
    map.matrix[0][0] = p.uscale * c;
    map.matrix[0][1] = p.uscale * s;
    map.matrix[0][2] = 0.0f;
    map.matrix[1][0] = -p.vscale * s;
    map.matrix[1][1] = p.vscale * c;
    map.matrix[1][2] = 0.0f;
    map.matrix[2][0] = p.uoffset;
    map.matrix[2][1] = p.voffset;
    map.matrix[2][2] = 1.0f;
    return *this;
}

Material& Material::SetChannel(int kind, uint16_t channel) {
    record_.maps[kind].channel = channel;
    return *this;
}

POINT3D Material::ColourMix(int32_t kind, const POINT3D& a, const POINT3D&) const {
    if (kind < 0 || kind >= kMapCount)
        return a;
    const MAP3D& map = record_.maps[kind];
    // An amount of 0.5 turns the colour (0.8, 0.4, 0.2) into (0.4, 0.2, 0.1) when multiplying and
    // gives (0.5, 0.5, 0.5) otherwise. An amount of 3 acts as 1.
    const float strength = std::min(map.amount, 1.0f);
    if (map.flags & MAP3D::kMultiplyColour)
        return {a.x * strength, a.y * strength, a.z * strength};
    return {strength, strength, strength};
}

} // namespace host
