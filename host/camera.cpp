/*
 * Builds the view frame and projection of a reference-counted camera and shows it to the driver as
 * a record whose function table leads back to the object. The factories call LookAt, which fills
 * both matrices in record_, and store the clip distances and the angle or box beside them.
 * FrameProjection and FrameModelView derive GL matrices from that record and window_ on each call.
 * ScreenToRaster inverts their product, so the window size must be set before a pixel is
 * converted.
 */
#include "host/camera.h"

#include <cmath>
#include <cstring>

#include "host/slot_table.h"
#include "host/vec_math.h"

namespace host {
namespace {
struct CameraTag {
    static constexpr const char kName[] = "camera";
};

// The cast adds no offset, so it finds the camera only while record_ is its first member.
Camera* Self(const void* record) { return Camera::From(record); }

// Drops the references of all holders, not just the caller's. Release returns a literal 0 after
// deleting, so the loop ends without touching the freed object.
void DestroyThunk(const void* self) {
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
bool IsOrthographicThunk(const void* self) { return Self(self)->IsOrthographic(); }
void ScreenToRasterThunk(const void* self, POINT3D* point) {
    if (point != nullptr)
        Self(self)->ScreenToRaster(point);
}
POINT3D PositionThunk(const void* self) { return Self(self)->Position(); }

using CameraTable = SlotTable<CameraTag, 32>;

// Built once, on the first call, and kept until the program ends, because the record of each
// camera points into it.
const CameraTable& Table() {
    static const CameraTable table = [] {
        CameraTable t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(2, &ReleaseThunk)
            .Set(q5_CAMERA::kIsOrthographic, &IsOrthographicThunk)
            .Set(q5_CAMERA::kScreenToRaster, &ScreenToRasterThunk)
            .Set(q5_CAMERA::kPosition, &PositionThunk);
        return t;
    }();
    return table;
}

int gLiveCameras = 0;

// The view matrix of a camera at `eye` whose frame has axes left, up and
// forward: p_camera = (p - eye) . axis, for row vectors.
MATRIX3D ViewMatrix(const POINT3D& eye, const POINT3D& left, const POINT3D& up,
                    const POINT3D& forward) {
    MATRIX3D m;
    m.IdentityMatrix();
    const POINT3D axes[3] = {left, up, forward};
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = axes[c].x;
        m.m[1][c] = axes[c].y;
        m.m[2][c] = axes[c].z;
        // This row moves the eye to the origin: for p = eye, each column sums to eye . axis - eye
        // . axis = 0.
        m.m[3][c] = -Dot(eye, axes[c]);
    }
    return m;
}
} // namespace

Camera::Camera() : record_{} {
    record_.vtable = Table().Table();
    ++gLiveCameras;
}

Camera::~Camera() { --gLiveCameras; }

int Camera::LiveCount() { return gLiveCameras; }

int32_t Camera::Release() {
    if (--refs_ == 0) {
        delete this;
        return 0;
    }
    return refs_;
}

Ref<Camera> Camera::Perspective(POINT3D eye, POINT3D target, POINT3D up, double halfFieldOfView,
                                double nearDistance, double farDistance) {
    Ref<Camera> camera = Ref<Camera>::Adopt(new Camera());
    camera->LookAt(eye, target, up);
    camera->record_.halfFieldOfView = halfFieldOfView;
    camera->record_.nearDistance = nearDistance;
    camera->record_.farDistance = farDistance;
    return camera;
}

Ref<Camera> Camera::Orthographic(POINT3D eye, POINT3D target, POINT3D up, float halfWidth,
                                 float halfHeight, double nearDistance, double farDistance) {
    Ref<Camera> camera = Ref<Camera>::Adopt(new Camera());
    camera->orthographic_ = true;
    camera->LookAt(eye, target, up);
    camera->record_.orthoHalfWidth = halfWidth;
    camera->record_.orthoHalfHeight = halfHeight;
    // Starts the rectangle as the full box, so a sub-view shows the same extent until SetOrthoRect
    // is called again.
    camera->SetOrthoRect(-halfWidth, halfWidth, -halfHeight, halfHeight);
    camera->record_.nearDistance = nearDistance;
    camera->record_.farDistance = farDistance;
    return camera;
}

void Camera::LookAt(POINT3D eye, POINT3D target, POINT3D up) {
    eye_ = eye;
    const POINT3D forward = Normalized(Sub(target, eye));
    POINT3D left = Cross(up, forward);
    // forward has length 1, so this compares the sine of the angle between up and forward with
    // 1e-6. The replacement is the first of x and y on which forward has a component below 0.5,
    // else z, which keeps the cross product well away from zero.
    if (Length(left) < 1e-6f * Length(up) || Length(up) == 0.0f) {
        const POINT3D axis = std::fabs(forward.x) < 0.5f   ? POINT3D{1, 0, 0}
                             : std::fabs(forward.y) < 0.5f ? POINT3D{0, 1, 0}
                                                           : POINT3D{0, 0, 1};
        left = Cross(axis, forward);
    }
    left = Normalized(left);
    const POINT3D trueUp = Cross(forward, left);
    record_.view = ViewMatrix(eye, left, trueUp, forward);
    record_.cameraMatrix = record_.view;
}

void Camera::SetOrthoRect(float r0, float r1, float r2, float r3) {
    record_.orthoRect[0] = r0;
    record_.orthoRect[1] = r1;
    record_.orthoRect[2] = r2;
    record_.orthoRect[3] = r3;
}

GlMatrix Camera::FrameProjection() const {
    const double nearDistance = record_.nearDistance, farDistance = record_.farDistance;
    // Widens the depth range at both ends. Near 10 and far 1010 give margin 5 and planes 5 and
    // 1015; near 1 and far 1001 also give 5, which exceeds near, so 0.33 is used and the near
    // plane stays in front of the eye at 0.67.
    float margin = float(std::fabs(nearDistance - farDistance) / 200.0);
    if (margin > nearDistance)
        margin = float(nearDistance * 0.33);
    if (orthographic_) {
        // The vertical pair is negated and swapped: orthoRect[3] gives the bottom and orthoRect[2]
        // the top.
        if (window_.subView)
            return GlOrtho(record_.orthoRect[0], record_.orthoRect[1], -record_.orthoRect[3],
                           -record_.orthoRect[2], nearDistance - margin, farDistance + margin);
        return GlOrtho(-record_.orthoHalfWidth, record_.orthoHalfWidth, -record_.orthoHalfHeight,
                       record_.orthoHalfHeight, nearDistance - margin, farDistance + margin);
    }
    const double d = nearDistance - margin;
    double zNear = d;
    if (zNear <= 0.0)
        zNear = nearDistance > 0.0 ? nearDistance : 0.001;
    const double zFar = farDistance + margin;
    const float t = float(d * std::tan(record_.halfFieldOfView));
    // The angle fixes the width; the height follows from the window's aspect, so 800 x 600 gives u
    // = 0.75 t.
    const float u = t * float(window_.height) / float(window_.width);
    float left = -t, right = t, bottom = -u, top = u;
    if (window_.subView) {
        // Shifts count in half extents: shiftX = 1 moves the range from -t..t to -2t..0, while
        // shiftY = 1 moves -u..u up to 0..2u. Zoom then divides the shifted edges, so the shift
        // shrinks with it.
        left = -t - window_.shiftX * t;
        right = t - window_.shiftX * t;
        bottom = -u + window_.shiftY * u;
        top = u + window_.shiftY * u;
        if (window_.zoomX != 0.0f) {
            left /= window_.zoomX;
            right /= window_.zoomX;
            bottom /= window_.zoomY;
            top /= window_.zoomY;
        }
    }
    return GlFrustum(left, right, bottom, top, zNear, zFar);
}

GlMatrix Camera::FrameModelView() const {
    // The view matrix's memory order is the order glMultMatrixd reads.
    GlMatrix view;
    std::memcpy(view.data(), &record_.view, sizeof view);
    // The scale stands on the left and so acts after the view: a point 5 ahead of the eye goes
    // from z = 5 to z = -5.
    return GlMultiply(GlScale(-1.0, 1.0, -1.0), view);
}

void Camera::ScreenToRaster(POINT3D* point) const {
    GlMatrix inverse;
    if (!GlInvert(GlMultiply(FrameProjection(), FrameModelView()), &inverse))
        return;
    const double w = window_.width, h = window_.height;
    // Undoes the viewport and depth range, flipping y. In an 800 x 600 window, (200, 150, 0)
    // becomes (-0.5, 0.5, -1).
    const std::array<double, 4> ndc = {2.0 * point->x / w - 1.0, 2.0 * (h - point->y) / h - 1.0,
                                       2.0 * point->z - 1.0, 1.0};
    const std::array<double, 4> p = GlTransform(inverse, ndc);
    if (p[3] == 0.0)
        return;
    *point = {float(p[0] / p[3]), float(p[1] / p[3]), float(p[2] / p[3])};
}

} // namespace host
