/*
 * Turns an assimp material's metallic-roughness or specular-glossiness factors into the driver's
 * colours, exponent and reflection amount. ApplyPhysicallyBased reads the factors into one of two
 * input structs, the matching Map function computes a DriverMaterial from it, and Apply writes
 * that over the material. Both Map functions clamp their inputs and take their highlight from
 * SpecularPart. The caller sets the file's plain colours first, since Apply has to replace them.
 */
#include "host/import/material_mapping.h"

#include <algorithm>
#include <assimp/material.h>
#include <cmath>

#include "host/material.h"

namespace host {
namespace {

constexpr float kDielectricF0 = 0.04f;
constexpr float kMaxShininess = 128.0f; // the driver's largest exponent
constexpr float kMetalDiffuseLoss = 0.75f;

// The finiteness test is needed because std::clamp hands a NaN back unchanged; NaN and both
// infinities end up as 0.
float Unit(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f); }
POINT3D Unit(POINT3D c) { return {Unit(c.x), Unit(c.y), Unit(c.z)}; }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
POINT3D Scaled(POINT3D c, float s) { return {c.x * s, c.y * s, c.z * s}; }
POINT3D Display(POINT3D c, bool linear) { return linear ? LinearToDisplay(c) : c; }

// F0 and roughness share the rest of the mapping.
DriverMaterial SpecularPart(POINT3D f0, float roughness) {
    DriverMaterial out;
    out.shininess = ShininessFromRoughness(roughness);
    // k runs from 1.125 at exponent 1 to 17 at 128, hence the clamp on the product: on a smooth
    // surface an F0 of 0.04 gives 0.68, while one of 0.5 is held at 1.
    const float k = SpecularStrength(out.shininess);
    out.specular = Unit(Scaled(f0, k));
    return out;
}

float ReflectionAmount(float f0, float roughness) {
    const float smooth = 1.0f - roughness;
    return f0 * smooth * smooth;
}

// `key`, `type` and `index` are what one AI_MATKEY macro expands to. Alpha is read and dropped.
POINT3D Colour(const aiMaterial& file, const char* key, unsigned type, unsigned index,
               POINT3D fallback) {
    aiColor4D c;
    if (file.Get(key, type, index, c) != aiReturn_SUCCESS)
        return fallback;
    return {c.r, c.g, c.b};
}

float Factor(const aiMaterial& file, const char* key, unsigned type, unsigned index,
             float fallback) {
    float value = fallback;
    return file.Get(key, type, index, value) == aiReturn_SUCCESS ? value : fallback;
}

void Apply(const DriverMaterial& mapped, Material* material) {
    material->SetDiffuse(mapped.diffuse).SetAmbient(mapped.diffuse);
    // The strength is already multiplied into the specular colour, so the level becomes 1,
    // replacing one the caller took from the file.
    material->SetSpecular(mapped.specular).SetSpecularLevel(1.0f);
    material->SetEmissive(mapped.emissive).SetShininess(mapped.shininess);
}

} // namespace

float LinearToDisplay(float c) {
    c = Unit(c);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

POINT3D LinearToDisplay(POINT3D c) {
    return {LinearToDisplay(c.x), LinearToDisplay(c.y), LinearToDisplay(c.z)};
}

float ShininessFromRoughness(float roughness) {
    // Roughness 0.5 gives 128^0.5, about 11.3.
    return std::pow(kMaxShininess, 1.0f - Unit(roughness));
}

float SpecularStrength(float shininess) { return (shininess + 8.0f) / 8.0f; }

// With a linear base of 0.5, metallic 0.5 and roughness 0.5, F0 is 0.27 and the strength about
// 2.41, so specular is about 0.65; diffuse is 0.735 * 0.625, about 0.46, and reflection 0.52 *
// 0.25 = 0.13.
DriverMaterial MapMetallicRoughness(const MetallicRoughness& m) {
    const POINT3D base = Unit(m.baseColour);
    const float metallic = Unit(m.metallic), roughness = Unit(m.roughness);
    // F0 is a linear reflectance: the base colour as a linear value.
    const POINT3D linearBase =
        m.linear ? base
                 : POINT3D{std::pow(base.x, 2.2f), std::pow(base.y, 2.2f), std::pow(base.z, 2.2f)};
    const POINT3D f0{Mix(kDielectricF0, linearBase.x, metallic),
                     Mix(kDielectricF0, linearBase.y, metallic),
                     Mix(kDielectricF0, linearBase.z, metallic)};
    DriverMaterial out = SpecularPart(f0, roughness);
    out.diffuse = Scaled(Display(base, m.linear), 1.0f - kMetalDiffuseLoss * metallic);
    out.emissive = Display(Unit(m.emissive), m.linear);
    // The mix goes towards 1, not the base colour: the reflection is a single number, so a metal's
    // tint has no part in it.
    out.reflection = ReflectionAmount(Mix(kDielectricF0, 1.0f, metallic), roughness);
    return out;
}

DriverMaterial MapSpecularGlossiness(const SpecularGlossiness& m) {
    const POINT3D f0 = Unit(m.specular);
    const float roughness = 1.0f - Unit(m.glossiness);
    DriverMaterial out = SpecularPart(f0, roughness);
    out.diffuse = Display(Unit(m.diffuse), m.linear);
    out.emissive = Display(Unit(m.emissive), m.linear);
    out.reflection = ReflectionAmount(std::max({f0.x, f0.y, f0.z}), roughness);
    return out;
}

bool ApplyPhysicallyBased(const aiMaterial& file, bool linear, Material* material,
                          float* reflection) {
    float probe = 0.0f;
    // Presence alone counts here; the probed value is not used. A material with both factors is
    // taken as specular-glossiness.
    const bool glossy = file.Get(AI_MATKEY_GLOSSINESS_FACTOR, probe) == aiReturn_SUCCESS;
    const bool metallic = file.Get(AI_MATKEY_METALLIC_FACTOR, probe) == aiReturn_SUCCESS;
    if (!glossy && !metallic)
        return false;
    const POINT3D emissive = Colour(file, AI_MATKEY_COLOR_EMISSIVE, {0, 0, 0});
    DriverMaterial mapped;
    if (glossy) {
        SpecularGlossiness m;
        m.diffuse = Colour(file, AI_MATKEY_COLOR_DIFFUSE, m.diffuse);
        m.specular = Colour(file, AI_MATKEY_COLOR_SPECULAR, m.specular);
        m.glossiness = Factor(file, AI_MATKEY_GLOSSINESS_FACTOR, m.glossiness);
        m.emissive = emissive;
        m.linear = linear;
        mapped = MapSpecularGlossiness(m);
    } else {
        MetallicRoughness m;
        // The base colour factor wins, then the diffuse colour, then the struct's white default.
        m.baseColour =
            Colour(file, AI_MATKEY_BASE_COLOR, Colour(file, AI_MATKEY_COLOR_DIFFUSE, m.baseColour));
        m.metallic = Factor(file, AI_MATKEY_METALLIC_FACTOR, m.metallic);
        m.roughness = Factor(file, AI_MATKEY_ROUGHNESS_FACTOR, m.roughness);
        m.emissive = emissive;
        m.linear = linear;
        mapped = MapMetallicRoughness(m);
    }
    Apply(mapped, material);
    *reflection = mapped.reflection;
    return true;
}

} // namespace host
