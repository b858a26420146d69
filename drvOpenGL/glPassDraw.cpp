// Pass drawing: the triangles of a face range in immediate mode, each corner
// sending what the pass's corner layout says (glCorners.cpp): normals always;
// texture coordinates, tangents and colours where the pass needs them.
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glCorners.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"

namespace {

using q5gl::CornerLayout;
using q5gl::CornerSource;
using q5gl::kFileRenderSolid;

// pi / 2 as the single-precision value, widened.
constexpr double kQuarterTurn = 1.5707963705062866;
const uint16_t kPlainCorners[3] = {0, 1, 2};

void SendColour(const CornerLayout& layout, const GLfloat rgba[4]) {
    switch (layout.colour) {
    case CornerLayout::kNoColour:
        break;
    case CornerLayout::kCornerColours:
    case CornerLayout::kPolygonColours:
        glColor4fv(rgba);
        break;
    case CornerLayout::kHighlightMaterial:
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
        glColor4fv(rgba);
        break;
    case CornerLayout::kPolygonMaterial:
        // The vertex program, or the lit pass, reads the material's colour.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
        break;
    }
}

} // namespace

const uint16_t* Q5GL::GetTriV(const TOBJ3D* obj, int face) {
    if (obj->cornerOrder == nullptr)
        return kPlainCorners;
    return obj->cornerOrder + 3 * std::size_t(face);
}

void Q5GL::FlipMatrix(MATRIX3D& matrix) { matrix.Scale(POINT3D{1.0f, -1.0f, -1.0f}); }

void Q5GL::ComputeReflectionMatrix(MATRIX3D& out) {
    // Eye-space reflections go back to the world through the inverse of the
    // model-view base: the camera's view matrix turned half a turn about y
    // into GL's eye frame, as InitGPU loads it. (FlipMatrix's half turn about
    // x holds only for a camera matrix already turned about the view axis;
    // with the view matrix itself it turns every oblique reflection half
    // round, away from what the bump-reflection pass shows.)
    MATRIX3D b;
    b.IdentityMatrix();
    if (viewport != nullptr && viewport->camera != nullptr)
        std::memcpy(&b, &viewport->camera->view, sizeof b);
    b.Scale(POINT3D{-1.0f, 1.0f, -1.0f});
    b.Invert();
    b.NoTranslate();
    b.RotateX(kQuarterTurn);
    out.IdentityMatrix();
    out.Transform(b);
}

int32_t Q5GL::Pass(int first, int end, SHADEINFO& si, GLPASS* p) {
    switch (RoutineOf(*p)) {
    case PassRoutine::kUniversal:
        Pass_UNI(si, first, end, SendsTangents(*p) ? 1u : 0u, p->mtlpass);
        break;
    case PassRoutine::kTextured:
        Pass_02(si, first, end, si.mtl->maps[kMapDiffuse].channel);
        break;
    case PassRoutine::kReflection:
        Pass_03(si, first, end);
        break;
    case PassRoutine::kPlain:
        Pass_01(si, first, end);
        break;
    }
    CHKGL("#4", 862, kFileRenderSolid);
    return 1;
}

void Q5GL::SendCorners(SHADEINFO& si, int first, int end, const CornerLayout& layout,
                       const GLfloat* passColour) {
    const CornerSource source(si.obj, layout);
    CornerSource::Corner corner;
    glBegin(GL_TRIANGLES);
    if (passColour != nullptr)
        glColor4fv(passColour);
    for (int f = first; f < end; ++f) {
        if (layout.tangents) {
            GLfloat t[6];
            source.Tangents(f, t);
            glVertexAttrib3fvARB(6, t);
            glVertexAttrib3fvARB(7, t + 3);
        }
        for (int c = 0; c < 3; ++c) {
            source.Read(f, c, corner);
            // glTexCoord is unit 0's glMultiTexCoord.
            // glTexCoord is unit 0's glMultiTexCoord.
            if (corner.uv[0] != nullptr)
                glTexCoord2fv(corner.uv[0]);
            for (int i = 1; i < CornerLayout::kUnits; ++i) {
                if (corner.uv[i] != nullptr)
                    glMultiTexCoord2fvARB(GLenum(GL_TEXTURE0 + i), corner.uv[i]);
            }
            glNormal3fv(corner.normal);
            SendColour(layout, corner.colour);
            glVertex3fv(corner.position);
        }
    }
    glEnd();
    // GL's material is no longer the one the selection cache remembers.
    if (!layout.InArrays() && end > first)
        mLastMaterial = nullptr;
}

void Q5GL::Pass_01(SHADEINFO& si, int first, int end) {
    SendCorners(si, first, end, PlainLayout(si));
}

void Q5GL::Pass_02(SHADEINFO& si, int first, int end, int channel) {
    SendCorners(si, first, end, TexturedLayout(si, channel));
}

void Q5GL::Pass_03(SHADEINFO& si, int first, int end) {
    BeginReflection(si);
    GLfloat colour[4];
    ReflectionColour(si, colour);
    // Given inside the pair, as the pass always has: llvmpipe rasterises a
    // colour given there as a vertex colour, which rounds a few pixels one
    // step away from the same colour made current before glBegin.
    SendCorners(si, first, end, PlainLayout(si), colour);
    EndReflection();
}

void Q5GL::ReflectionColour(const SHADEINFO& si, GLfloat rgba[4]) {
    const float r = si.mtl->maps[kMapReflection].amount;
    rgba[0] = rgba[1] = rgba[2] = r;
    rgba[3] = 1.0f;
}

void Q5GL::BeginReflection(SHADEINFO& si) {
    MATRIX3D reflection;
    ComputeReflectionMatrix(reflection);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    LoadMatrix(reflection);

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_CUBE_MAP);
    BindTexture(si.mtl, kMapReflection);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    CHKGL("", 1150, kFileRenderSolid);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    CHKGL("DoReflectionPass", 1156, kFileRenderSolid);
}

void Q5GL::EndReflection() {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_CUBE_MAP);
}

void Q5GL::Pass_UNI(SHADEINFO& si, int first, int end, unsigned tangents, MTLPASS* mp) {
    CHKGL("UNI pass (start)", 901, kFileRenderSolid);
    const CornerLayout layout = UniversalLayout(si, (tangents & 1u) != 0, mp);
    CHKGL("UNI pass (0)", 947, kFileRenderSolid);
    SendCorners(si, first, end, layout);
    CHKGL("UNI pass (1)", 1050, kFileRenderSolid);
    q5gl::EndVertexColours(layout);
    CHKGL("UNI pass (end)", 1055, kFileRenderSolid);
}
