// Fixed-function material state: material colours, the diffuse texture and
// its wrapping and matrix, the map slots, and the saved blend state.
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterial.h"
#include "drvOpenGL/glTxt.h"
#include "plugin/module.h"

namespace {

// The highest exponent the fixed-function GL accepts; a larger one raises GL_INVALID_VALUE and
// leaves the old shininess in force.
constexpr float kMaxShininess = 128.0f;
constexpr int kIsPictureAssertLine = 1417;

POINT3D Black() { return POINT3D{0.0f, 0.0f, 0.0f}; }

} // namespace

// Loads colours, shininess and, for a textured material, the blend function, texture and texture
// matrix. The cache key is the pointer and alpha alone; InitGPU sets the pointer back to null, so
// a material edited between frames is loaded again. mRenderSpec must be set before the call, since
// IsPicture reads it.
void Q5GL::SelectMaterial(MATERIAL3D* material, float alpha, const RENDER_SPEC*,
                          bool useDiffuseColour) {
    CHKGL("Q5GL::SelectMaterial 000", 1550, q5gl::kFileGl);
    // One-entry cache of the GL material: skipped when nothing changed.
    if (material != mLastMaterial || alpha != mLastAlpha) {
        // A null material is remembered too but sends nothing to GL, so the next real one differs
        // from the key and is loaded in full.
        mLastMaterial = material;
        mLastAlpha = alpha;
        if (material != nullptr) {
            TPicture* diffuseMap = IsPicture(material, kMapDiffuse);
            POINT3D diffuse = material->diffuse;
            if (diffuseMap != nullptr && !useDiffuseColour)
                diffuse = POINT3D{1.0f, 1.0f, 1.0f}; // the texture gives the colour
            MyMaterial(GL_DIFFUSE, diffuse, alpha);
            MyMaterial(GL_AMBIENT, Black(), alpha);
            MyMaterial(GL_EMISSION, material->fixedEmission, alpha);
            MyMaterial(GL_SPECULAR,
                       (mStateFlags & kSpecularHighlights) ? material->fixedSpecular : Black(),
                       alpha);
            float shininess = material->shininess;
            if (!(shininess >= 0.0f)) // also a NaN
                shininess = 0.0f;
            if (shininess > kMaxShininess)
                shininess = kMaxShininess;
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
            CHKGL("TNVGL::SelectMaterial 005", 1592, q5gl::kFileGl);

            if (diffuseMap != nullptr) {
                // Blending itself is the pass set-up's to enable.
                const bool premultiplied = (diffuseMap->flags & TPicture::kPremultiplied) != 0;
                // A premultiplied texel already carries its alpha: white at alpha 0.5 is stored as
                // 0.5, and GL_SRC_ALPHA would darken it to 0.25.
                glBlendFunc(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                BindTexture(material, kMapDiffuse);
                // Reached only on a cache miss with a diffuse picture; on the other paths the
                // matrix mode stays as it was.
                glMatrixMode(GL_TEXTURE); // left selected for the caller
                LoadMapMatrix(material, kMapDiffuse);
                // Modulation multiplies the texel by the lit colour, which is why the diffuse
                // colour above turns white.
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            }
        }
    }
    CHKGL("Q5GL::SelectMaterial 010", 1618, q5gl::kFileGl);
}

void Q5GL::MyMaterial(GLenum name, const POINT3D& colour, float alpha) {
    // Only the diffuse colour is kept, as sent to GL: white for a textured material unless
    // useDiffuseColour is set.
    if (name == GL_DIFFUSE)
        mDiffuseColor = colour;
    const GLfloat value[4] = {colour.x, colour.y, colour.z, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, name, value);
}

TPicture* Q5GL::IsPicture(MATERIAL3D* material, int32_t kind) {
    if (mRenderSpec == nullptr)
        q5::api->ReportAssertion(q5gl::kFileGl, kIsPictureAssertLine, nullptr);
    // _MAP turns away negative kinds and the last test those past the array, so maps[kind] below
    // stays in range.
    if (!_MAP(kind) || mRenderSpec == nullptr || kind >= kMapCount)
        return nullptr;
    if (mRenderSpec->textureFlags & RENDER_SPEC::kTexturesOn)
        return material->maps[kind].picture;
    // With textures off only the reflection may stay, when the scene says so.
    const SceneSettings* settings = scene != nullptr ? scene->settings : nullptr;
    if (kind == kMapReflection && settings != nullptr &&
        (settings->flags & SceneSettings::kReflectionWithoutTextures))
        return material->maps[kMapReflection].picture;
    return nullptr;
}

// Five kinds share slot 0, while bump, opacity and reflection have one each; an unknown kind gives
// -1, so check before using the result as an index.
int32_t Q5GL::MAP(int32_t kind) {
    switch (kind) {
    case kMapDiffuse:
    case kMapSpecular:
    case kMapAmbient:
    case kMapEmission:
    case kMapOcclusion:
        return 0;
    case kMapBump:
        return 1;
    case kMapOpacity:
        return 2;
    case kMapReflection:
        return 3;
    default:
        return -1;
    }
}

// The range test must come first, as a shift by a negative or too large count is undefined. With
// the constructor's mask 0xFFFF, kinds 0 to 15 pass and 16 to 31 do not.
bool Q5GL::_MAP(int32_t kind) { return kind >= 0 && kind < 32 && (mMapMask >> kind) & 1u; }

void Q5GL::SetMapWrapping(MATERIAL3D* material, int32_t kind) {
    // The reflection map is bound as a cube map and keeps the clamping of its
    // load: 2D modes here would land on whatever 2D texture its unit holds.
    if (kind < 0 || kind >= kMapCount || MAP(kind) == kSlotCube)
        return;
    const bool borderClamp = (mExtFlags & kExtBorderClamp) != 0;
    // These calls change whichever 2D texture is bound at the moment, so the map's own texture
    // must be bound first.
    const GLint clamp = borderClamp ? GL_CLAMP_TO_BORDER : GL_CLAMP;
    const uint32_t flags = material->maps[kind].flags;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & MAP3D::kClampU) ? clamp : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & MAP3D::kClampV) ? clamp : GL_REPEAT);
    // One clamped axis is enough to need the border colour; with both repeating it is never
    // sampled.
    if (!(flags & (MAP3D::kClampU | MAP3D::kClampV)) || !borderClamp)
        return;

    // Outside the picture each map shows what it would add without a texture.
    GLfloat border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    auto setColour = [&border](const POINT3D& c) {
        border[0] = c.x;
        border[1] = c.y;
        border[2] = c.z;
    };
    switch (kind) {
    case kMapDiffuse: {
        setColour(material->diffuse);
        const SelectionRecord* selection = scene != nullptr ? scene->selection : nullptr;
        if (selection != nullptr && selection->material == material)
            border[3] = 0.0f;
        break;
    }
    case kMapBump:
        // Unpacked as 2c - 1, the colour (0.5, 0.5, 1) is the vector (0, 0, 1), which leaves the
        // surface normal unbent.
        border[0] = border[1] = 0.5f; // the flat normal
        border[2] = 1.0f;
        break;
    case kMapOpacity:
        border[0] = border[1] = border[2] = material->opacity;
        break;
    case kMapSpecular:
        setColour(material->fixedSpecular);
        break;
    case kMapAmbient:
        setColour(material->ambient);
        break;
    case kMapEmission:
        setColour(material->emissive);
        break;
    // Kinds without a case keep the opaque black set above.
    default:
        break;
    }
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

// s' = M00 s + M10 t + M20, t' = M01 s + M11 t + M21; column 2 is not used.
void Q5GL::LoadMapMatrix(MATERIAL3D* material, int32_t kind) {
    if (kind < 0 || kind >= kMapCount)
        return;
    // The matrix goes to whichever matrix mode is current, so the caller selects GL_TEXTURE first,
    // as SelectMaterial does.
    float m[3][3];
    std::memcpy(m, material->maps[kind].matrix, sizeof m);
    GLdouble matrix[16] = {};
    // GL stores columns one after another, so the offsets sit at 12 and 13. With M00 = 2, M10 = 0
    // and M20 = 0.5, s = 0.25 becomes 1.0.
    matrix[0] = m[0][0];
    matrix[1] = m[0][1];
    matrix[4] = m[1][0];
    matrix[5] = m[1][1];
    matrix[10] = 1.0;
    matrix[12] = m[2][0];
    matrix[13] = m[2][1];
    matrix[15] = 1.0;
    glLoadIdentity();
    glLoadMatrixd(matrix);
}

// The values live in the caller's record, not on a stack, so nested uses each need their own, and
// PopBlendContext must get one that was filled here.
void Q5GL::PushBlendContext(BLENDCONTEXT& context) {
    context.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC, &context.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &context.blendDst);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &context.depthMask);
    glGetIntegerv(GL_DEPTH_FUNC, &context.depthFunc);
}

void Q5GL::PopBlendContext(BLENDCONTEXT& context) {
    if (context.blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glDepthMask(GLboolean(context.depthMask & 0xFF));
    glDepthFunc(GLenum(context.depthFunc));
    // Restored even when blending is off, because SelectMaterial changes the blend function
    // without enabling blending.
    glBlendFunc(GLenum(context.blendSrc), GLenum(context.blendDst));
}

float BlendFactor(unsigned long colour) {
    const unsigned long a = (colour >> 24) & 0xFF;
    // The formula would give 0 here and the face would vanish. The step is abrupt: 254 still gives
    // 1/255, about 0.004, while 255 gives 0.5.
    if (a == 255)
        return 0.5f;
    return float(255 - a) / 255.0f;
}
