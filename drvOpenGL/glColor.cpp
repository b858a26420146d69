// The current colour, the texture-enable mirror of the state flags, and the
// plain unit that primitives draw from.
#include "drvOpenGL/Q5GL.h"

namespace {
float Channel(unsigned value) { return float(value & 0xFFu) / 255.0f; }
} // namespace

void Q5GL::DisableTextures() {
    // The flag mirrors GL_TEXTURE_2D, so an unneeded glDisable is skipped.
    if (mStateFlags & kTexture2DEnabled) {
        glDisable(GL_TEXTURE_2D);
        mStateFlags &= ~kTexture2DEnabled;
    }
}

PrimitiveUnit::PrimitiveUnit(Q5GL& driver, Texturing texturing) : driver_(driver) {
    if (driver_.glActiveTexture != nullptr)
        glGetIntegerv(GL_ACTIVE_TEXTURE, &last_active_texture_);
    driver_.StartFromPlainUnit();
    if (texturing == kUntextured)
        driver_.DisableTextures();
}

PrimitiveUnit::~PrimitiveUnit() {
    if (driver_.glActiveTexture != nullptr)
        driver_.glActiveTexture(GLenum(last_active_texture_));
}

void Q5GL::SetColor(unsigned long colour) {
    // 0x00BBGGRR; the top byte plays no part here.
    glColor4f(Channel(unsigned(colour)), Channel(unsigned(colour >> 8)),
              Channel(unsigned(colour >> 16)), 1.0f);
}

void Q5GL::SetColor(RColor colour) { SetColorA(colour, 1.0f); }

void Q5GL::SetColorA(RColor colour, float alpha) {
    glColor4f(Channel(colour.red), Channel(colour.green), Channel(colour.blue), alpha);
}

void Q5GL::SetColorA(const POINT3D& colour, float alpha) {
    glColor4f(colour.x, colour.y, colour.z, alpha);
}
