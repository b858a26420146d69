/*
 * Works out the GL matrices a frame should have. The margin moves both depth planes before either
 * kind of projection is built, and in perspective the moved near plane also sets the frustum's
 * width and height.
 */
#include "tests/support/frame_rules.h"

#include <cmath>
#include <cstring>

namespace q5test {

float FrameMargin(double nearDistance, double farDistance) {
    float margin = float(std::fabs(nearDistance - farDistance) / 200.0);
    // With near 1 and far 1001 the margin of 5 would put the near plane behind the eye, so it
    // becomes 0.33 and the plane lands at 0.67.
    if (margin > nearDistance)
        margin = float(nearDistance * 0.33);
    return margin;
}

host::GlMatrix ExpectedFrameProjection(q5_CAMERA& c, const host::Camera::Window& w) {
    const float margin = FrameMargin(c.nearDistance, c.farDistance);
    const double zNearBox = c.nearDistance - margin, zFar = c.farDistance + margin;
    if (c.IsOrthographic()) {
        if (w.subView)
            return host::GlOrtho(c.orthoRect[0], c.orthoRect[1], -c.orthoRect[3], -c.orthoRect[2],
                                 zNearBox, zFar);
        return host::GlOrtho(-c.orthoHalfWidth, c.orthoHalfWidth, -c.orthoHalfHeight,
                             c.orthoHalfHeight, zNearBox, zFar);
    }
    // The camera's half angle spans half the width at the near plane, so
    // every plane keeps the field of view; the vertical extent follows the
    // aspect ratio in single precision.
    const double d = zNearBox;
    // Near 1 and far 201 give a margin of exactly 1 and d = 0, which a frustum cannot take, so
    // near itself is used.
    const double zNear = d > 0.0 ? d : (c.nearDistance > 0.0 ? c.nearDistance : 0.001);
    const float t = float(zNear * std::tan(c.halfFieldOfView));
    const float u = t * float(w.height) / float(w.width);
    float l = -t, r = t, b = -u, tp = u;
    if (w.subView) {
        // With t = 1, shiftX 0.5 and zoomX 2, l and r go from -1.5 and 0.5 to -0.75 and 0.25.
        l = -t - w.shiftX * t;
        r = t - w.shiftX * t;
        b = -u + w.shiftY * u;
        tp = u + w.shiftY * u;
        if (w.zoomX != 0.0f) {
            l /= w.zoomX;
            r /= w.zoomX;
            b /= w.zoomY;
            tp /= w.zoomY;
        }
    }
    return host::GlFrustum(l, r, b, tp, zNear, zFar);
}

host::GlMatrix ExpectedFrameModelView(const q5_CAMERA& camera) {
    host::GlMatrix view;
    std::memcpy(view.data(), &camera.view, sizeof(double) * 16);
    return host::GlMultiply(host::GlScale(-1, 1, -1), view);
}

} // namespace q5test
