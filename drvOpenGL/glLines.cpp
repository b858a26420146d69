// Polylines of an object, as GL_LINES segments. Under a depth offset they are
// drawn nearer to the viewer by a constant share of the depth range, so they
// show over coplanar faces and stay behind nearer ones in every view; they
// keep the frame's x, y and w, so they stay on the faces they outline, and
// the projection and the matrix mode are given back.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/host_call.h"
#include "drvOpenGL/Q5GL.h"

namespace {

constexpr POINT3D kWhite{1.0f, 1.0f, 1.0f};

// A line's own material, then its own colour, then the object's material.
POINT3D LineColour(const TOBJ3D& object, uint32_t line) {
    if (object.lineMaterials != nullptr) {
        const MATERIAL3D* material = q5::LoadField<MATERIAL3D*>(&object.lineMaterials[line]);
        if (material != nullptr)
            return material->diffuse;
    }
    if (object.lineColours != nullptr)
        return object.lineColours[line];
    if (object.defaultMaterial != nullptr)
        return object.defaultMaterial->diffuse;
    return kWhite;
}

// Steps of the depth buffer by which one unit of offset pulls a line. A
// float depth keeps no finer steps than 2^-24 near the far plane.
constexpr int kStepsPerOffset = 16;
constexpr int kFinestDepthBits = 24;

// The share of the depth range by which offset lines are pulled: the same
// for every depth. GL_POLYGON_OFFSET_LINE acts on polygons drawn as lines,
// not on GL_LINES; a depth range shortened at one end pulls in proportion to
// depth, which for a perspective camera reaches past nearer faces (and
// nothing near the near plane), and a projection moved back by an eye
// distance does next to nothing deep in a perspective view.
double DepthPull(int32_t offset) {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (bits <= 0 || bits > kFinestDepthBits)
        bits = kFinestDepthBits;
    return std::ldexp(double(std::abs(offset)) * kStepsPerOffset, -bits);
}

// The frame's projection followed by z' = z - 2 pull w in clip space: the
// normalised depth moves by 2 pull, the window depth by pull of the depth
// range, towards the viewer for a positive offset and away for a negative
// one. Columns are GL's (m[4 c + r]).
void LoadPulledProjection(const GLdouble frame[16], int32_t offset) {
    const double shift = 2.0 * DepthPull(offset) * (offset > 0 ? 1.0 : -1.0);
    GLdouble pulled[16];
    std::copy(frame, frame + 16, pulled);
    for (int c = 0; c < 4; ++c)
        pulled[4 * c + 2] -= shift * frame[4 * c + 3];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(pulled);
}

uint32_t LinePoints(const TOBJ3D& object, uint32_t line) {
    if (object.lineLengths != nullptr)
        return q5::LoadField<uint16_t>(&object.lineLengths[line]);
    return object.commonLineLength & 0xFFFFu;
}

} // namespace

POINT3D Q5GL::HighlightColour() {
    if (scene == nullptr)
        return kWhite;
    const uint32_t packed = scene->ColourByNumber(TSCENE3D::kHighlightColour);
    return POINT3D{float((packed & 0xFF) / 255.0), float(((packed >> 8) & 0xFF) / 255.0),
                   float(((packed >> 16) & 0xFF) / 255.0)};
}

int32_t Q5GL::PaintLines(TOBJ3D* object) {
    if (object == nullptr)
        return 0;
    const bool offset = mDepthOffset != 0;
    GLint last_matrix_mode = GL_MODELVIEW;
    GLdouble last_projection[16];
    if (offset) {
        glGetIntegerv(GL_MATRIX_MODE, &last_matrix_mode);
        glGetDoublev(GL_PROJECTION_MATRIX, last_projection);
        LoadPulledProjection(last_projection, mDepthOffset);
    }
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);

    const bool highlighted = (object->displayFlags & TOBJ3D::kHighlighted) != 0 && scene != nullptr;
    const POINT3D highlight = highlighted ? HighlightColour() : kWhite;
    const POINT3D* vertices = object->vertices;
    const uint32_t lineCount =
        vertices != nullptr && object->lineVertices != nullptr ? object->lineCount : 0;
    glBegin(GL_LINES);
    for (uint32_t i = 0; i < lineCount; ++i) {
        const uint32_t* list = q5::LoadField<uint32_t*>(&object->lineVertices[i]);
        if (list == nullptr)
            continue;
        SetColorA(highlighted ? highlight : LineColour(*object, i), 1.0f);
        const uint32_t n = LinePoints(*object, i);
        for (uint32_t k = 0; k + 1 < n; ++k) {
            const POINT3D& a = vertices[list[k]];
            const POINT3D& b = vertices[list[k + 1]];
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
    }
    glEnd();

    if (offset) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(last_projection);
        glMatrixMode(GLenum(last_matrix_mode));
    }
    return 1;
}
