// What a frame's GL matrices must be, worked out in the tests from the frame
// rules (independently of the driver and of the host camera's own copy):
// the depth margin, the projection of a camera for a view size and sub-view,
// and the model-view of the camera turned half a turn about y.
#pragma once

#include "host/camera.h"
#include "host/gl_matrix.h"
#include "plugin/records/view.h"

namespace q5test {

// |near - far| / 200, or near x 0.33 when that is larger than near.
float FrameMargin(double nearDistance, double farDistance);

// The projection of `camera` for a view of `window`'s size and sub-view.
host::GlMatrix ExpectedFrameProjection(q5_CAMERA& camera, const host::Camera::Window& window);

// Scale(-1, 1, -1) x the camera's view matrix.
host::GlMatrix ExpectedFrameModelView(const q5_CAMERA& camera);

} // namespace q5test
