// Pass set-up and tear-down: the GL state one pass of a face range is drawn
// with, and taking it back so that the next pass starts from the default
// state. What each kind of pass ends up with:
//   1 lit, SelectMaterial, no texture
//   3 lit, SelectMaterial, diffuse texture on unit 0 (GL_MODULATE)
//   4 unlit; added (GL_SRC_ALPHA, GL_ONE), depth equal, no depth writes;
//     the pass sets up its own cube map
//   5 unlit, vertex and fragment program, objectMatrix in env 90..93
//   6 unlit (the programs light), light colour as GL diffuse, phong table on
//     the unit after the maps
//   7 lit with separate specular, program-pass material, fragment program,
//     each coordinate set with its own texture matrix
// Passes after the first are added; a transparent first pass is blended.
#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"

namespace {

using q5gl::kFileRenderSolid;

bool HasCornerColours(const TOBJ3D* obj) {
    return obj->colourIndices != nullptr && obj->colours != nullptr;
}

bool TexturesOn(const RENDER_SPEC* rs) {
    return rs != nullptr && (rs->textureFlags & RENDER_SPEC::kTexturesOn) != 0;
}

// The picture carries premultiplied alpha that stands for transparency.
bool PremultipliedTransparency(const TPicture* picture) {
    constexpr uint32_t both = TPicture::kAlphaIsTransparency | TPicture::kPremultiplied;
    return picture != nullptr && (picture->flags & both) == both;
}

} // namespace

int32_t Q5GL::InitPass(SHADEINFO& si, GLPASS* p) {
    MATERIAL3D* const m = si.mtl;
    const RENDER_SPEC* const rs = si.rs;
    MTLPASS* const mp = p->mtlpass;

    glGetError(); // errors of earlier work are not this pass's
    static const GLfloat white[3] = {1.0f, 1.0f, 1.0f};
    glColor3fv(white);

    const float alpha = m->opacity * rs->alphaFactor;
    if (rs->textureFlags & RENDER_SPEC::kTransparent)
        p->flags |= GLPASS::kTransparent;

    SetUpLighting(si, *p, alpha);
    SetUpBlending(si, *p);

    if (p->vertexProgramId != 0) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        if (glBindProgramARB != nullptr)
            glBindProgramARB(GL_VERTEX_PROGRAM_ARB, p->vertexProgramId);
        CHKGL("glBindProgramARB", 453, kFileRenderSolid);
        if (mp != nullptr) {
            UploadVertexParams(*mp);
            for (int i = 0; i < mp->matrices; ++i) {
                if (glActiveTexture != nullptr)
                    glActiveTexture(GLenum(GL_TEXTURE0 + i));
                glMatrixMode(GL_TEXTURE);
                LoadMapMatrix(m, mp->matrixMap[i]);
            }
        }
    }
    if (p->fragmentProgramId != 0) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        if (glBindProgramARB != nullptr)
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, p->fragmentProgramId);
        CHKGL("glEnable(GL_FRAGMENT_PROGRAM_ARB)", 537, kFileRenderSolid);
    }
    if (mp != nullptr) {
        BindPassTextures(m, *mp);
        UploadFragmentParams(m, *mp);
    }
    CHKGL("InitPass:0", 684, kFileRenderSolid);

    switch (p->kind) {
    case GLPASS::kFixedTextured:
        glEnable(GL_TEXTURE_2D);
        CHKGL("GLSHADER_STDTXT", 716, kFileRenderSolid);
        break;
    case GLPASS::kBumpReflection:
        LoadProgEnvMatrix(objectMatrix, 90); // object to world for the program
        break;
    case GLPASS::kBump: {
        if (glActiveTexture != nullptr)
            glActiveTexture(GLenum(GL_TEXTURE0 + mp->textures));
        CHKGL("#1", 707, kFileRenderSolid);
        const MATERIAL_DATA* md = m->driverCache;
        glBindTexture(GL_TEXTURE_2D, md != nullptr ? md->phongTexture : 0);
        CHKGL("#3", 709, kFileRenderSolid);
        // The vertex program reads the light colour as the material's
        // diffuse colour, so the selection cache no longer holds.
        const LIGHT3D* light = PassLight(*mp);
        MyMaterial(GL_DIFFUSE, light != nullptr ? light->colour : POINT3D{0, 0, 0}, 1.0f);
        mLastMaterial = nullptr;
        break;
    }
    default:
        break;
    }

    if (p->kind != GLPASS::kReflection && p->kind != GLPASS::kBumpReflection) {
        if (m->renderFlags & MATERIAL3D::kWireframe) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glEdgeFlag(GL_TRUE);
            p->flags |= GLPASS::kUniversal;
        }
        if (si.obj->colours != nullptr || si.obj->polygonColours != nullptr)
            p->flags |= GLPASS::kUniversal; // the universal pass sends colours
    }
    CHKGL("InitPass", 738, kFileRenderSolid);
    return 0;
}

void Q5GL::SetUpLighting(SHADEINFO& si, const GLPASS& p, float alpha) {
    MATERIAL3D* const m = si.mtl;
    si.lit = false;
    if (!(p.flags & GLPASS::kLit)) {
        glDisable(GL_LIGHTING);
        return;
    }
    if (HasCornerColours(si.obj)) {
        glDisable(GL_LIGHTING); // the colours are used as they are
    } else {
        glEnable(GL_LIGHTING);
        si.lit = true;
    }
    // A diffuse map that tints the highlight (0x10) reaches the fixed pass
    // only on a GL without the programs: GL_SINGLE_COLOR gives texel x
    // (primary + secondary), the program's tint as near as GL comes (it
    // clamps the sum first); the separate specular colour would add an
    // untinted highlight after the texture.
    const bool tintedHighlight = p.kind == GLPASS::kFixedTextured &&
                                 (m->maps[kMapDiffuse].flags & MAP3D::kDiffuseModulatesSpecular);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                  tintedHighlight ? GL_SINGLE_COLOR : GL_SEPARATE_SPECULAR_COLOR);
    if (p.flags & GLPASS::kSelectMaterial) {
        SelectMaterial(m, alpha, si.rs, (p.flags & GLPASS::kDiffuseColour) != 0);
        return;
    }
    // A program pass lit by the fixed pipeline: the textures carry the
    // colours that have maps. Without highlights the secondary colour is
    // black, as SelectMaterial leaves it for the fixed passes.
    mLastMaterial = nullptr;
    const bool texturesOn = TexturesOn(si.rs);
    const POINT3D white{1.0f, 1.0f, 1.0f};
    const POINT3D black{0.0f, 0.0f, 0.0f};
    MyMaterial(GL_DIFFUSE,
               m->maps[kMapDiffuse].picture != nullptr && texturesOn ? white : m->diffuse, 1.0f);
    const POINT3D specular =
        m->maps[kMapSpecular].picture != nullptr && texturesOn ? white : m->fixedSpecular;
    MyMaterial(GL_SPECULAR, (mStateFlags & kSpecularHighlights) ? specular : black, 1.0f);
    MyMaterial(GL_EMISSION, POINT3D{0.0f, 0.0f, 0.0f}, 1.0f);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, ClampShininess(m->shininess));
}

void Q5GL::SetUpBlending(const SHADEINFO& si, const GLPASS& p) {
    const bool added = (p.flags & GLPASS::kAdded) != 0;
    const bool transparent = (p.flags & GLPASS::kTransparent) != 0;
    if (!added && !transparent)
        return;
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    if (added) {
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
    }
    if (transparent && !added) {
        // Only a picture that is drawn scales the colour by its alpha.
        const bool premultiplied = PremultipliedTransparency(IsPicture(si.mtl, kMapDiffuse));
        glBlendFunc(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE); // later passes are added
    }
    glEnable(GL_BLEND);
}

void Q5GL::BindPassTextures(MATERIAL3D* m, const MTLPASS& mp) {
    for (int i = 0; i < mp.textures; ++i) {
        if (glActiveTexture != nullptr)
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
        CHKGL("glActiveTextureARB:0", 548, kFileRenderSolid);
        BindTexture(m, mp.unitMap[i]);
        CHKGL("glActiveTextureARB:1", 550, kFileRenderSolid);
        glMatrixMode(GL_TEXTURE);
        // Without sets of its own a pass reads each unit's coordinates
        // through that unit's matrix.
        if (mp.vertexProgram == nullptr && mp.matrices == 0)
            LoadMapMatrix(m, mp.unitMap[i]);
    }
    if (mp.vertexProgram != nullptr)
        return;
    // Coordinate set s is read through texture matrix s: the placement of
    // the set's first map, whichever unit that map is bound on.
    for (int s = 0; s < mp.matrices; ++s) {
        if (glActiveTexture != nullptr)
            glActiveTexture(GLenum(GL_TEXTURE0 + s));
        glMatrixMode(GL_TEXTURE);
        LoadMapMatrix(m, mp.matrixMap[s]);
    }
}

void Q5GL::UploadVertexParams(const MTLPASS& mp) {
    for (int i = 0; i < mp.vpCount; ++i) {
        GLfloat value[4];
        VPParamValue(mp.vpParams[i], mp, value);
        if (glProgramEnvParameter4fvARB != nullptr)
            glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(80 + i), value);
        CHKGL("glProgramEnvParameter4fvARB", 514, kFileRenderSolid);
    }
}

void Q5GL::UploadFragmentParams(MATERIAL3D* m, const MTLPASS& mp) {
    for (int i = 0; i < mp.fpCount; ++i) {
        GLfloat value[4];
        FPParamValue(mp.fpParams[i], m, mp, value);
        if (glProgramEnvParameter4fvARB != nullptr)
            glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(i), value);
    }
}

int32_t Q5GL::DonePass(SHADEINFO& si, GLPASS* p) {
    MTLPASS* const mp = p->mtlpass;
    if (si.mtl->renderFlags & MATERIAL3D::kWireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (p->flags & GLPASS::kLit)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    if (p->flags & GLPASS::kAdded) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    }
    // A transparent first pass blends too: the next range's first pass sets
    // no blending of its own and would otherwise be blended by its alpha.
    if (p->flags & (GLPASS::kAdded | GLPASS::kTransparent)) {
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
    if (p->vertexProgramId != 0) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        if (glBindProgramARB != nullptr)
            glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    }
    if (p->fragmentProgramId != 0) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        if (glBindProgramARB != nullptr)
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    }
    if (mp != nullptr) {
        for (int i = 0; i < mp->textures; ++i) {
            if (glActiveTexture != nullptr)
                glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, 0);
            // The bump-reflection pass samples its reflection map as a cube.
            if (mp->unitMap[i] == kMapReflection)
                glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
    }
    if (p->kind == GLPASS::kFixedTextured) {
        glDisable(GL_TEXTURE_2D);
    } else if (p->kind == GLPASS::kBump && mp != nullptr) {
        if (glActiveTexture != nullptr)
            glActiveTexture(GLenum(GL_TEXTURE0 + mp->textures));
        glBindTexture(GL_TEXTURE_2D, 0);
        CHKGL("#3", 819, kFileRenderSolid);
    }
    if (glActiveTexture != nullptr)
        glActiveTexture(GL_TEXTURE0);
    return 0;
}
