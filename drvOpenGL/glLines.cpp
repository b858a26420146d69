// Polylines of an object, as GL_LINES segments. Under a depth offset they are
// drawn with the window-space depth range pulled towards the viewer, so they
// show over coplanar faces in every view; the projection stays the frame's,
// so they stay on the faces they outline, and the depth range is given back.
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

// The share of the depth range by which offset lines are pulled: offset / 10
// of the frame's depth margin, as window depth. GL_POLYGON_OFFSET_LINE acts
// on polygons drawn as lines, not on GL_LINES, and a projection moved back
// by an eye distance does nothing for an orthographic camera and next to
// nothing deep in a perspective one.
double DepthPull(int32_t offset, double margin, double nearDistance, double farDistance) {
    const double span = std::fabs(farDistance - nearDistance) + 2.0 * margin;
    if (!(span > 0.0))
        return 0.0;
    return std::min(1.0, std::abs(offset) / 10.0 * margin / span);
}

// Towards the viewer for a positive offset, away for a negative one; the
// other end of the range stays.
void PullDepthRange(const GLdouble range[2], int32_t offset, double pull) {
    const double amount = pull * (range[1] - range[0]);
    if (offset > 0)
        glDepthRange(range[0], range[1] - amount);
    else
        glDepthRange(range[0] + amount, range[1]);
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
    q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
    const bool offset = mDepthOffset != 0 && camera != nullptr;
    GLdouble last_depth_range[2] = {0.0, 1.0};
    if (offset) {
        glGetDoublev(GL_DEPTH_RANGE, last_depth_range);
        PullDepthRange(
            last_depth_range, mDepthOffset,
            DepthPull(mDepthOffset, DepthMargin(), camera->nearDistance, camera->farDistance));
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

    if (offset)
        glDepthRange(last_depth_range[0], last_depth_range[1]);
    return 1;
}
