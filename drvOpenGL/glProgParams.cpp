// The values of the programs' environment parameters: material colours,
// amounts and light data, computed right before each pass so that colour
// changes never need a new program.
#include <cmath>
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "plugin/host_list.h"

namespace {

// Stands in for the slope of the spot fade when there is no soft edge. The spot vertex program
// clamps (cosine - outer cosine) * slope to 0..1, so a factor this large turns the fade into a
// step at the outer cone.
constexpr float kHardConeEdge = 1.0e10f;

void Store(GLfloat value[4], const POINT3D& c, float w) {
    value[0] = c.x;
    value[1] = c.y;
    value[2] = c.z;
    value[3] = w;
}

void StoreAll(GLfloat value[4], float v) { value[0] = value[1] = value[2] = value[3] = v; }

POINT3D Times(const POINT3D& a, const POINT3D& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
POINT3D Times(const POINT3D& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
POINT3D Plus(const POINT3D& a, const POINT3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

float Amount(const MATERIAL3D* m, int kind) { return m->maps[kind].amount; }
// The amount as a blend weight: at most 1.
float Clamped(const MATERIAL3D* m, int kind) {
    // Only the upper end is bounded, so 1.5 becomes 1 and the callers' 1 - weight cannot go
    // negative.
    const float a = Amount(m, kind);
    return a < 1.0f ? a : 1.0f;
}

bool MultipliesColour(const MATERIAL3D* m, int kind) {
    return (m->maps[kind].flags & MAP3D::kMultiplyColour) != 0;
}

// The host's colour for map `kind` from `first`. The second colour is the
// host's to read; it gets zeros, never what an earlier step left.
POINT3D HostMix(MATERIAL3D* m, int kind, POINT3D first) {
    POINT3D second{0.0f, 0.0f, 0.0f};
    POINT3D result{0.0f, 0.0f, 0.0f};
    // The host gets the address of the by-value copy, so whatever it writes there never reaches
    // the material.
    m->ColourMix(kind, &first, &second, &result);
    return result;
}

} // namespace

// Gives null without a light list or for an index outside it, including the -1 that the reflection
// pass stores. Callers must then supply their own defaults.
const LIGHT3D* Q5GL::PassLight(const MTLPASS& pass) {
    if (mLightList == nullptr || pass.light < 0 || uint32_t(pass.light) >= mLightList->Count())
        return nullptr;
    return static_cast<const LIGHT3D*>(mLightList->Item(uint32_t(pass.light)));
}

// Sums the part of a pass that no texel scales: base colour, ambient and emission. A map's own
// share comes through FP_AMBIENT_MAP or FP_EMISSION_MAP, so here a blending map leaves only the
// remainder: amount 0.25 keeps 0.75 of the colour. A colour-multiplying map leaves nothing,
// because its colour is already in the mixed factor.
POINT3D Q5GL::AmbientEmissiveTerm(MATERIAL3D* m) {
    const POINT3D black{0.0f, 0.0f, 0.0f};
    const POINT3D base = scene != nullptr ? scene->baseColour : black;
    const POINT3D sceneAmbient = scene != nullptr ? scene->ambientLight : black;
    POINT3D s = base;
    const POINT3D ambient = Times(m->ambient, sceneAmbient);
    if (IsPicture(m, kMapAmbient) == nullptr)
        s = Plus(s, ambient);
    else if (!MultipliesColour(m, kMapAmbient))
        s = Plus(s, Times(ambient, 1.0f - Clamped(m, kMapAmbient)));
    if (IsPicture(m, kMapEmission) == nullptr)
        s = Plus(s, m->emissive);
    else if (!MultipliesColour(m, kMapEmission))
        s = Plus(s, Times(m->emissive, 1.0f - Clamped(m, kMapEmission)));
    return s;
}

// Fills all four components whatever the code. Blending codes carry the flat colour's share in xyz
// and the map's weight in w, so one parameter serves both terms.
void Q5GL::FPParamValue(FPPARAM code, MATERIAL3D* m, const MTLPASS& pass, GLfloat value[4]) {
    const POINT3D black{0.0f, 0.0f, 0.0f};
    // Without highlights the programs add no specular term, as the fixed
    // passes add none.
    if ((code == FP_SPECULAR_MAP || code == FP_SPECULAR) && !(mStateFlags & kSpecularHighlights)) {
        StoreAll(value, 0.0f);
        return;
    }
    switch (code) {
    case FP_LIGHT_COLOR: {
        const LIGHT3D* light = PassLight(pass);
        Store(value, light != nullptr ? q5::LoadField<POINT3D>(&light->colour) : black, 1.0f);
        break;
    }
    case FP_AMBIENT_EMISSIVE:
        Store(value, AmbientEmissiveTerm(m), 1.0f);
        break;
    case FP_AMBIENT_MAP: {
        const POINT3D sceneAmbient = scene != nullptr ? scene->ambientLight : black;
        // Without a scene the factor is black and the ambient map adds nothing.
        Store(value, Times(HostMix(m, kMapAmbient, m->ambient), sceneAmbient), 1.0f);
        break;
    }
    case FP_EMISSION_MAP:
        Store(value, HostMix(m, kMapEmission, m->emissive), 1.0f);
        break;
    case FP_SPECULAR_MAP: {
        const float a = Clamped(m, kMapSpecular);
        // The program adds H * texel * w and H * xyz, so the level must scale both parts. With
        // weight 0.25 and level 2, xyz is 1.5 times the specular colour and w is 0.5.
        Store(value, Times(Times(m->specular, 1.0f - a), m->specularLevel), a * m->specularLevel);
        break;
    }
    case FP_DIFFUSE:
        Store(value, m->diffuse, 1.0f);
        break;
    case FP_SPECULAR:
        Store(value, m->fixedSpecular, 1.0f);
        break;
    case FP_DIFFUSE_BLEND: {
        const float a = Clamped(m, kMapDiffuse);
        Store(value, Times(m->diffuse, 1.0f - a), a);
        break;
    }
    case FP_DIFFUSE_MIX:
        Store(value, HostMix(m, kMapDiffuse, m->diffuse), 1.0f);
        break;
    case FP_OPACITY: {
        const float alphaFactor = mRenderSpec != nullptr ? mRenderSpec->alphaFactor : 1.0f;
        // A missing render spec counts as factor 1, leaving the material's own opacity.
        StoreAll(value, m->opacity * alphaFactor);
        break;
    }
    case FP_OCCLUSION: {
        const float rest = 1.0f - Clamped(m, kMapOcclusion);
        // The amount in w is not clamped: 1.5 gives xyz 0 and w 1.5.
        Store(value, {rest, rest, rest}, Amount(m, kMapOcclusion));
        break;
    }
    case FP_REFLECTION:
        StoreAll(value, Amount(m, kMapReflection));
        break;
    default:
        StoreAll(value, 0.0f);
        break;
    }
}

void Q5GL::VPParamValue(VPPARAM code, const MTLPASS& pass, GLfloat value[4]) {
    const LIGHT3D* light = PassLight(pass);
    const POINT3D black{0.0f, 0.0f, 0.0f};
    MATRIX3D toObject;
    std::memcpy(static_cast<void*>(&toObject), &objectMatrix, sizeof toObject);
    // The vertex programs subtract the untransformed vertex position from the light's, so light
    // data must be in object space. Inverting a copy leaves objectMatrix as it was.
    toObject.Invert();
    switch (code) {
    case VP_LIGHT_POS: {
        const POINT3D position =
            light != nullptr ? q5::LoadField<POINT3D>(&light->position) : black;
        Store(value, toObject.PointTransform(position), 0.0f);
        break;
    }
    case VP_LIGHT_DIR: {
        const POINT3D direction =
            light != nullptr ? q5::LoadField<POINT3D>(&light->programDirection) : black;
        POINT3D local = toObject.VectorTransform(direction);
        // A scaled object changes the vector's length, and the directional program uses it as L
        // without normalizing.
        local.Normalize();
        Store(value, local, 0.0f);
        break;
    }
    case VP_SPOT: {
        const float inner = light != nullptr ? q5::LoadField<float>(&light->innerCone) : 0.0f;
        const float outer = light != nullptr ? q5::LoadField<float>(&light->outerCone) : 0.0f;
        // The cone fields are full angles in radians, hence the halving. Cones of 60 and 90
        // degrees give x = 0.866, y = 0.707 and z = 1 / 0.159, about 6.29.
        const auto x = float(std::cos(double(inner * 0.5f)));
        const auto y = float(std::cos(double(outer * 0.5f)));
        // An inner cone as wide as the outer, or wider, has no soft edge; a
        // negative factor would turn the spot inside out.
        const float z = x - y > 0.0f ? 1.0f / (x - y) : kHardConeEdge;
        Store(value, {x, y, z}, 1.0f);
        break;
    }
    case VP_CAMERA_POS: {
        q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
        // Stays in world space, unlike the light data: the reflection program subtracts a
        // world-space vertex position from it.
        Store(value, camera != nullptr ? camera->Position() : black, 0.0f);
        break;
    }
    default:
        StoreAll(value, 0.0f);
        break;
    }
}

// Fills four consecutive parameters from `first`, one matrix column each, so that a DP4 with the
// position yields one transformed coordinate. Returns 1 even when the entry point is missing and
// nothing is loaded.
int32_t Q5GL::LoadProgEnvMatrix(const MATRIX3D& matrix, int first) {
    if (glProgramEnvParameter4fvARB == nullptr)
        return 1;
    MATRIX3D m;
    std::memcpy(static_cast<void*>(&m), &matrix, sizeof m);
    for (int j = 0; j < 4; ++j) {
        // Row 3 lands in w, where DP4 adds it as the translation and DP3 on normals ignores it.
        const GLfloat column[4] = {float(m.m[0][j]), float(m.m[1][j]), float(m.m[2][j]),
                                   float(m.m[3][j])};
        glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(first + j), column);
    }
    return 1;
}
