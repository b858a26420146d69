// Pass drawing: the triangles of a face range in immediate mode, with what
// the pass reads per vertex (normals always; texture coordinates, tangents
// and colours where the pass needs them).
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"

namespace {

using q5gl::kFileRenderSolid;

constexpr std::size_t kFaceRecordSize = 17;
// pi / 2 as the single-precision value, widened.
constexpr double kQuarterTurn = 1.5707963705062866;
const uint16_t kPlainCorners[3] = {0, 1, 2};

// A face record's fields, read byte by byte: the records are packed.
struct Face {
    uint32_t polygon;
    uint32_t normal[3];
};

Face ReadFace(const TOBJ3D* obj, int f) {
    const uint8_t* record = reinterpret_cast<const uint8_t*>(obj->faces) + kFaceRecordSize * f;
    Face face;
    std::memcpy(&face.polygon, record, 4);
    std::memcpy(face.normal, record + 5, 12);
    return face;
}

// Positions, normals and corner numbers of one face, as the passes send them.
class FaceCorners {
public:
    FaceCorners(const SHADEINFO& si, int f)
        : obj_(si.obj), f_(f), face_(ReadFace(si.obj, f)), corners_(Q5GL::GetTriV(si.obj, f)),
          vertices_(si.obj->polygonVertices[face_.polygon]), smooth_(si.smooth) {}

    uint32_t Polygon() const { return face_.polygon; }
    uint16_t Corner(int c) const { return corners_[c]; }
    const GLfloat* Position(int c) const { return &obj_->vertices[vertices_[corners_[c]]].x; }
    const GLfloat* FaceNormal() const { return &obj_->faceNormals[f_].x; }
    const GLfloat* Normal(int c) const {
        if (!smooth_)
            return FaceNormal();
        return &obj_->normalEntries[face_.normal[c]].normal->x;
    }

private:
    const TOBJ3D* obj_;
    int f_;
    Face face_;
    const uint16_t* corners_;
    const uint32_t* vertices_; // the polygon's vertex list
    bool smooth_;
};

// One UV channel of the object, as slot 99 answers it.
struct UvChannel {
    uint32_t** indices = nullptr;
    float* coords = nullptr;

    bool Usable() const { return indices != nullptr && coords != nullptr; }
    // The (u, v) pair of corner k of polygon p, null when the polygon has
    // none.
    const GLfloat* At(uint32_t p, uint16_t k) const {
        const uint32_t* list = indices[p];
        return list != nullptr ? coords + 2 * std::size_t(list[k]) : nullptr;
    }
};

UvChannel FetchChannel(TOBJ3D* obj, int channel) {
    UvChannel uv;
    obj->TexCoordChannel(channel, &uv.indices, &uv.coords);
    return uv;
}

POINT3D Times(const POINT3D& a, const POINT3D& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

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
    if (p->flags & GLPASS::kUniversal) {
        Pass_UNI(si, first, end, (p->flags & GLPASS::kTangents) ? 1u : 0u, p->mtlpass);
    } else {
        switch (p->kind) {
        case GLPASS::kFixedTextured:
            Pass_02(si, first, end, si.mtl->maps[kMapDiffuse].channel);
            break;
        case GLPASS::kUnbumped:
            // Every coordinate set of the program gets its own channel.
            Pass_UNI(si, first, end, 0, p->mtlpass);
            break;
        case GLPASS::kReflection:
            Pass_03(si, first, end);
            break;
        case GLPASS::kBumpReflection:
        case GLPASS::kBump:
            Pass_UNI(si, first, end, 1, p->mtlpass);
            break;
        default:
            Pass_01(si, first, end);
            break;
        }
    }
    CHKGL("#4", 862, kFileRenderSolid);
    return 1;
}

void Q5GL::Pass_01(SHADEINFO& si, int first, int end) {
    glBegin(GL_TRIANGLES);
    for (int f = first; f < end; ++f) {
        const FaceCorners face(si, f);
        for (int c = 0; c < 3; ++c) {
            glNormal3fv(face.Normal(c));
            glVertex3fv(face.Position(c));
        }
    }
    glEnd();
}

void Q5GL::Pass_02(SHADEINFO& si, int first, int end, int channel) {
    const UvChannel uv = FetchChannel(si.obj, channel);
    if (!uv.Usable()) {
        Pass_01(si, first, end);
        return;
    }
    glBegin(GL_TRIANGLES);
    for (int f = first; f < end; ++f) {
        const FaceCorners face(si, f);
        for (int c = 0; c < 3; ++c) {
            if (const GLfloat* st = uv.At(face.Polygon(), face.Corner(c)))
                glTexCoord2fv(st);
            glNormal3fv(face.Normal(c));
            glVertex3fv(face.Position(c));
        }
    }
    glEnd();
}

void Q5GL::Pass_03(SHADEINFO& si, int first, int end) {
    const float r = si.mtl->maps[kMapReflection].amount;
    BeginReflection(si);

    glBegin(GL_TRIANGLES);
    glColor4f(r, r, r, 1.0f);
    for (int f = first; f < end; ++f) {
        const FaceCorners face(si, f);
        if (!si.smooth)
            glNormal3fv(face.FaceNormal());
        for (int c = 0; c < 3; ++c) {
            if (si.smooth)
                glNormal3fv(face.Normal(c));
            glVertex3fv(face.Position(c));
        }
    }
    glEnd();

    EndReflection();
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
    TOBJ3D* const obj = si.obj;
    CHKGL("UNI pass (start)", 901, kFileRenderSolid);
    const bool sendTangents = (tangents & 1u) != 0;
    if (sendTangents && obj->tangents == nullptr)
        obj->MakeTangents();

    const int sets = mp != nullptr ? mp->coordSets : 0;
    const bool cornerColours = obj->colourIndices != nullptr && obj->colours != nullptr;
    int colourMode = obj->polygonColours != nullptr || cornerColours ? 1 : 0;
    if (colourMode == 1 && mp != nullptr && mp->vertexProgram != nullptr)
        colourMode = 2;
    // Polygon colours on a lit pass reach GL as the material's diffuse
    // colour: glColor does nothing while lighting is on without colour
    // material.
    const bool polygonColoursAsMaterial = colourMode == 2 || (colourMode == 1 && si.lit);
    bool materialSent = false;

    UvChannel uv[MTLPASS::kMaxUnits];
    for (int i = 0; i < sets && i < MTLPASS::kMaxUnits; ++i)
        uv[i] = FetchChannel(obj, mp->coordChannel[i]);

    CHKGL("UNI pass (0)", 947, kFileRenderSolid);
    const uint32_t displayFlags = obj->displayFlags;
    const float alpha = si.rs->alphaFactor;
    // Standing in for a lit pass's diffuse colour, a polygon colour keeps
    // the opacity the material was selected with.
    const float materialAlpha = colourMode == 1 ? si.mtl->opacity * alpha : alpha;
    glBegin(GL_TRIANGLES);
    for (int f = first; f < end; ++f) {
        const FaceCorners face(si, f);
        const uint32_t p = face.Polygon();
        if (sendTangents && glVertexAttrib3fvARB != nullptr) {
            TangentRecord t{};
            if (obj->tangents != nullptr)
                std::memcpy(&t, &obj->tangents[f], sizeof t);
            const GLfloat b[3] = {t.b.x, t.b.y, t.b.z};
            const GLfloat minusA[3] = {-t.a.x, -t.a.y, -t.a.z};
            glVertexAttrib3fvARB(6, b);
            glVertexAttrib3fvARB(7, minusA);
        }
        for (int c = 0; c < 3; ++c) {
            const uint16_t k = face.Corner(c);
            for (int i = 0; i < sets && i < MTLPASS::kMaxUnits; ++i) {
                if (!uv[i].Usable() || glMultiTexCoord2fvARB == nullptr)
                    continue;
                if (const GLfloat* st = uv[i].At(p, k))
                    glMultiTexCoord2fvARB(GLenum(GL_TEXTURE0 + i), st);
            }
            glNormal3fv(face.Normal(c));
            if (colourMode != 0) {
                POINT3D colour;
                if (cornerColours) {
                    // A polygon without a colour list shows white corners.
                    const uint32_t* list = obj->colourIndices[p];
                    colour = list != nullptr ? obj->colours[list[k]] : POINT3D{1.0f, 1.0f, 1.0f};
                    if (obj->polygonColours != nullptr)
                        colour = Times(colour, obj->polygonColours[p]);
                    if (displayFlags & TOBJ3D::kHighlighted) {
                        colour = mDiffuseColor;
                        const GLfloat rgba[4] = {colour.x, colour.y, colour.z, alpha};
                        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
                        materialSent = true;
                        glColor4fv(rgba);
                    } else {
                        colour = Times(colour, mDiffuseColor);
                        const GLfloat rgba[4] = {colour.x, colour.y, colour.z, alpha};
                        glColor4fv(rgba);
                    }
                } else {
                    colour = Times(obj->polygonColours[p], mDiffuseColor);
                    if (polygonColoursAsMaterial) {
                        const GLfloat rgba[4] = {colour.x, colour.y, colour.z, materialAlpha};
                        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
                        materialSent = true;
                    } else {
                        const GLfloat rgba[4] = {colour.x, colour.y, colour.z, alpha};
                        glColor4fv(rgba);
                    }
                }
            }
            glVertex3fv(face.Position(c));
        }
    }
    glEnd();
    CHKGL("UNI pass (1)", 1050, kFileRenderSolid);
    if (colourMode != 0) {
        static const GLfloat white[3] = {1.0f, 1.0f, 1.0f};
        glColor3fv(white);
    }
    // GL's material is no longer the one the selection cache remembers.
    if (materialSent)
        mLastMaterial = nullptr;
    CHKGL("UNI pass (end)", 1055, kFileRenderSolid);
}
