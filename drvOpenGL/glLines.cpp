// Polylines of an object, as GL_LINES segments. Under a depth offset they are
// drawn with the frame's projection moved back by the offset, so they show
// over coplanar faces; the projection is restored afterwards.
#include "drvOpenGL/Q5GL.h"
#include "plugin/host_call.h"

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
    if (offset) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // The frame's margin, so the lines keep the frame's frustum.
        const float margin = DepthMargin();
        const float shift = float(mDepthOffset / 10.0 * margin * GetShift());
        SetProjectMatrix(margin, shift);
    }
    DisableTextures();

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
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    return 1;
}
