// Single faces and line segments the host hands over as point lists.
//
// A face whose colour has a transparency byte is blended with
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) and leaves blending off; the depth
// test and mask stay as they are, so transparent faces write depth.
#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterial.h"

namespace {

bool Transparent(unsigned long colour) { return (colour & 0xFF000000ul) != 0; }

POINT3D ColourOf(unsigned long colour) {
    return POINT3D{float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                   float((colour >> 16) & 0xFF) / 255.0f};
}

// 0..1 to a byte, truncated; out-of-range values (and NaN) are held at the
// ends instead of wrapping, so 1.004 stays white.
uint8_t ChannelByte(float c) {
    const float v = c * 255.0f;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint8_t(v);
}

void Vertex(const POINT3D& p) { glVertex3f(p.x, p.y, p.z); }

} // namespace

int32_t Q5GL::RenderFace(POINT3D* points, POINT3D* colours, int16_t count, unsigned long colour,
                         uint8_t) {
    if (points == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    const bool transparent = Transparent(colour);
    const float alpha = BlendFactor(colour);
    const POINT3D faceColour = ColourOf(colour);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (colours == nullptr)
            SetColorA(faceColour, alpha);
    } else if (colours == nullptr) {
        SetColor(colour);
    }

    glBegin(GL_POLYGON);
    for (int i = 0; i < count; ++i) {
        if (transparent) {
            SetColorA(colours != nullptr ? colours[i] : faceColour, alpha);
        } else if (colours != nullptr) {
            const POINT3D& c = colours[i];
            SetColor(RColor{ChannelByte(c.x), ChannelByte(c.y), ChannelByte(c.z)});
        }
        Vertex(points[i]);
    }
    glEnd();
    if (transparent)
        glDisable(GL_BLEND);
    return 1;
}

int32_t Q5GL::RenderLine(POINT3D* points, int16_t count, unsigned long colour) {
    if (points == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    SetColor(colour);
    // GL drops an odd last point.
    glBegin(GL_LINES);
    for (int i = 0; i < count; ++i)
        Vertex(points[i]);
    glEnd();
    return 1;
}
