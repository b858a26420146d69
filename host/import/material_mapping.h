// Physically based materials (glTF's metallic-roughness and
// specular-glossiness) on the driver's material model: a diffuse colour, a
// specular colour with a Blinn-Phong exponent, an emission colour and a
// reflection amount. The formulas, all colours 0..1:
//
// - display(c) = 12.92 c for c <= 0.0031308, else 1.055 c^(1/2.4) - 0.055
//   (sRGB encoding); applied to factors the file gives as linear values.
//   Pictures are already display values and are left as they are.
// - shininess s = 128^(1 - roughness): 1 for rough, 128 (the driver's
//   largest) for smooth, so highlights narrow steadily as roughness falls.
// - specular strength k = (s + 8) / 8, the Blinn-Phong normalisation: a
//   narrow highlight is a bright one, a broad one is dim.
// - F0 = 0.04 (dielectrics) mixed towards the base colour by metallic, the
//   base colour taken as a linear value (c^2.2 where the file gives display
//   values); specular colour = min(F0 k, 1) per channel, left linear so that
//   a rough dielectric keeps its colour unwashed.
// - diffuse = display(base) (1 - 0.75 metallic): metals take their colour
//   from their highlights and surroundings; a quarter stays as diffuse in
//   place of the surroundings the driver does not integrate.
// - reflection amount = (0.04 + 0.96 metallic) (1 - roughness)^2, used
//   where an environment is given.
// - emission = display(emissive factor).
// - specular-glossiness: diffuse = display(diffuse factor), F0 = specular
//   factor, roughness = 1 - glossiness, no metallic term; reflection amount
//   = max(F0) (1 - roughness)^2.
// Inputs outside 0..1 are clamped first.
#pragma once

#include "geometry/point3d.h"

struct aiMaterial;

namespace host {

class Material;

struct MetallicRoughness {
    POINT3D baseColour{1, 1, 1};
    float metallic = 1.0f; // glTF's defaults
    float roughness = 1.0f;
    POINT3D emissive{0, 0, 0};
    bool linear = true; // the colour factors are linear values
};

struct SpecularGlossiness {
    POINT3D diffuse{1, 1, 1};
    POINT3D specular{1, 1, 1};
    float glossiness = 1.0f;
    POINT3D emissive{0, 0, 0};
    bool linear = true;
};

struct DriverMaterial {
    POINT3D diffuse{0, 0, 0};
    POINT3D specular{0, 0, 0};
    POINT3D emissive{0, 0, 0};
    float shininess = 1.0f;
    float reflection = 0.0f;
};

float LinearToDisplay(float c);
POINT3D LinearToDisplay(POINT3D c);
float ShininessFromRoughness(float roughness);
float SpecularStrength(float shininess);

DriverMaterial MapMetallicRoughness(const MetallicRoughness& m);
DriverMaterial MapSpecularGlossiness(const SpecularGlossiness& m);

// A file's physically based material (metallic and roughness factors, or a
// glossiness factor) put into `material`'s colours and exponent, with
// `reflection` the amount an environment reflects. `linear`: the file gives
// its colour factors as linear values (glTF does). False, with nothing
// changed, for a material of neither kind.
bool ApplyPhysicallyBased(const aiMaterial& file, bool linear, Material* material,
                          float* reflection);

} // namespace host
