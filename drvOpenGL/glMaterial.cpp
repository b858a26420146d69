// Fixed-function material state and the current colour.
#include "drvOpenGL/Q5GL.h"

void Q5GL::SelectMaterial(MATERIAL3D*, float, const RENDER_SPEC*, bool) {}

void Q5GL::MyMaterial(GLenum, const POINT3D&, float) {}

TPicture* Q5GL::IsPicture(MATERIAL3D*, int32_t) { return nullptr; }

int32_t Q5GL::MAP(int32_t) { return -1; }

bool Q5GL::_MAP(int32_t kind) { return kind >= 0 && kind < 32 && (mMapMask >> kind) & 1u; }

void Q5GL::DisableTextures() {
    // The flag mirrors GL_TEXTURE_2D, so an unneeded glDisable is skipped.
    if (mStateFlags & kTexture2DEnabled) {
        glDisable(GL_TEXTURE_2D);
        mStateFlags &= ~kTexture2DEnabled;
    }
}

void Q5GL::SetMapWrapping(MATERIAL3D*, int32_t) {}

void Q5GL::LoadMapMatrix(MATERIAL3D*, int32_t) {}

namespace {
float Channel(unsigned value) { return float(value & 0xFFu) / 255.0f; }
} // namespace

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

void Q5GL::PushBlendContext(BLENDCONTEXT&) {}

void Q5GL::PopBlendContext(BLENDCONTEXT&) {}
