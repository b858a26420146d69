// Viewport, projection and object transforms.
#include <cmath>
#include <cstring>

#include "drvOpenGL/Q5GL.h"

// Sets the viewport, the projection, the object transform and the depth offset of the GL view.
// SetProjectMatrix takes its aspect ratio from the width and height stored here, so a valid size
// must come first. Object matrices work as a stack: a call with a matrix pushes and a call with
// null pops, so the two must be paired.
int32_t Q5GL::SetSize(int32_t newWidth, int32_t newHeight) {
    if (newWidth <= 0 || newHeight <= 0) {
        // Keep the stored size; GL still needs a valid viewport.
        glViewport(0, 0, 1, 1);
        return 1;
    }
    if (newWidth == width && newHeight == height)
        return 1;
    width = newWidth;
    height = newHeight;
    glViewport(0, 0, width, height);
    return 1;
}

// Multiplies the current matrix; the matrix mode is the caller's.
void Q5GL::SetProjectMatrix(float margin, float shift) {
    q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
    if (camera == nullptr)
        return;
    const double nearDistance = camera->nearDistance;
    const double farDistance = camera->farDistance;
    if (camera->IsOrthographic()) {
        if (subView != 0) {
            const float* r = camera->orthoRect;
            glOrtho(r[0], r[1], -r[3], -r[2], nearDistance - margin, farDistance + margin);
        } else {
            const double hw = camera->orthoHalfWidth, hh = camera->orthoHalfHeight;
            glOrtho(-hw, hw, -hh, hh, nearDistance - margin, farDistance + margin);
        }
        return;
    }
    const double d = nearDistance - margin;
    double zNear = d + shift;
    if (zNear <= 0.0)
        zNear = nearDistance > 0.0 ? nearDistance : 0.001;
    const double zFar = farDistance + margin + shift;
    // The angle sets the horizontal extent at the near plane, so a shifted
    // or fallen-back near plane keeps the camera's field of view; the
    // vertical extent follows the aspect ratio, in single precision.
    const float t = float(zNear * std::tan(camera->halfFieldOfView));
    const float u = t * float(height) / float(width);
    float left = -t, right = t, bottom = -u, top = u;
    if (subView != 0) {
        left = -t - viewShiftX * t;
        right = t - viewShiftX * t;
        bottom = -u + viewShiftY * u;
        top = u + viewShiftY * u;
        if (viewZoomX != 0.0f) {
            left /= viewZoomX;
            right /= viewZoomX;
            bottom /= viewZoomY;
            top /= viewZoomY;
        }
    }
    glFrustum(left, right, bottom, top, zNear, zFar);
}

float Q5GL::DepthMargin() {
    q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
    if (camera == nullptr)
        return 0.0f;
    const double nearDistance = camera->nearDistance;
    // One 200th of the depth range. Near 1 and far 101 give 0.5; near 1 and far 1001 would give 5,
    // beyond the near plane, so 0.33 is returned.
    float margin = float(std::fabs(nearDistance - camera->farDistance) / 200.0);
    // A margin past the near plane would put it behind the eye: a mirrored
    // frustum, or GL_INVALID_VALUE from glFrustum.
    if (margin > nearDistance)
        margin = float(nearDistance * 0.33);
    return margin;
}

// Multiplies onto the current matrix rather than replacing it, so the caller picks the matrix mode
// and what lies beneath.
void LoadMatrix(const MATRIX3D& matrix) {
    GLdouble aligned[16];
    std::memcpy(aligned, &matrix, sizeof aligned);
    glMultMatrixd(aligned);
}

void Q5GL::gpuSetObjectMatrix(const MATRIX3D* matrix) {
    glMatrixMode(GL_MODELVIEW);
    if (matrix != nullptr) {
        // Each level pushes, even one that adds no transform, so that every null call has a matrix
        // to pop.
        ++mObjectDepth;
        glPushMatrix();
        // Nested object matrices are pushed but not multiplied.
        if (mObjectDepth <= 1)
            LoadMatrix(*matrix);
    } else {
        --mObjectDepth;
        glPopMatrix();
    }
}

int32_t Q5GL::SetMatrix(const MATRIX3D* matrix) {
    gpuSetObjectMatrix(matrix);
    if (matrix != nullptr)
        std::memcpy(&objectMatrix, matrix, sizeof objectMatrix);
    else
        objectMatrix.IdentityMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Replaces the product left on top of the stack by the call above. The result is the view
    // matrix times this object's matrix at any nesting depth, or the bare view matrix after a null
    // call.
    glLoadMatrixd(mViewMatrix);
    if (matrix != nullptr)
        LoadMatrix(*matrix);
    return 1;
}

int32_t Q5GL::OffsetZ(int32_t delta) {
    // Offsets add up, so a caller undoes its own with the opposite delta: 2 followed by -2 returns
    // to zero and switches polygon offset off.
    mDepthOffset += delta;
    if (mDepthOffset != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glPolygonOffset(1.0f, float(mDepthOffset));
    } else {
        glPolygonOffset(0.0f, 0.0f);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    return 1;
}

int32_t Q5GL::SetPos(int32_t x, int32_t y) {
    if (x == mWindowX && y == mWindowY)
        return 1;
    mWindowX = x;
    mWindowY = y;
    // The move is only recorded here; an unchanged position does not raise the flag.
    mStateFlags |= kWindowMoved;
    return 1;
}
