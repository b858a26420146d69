// The reference host's camera (the viewport's camera object as the driver
// sees it), perspective or orthographic, built from eye, target and up.
//
// The camera frame: the view matrix (row vectors, p_camera = p_world x V)
// takes world points to a right-handed frame with x to the left, y up and
// z along the viewing direction. The driver turns it half a turn about y
// (glScalef(-1, 1, -1)) into GL's eye frame, which looks down -z with x to
// the right. The reflection code's camera matrix (offset 268) is the same
// matrix as the view matrix.
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 5 is
// orthographic, 11 screen to raster, 26 position.
#pragma once

#include <cstdint>

#include "host/gl_matrix.h"
#include "host/ref.h"
#include "plugin/records/view.h"

namespace host {

class Camera {
public:
    // `halfFieldOfView`: half the horizontal angle, radians.
    static Ref<Camera> Perspective(POINT3D eye, POINT3D target, POINT3D up, double halfFieldOfView,
                                   double nearDistance, double farDistance);
    static Ref<Camera> Orthographic(POINT3D eye, POINT3D target, POINT3D up, float halfWidth,
                                    float halfHeight, double nearDistance, double farDistance);

    q5_CAMERA* Record() { return &record_; }
    const q5_CAMERA* Record() const { return &record_; }
    static Camera* From(const void* record) {
        return reinterpret_cast<Camera*>(const_cast<void*>(record));
    }

    // Places the camera. When `up` is parallel to the viewing direction the
    // world axis least aligned with it is used instead.
    void LookAt(POINT3D eye, POINT3D target, POINT3D up);
    bool IsOrthographic() const { return orthographic_; }
    POINT3D Position() const { return eye_; }
    void SetOrthoRect(float r0, float r1, float r2, float r3);

    // What the host gives the driver besides the camera and that the driver's
    // projection depends on: the view size (SetSize) and the sub-view fields
    // of the driver header. The raster conversion uses them.
    struct Window {
        int32_t width = 1;
        int32_t height = 1;
        bool subView = false;
        float shiftX = 0.0f, shiftY = 0.0f, zoomX = 1.0f, zoomY = 1.0f;
    };
    void SetWindow(const Window& window) { window_ = window; }
    void SetWindowSize(int32_t width, int32_t height) {
        window_.width = width;
        window_.height = height;
    }
    const Window& GetWindow() const { return window_; }

    // The projection and model-view the driver sets up for a frame with this
    // camera: the depth margin of the frame (|near - far| / 200, or
    // near x 0.33 when that is larger than near), a frustum whose horizontal
    // extent the angle sets, or the orthographic box; then the half turn and
    // the view matrix.
    GlMatrix FrameProjection() const;
    GlMatrix FrameModelView() const;

    // Position 11: (x, y, z) with x, y the window pixel (y from the top) and
    // z the window depth (0 near, 1 far) becomes the world point that
    // glRasterPos3f, under FrameProjection and FrameModelView and the
    // viewport (0, 0, width, height), puts at exactly that window position.
    // Left unchanged when the matrices cannot be inverted.
    void ScreenToRaster(POINT3D* point) const;

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    static int LiveCount();

private:
    Camera();
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    q5_CAMERA record_; // must stay first: the driver sees this
    int32_t refs_ = 1;
    bool orthographic_ = false;
    POINT3D eye_{0, 0, 0};
    Window window_;
};

} // namespace host
