// Clear and the background: a plain colour, a vertical gradient, or the
// background picture stretched, tiled or centred.
#include <cmath>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glOverlay.h"
#include "drvOpenGL/glTxt.h"

namespace {

enum BackgroundLayout : int32_t { kStretch = 0, kTile = 1, kCentre = 2 };

float Channel(unsigned long colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

void TexturedVertex(float s, float t, float x, float y) {
    glTexCoord2f(s, t);
    glVertex3f(x, y, 1.0f);
}

} // namespace

// Identity model-view and a projection in window pixels: one unit is one
// pixel, the origin the top-left corner, y downwards. Leaves the projection
// matrix selected.
void Q5GL::LoadPixelFrame() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    CHKGL("glMatrixMode (GL_PROJECTION)", __LINE__, q5gl::kFileGl);
    glLoadIdentity();
    CHKGL("glLoadIdentity ()", __LINE__, q5gl::kFileGl);
    glScaled(2.0 / double(width), -2.0 / double(height), 1.0);
    glTranslated(-double(width) * 0.5, -double(height) * 0.5, 0.0);
}

int32_t Q5GL::Clear(unsigned long colour) {
    CHKGL("TNVGL::Clear", __LINE__, q5gl::kFileGl);
    NewMeshCacheFrame();
    q5ViewPort();
    // The background is drawn untextured or with its own picture, never over
    // a cube map that a texture load left on.
    StartFromPlainUnit();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), 0.0f);
    CHKGL("glClearColor begin", __LINE__, q5gl::kFileGl);
    if (bkImage == nullptr) {
        ClearBkColor(colour);
    } else {
        int32_t layout = viewport != nullptr ? viewport->backgroundLayout : 0;
        if (layout < 0)
            layout = scene != nullptr && scene->settings != nullptr
                         ? scene->settings->backgroundLayout
                         : 0;
        // A centred picture smaller than the view leaves a border that
        // shows the colour or the gradient.
        if ((layout & q5_VIEWPORT::kLayoutMask) == kCentre &&
            (bkImage->width < width || bkImage->height < height))
            ClearBkColor(colour);
        else
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PaintBkPicture(layout);
    }
    // Alpha is not written for the rest of the frame.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    InitGPU();
    // The XOR overlay of the widget is gone with the cleared frame.
    track_erase(widget);
    return 1;
}

void Q5GL::ClearBkColor(unsigned long colour) {
    const unsigned long second = scene != nullptr && scene->settings2 != nullptr
                                     ? scene->settings2->secondBackground
                                     : colour;
    if (second == colour) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
        PaintGradient(colour, second);
    }
    CHKGL("TNVGL::Clear (003)", __LINE__, q5gl::kFileGl);
}

void Q5GL::PaintGradient(unsigned long top, unsigned long bottom) {
    LoadPixelFrame();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    // Smooth shading blends the two colours from top to bottom.
    glBegin(GL_QUADS);
    SetColor(top);
    glVertex3f(0.0f, 0.0f, 1.0f);
    glVertex3f(float(width), 0.0f, 1.0f);
    SetColor(bottom);
    glVertex3f(float(width), float(height), 1.0f);
    glVertex3f(0.0f, float(height), 1.0f);
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

void Q5GL::PaintBkPicture(int32_t layout) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    LoadPixelFrame();

    const int32_t kind = layout & q5_VIEWPORT::kLayoutMask;
    if (bkImage->textureData != nullptr) {
        glBindTexture(GL_TEXTURE_2D, bkImage->textureData->texture[kSlotColour].name);
        const GLint wrap = kind == kTile ? GL_REPEAT : GL_CLAMP;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (layout & q5_VIEWPORT::kNearestFilter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }
    // With GL_DECAL the white shows only where the picture's alpha is below 1.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    SetColor(0xFFFFFFul);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);

    // Texture row t = 1 is the picture's top row: the picture is upright.
    const float w = float(width), h = float(height);
    const float pw = float(bkImage->width), ph = float(bkImage->height);
    glBegin(GL_QUADS);
    switch (kind) {
    case kStretch:
        TexturedVertex(0, 1, 0, 0);
        TexturedVertex(1, 1, w, 0);
        TexturedVertex(1, 0, w, h);
        TexturedVertex(0, 0, 0, h);
        break;
    case kTile: {
        // A tile edge lies on the top edge of the view.
        const float sx = w / pw, sy = h / ph, c = std::ceil(sy);
        TexturedVertex(0, c, 0, 0);
        TexturedVertex(sx, c, w, 0);
        TexturedVertex(sx, c - sy, w, h);
        TexturedVertex(0, c - sy, 0, h);
        break;
    }
    case kCentre: {
        const float dx = (w - pw) * 0.5f, dy = (h - ph) * 0.5f;
        TexturedVertex(0, 1, dx, dy);
        TexturedVertex(1, 1, w - dx, dy);
        TexturedVertex(1, 0, w - dx, h - dy);
        TexturedVertex(0, 0, dx, h - dy);
        break;
    }
    default:
        break; // other layouts draw no picture
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    mLastMaterial = nullptr;
    mLastAlpha = 1.0f;
}
