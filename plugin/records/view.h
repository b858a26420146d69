// The host viewport (q5_VIEWPORT) and its camera object.
#pragma once

#include <cstdint>

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "common/host_call.h"
#include "plugin/layout.h"

struct TSCENE3D;

#pragma pack(push, 1)

// The record the viewport points to at offset 12: it names the scene shown.
struct q5_SCENEHOLDER {
    uint8_t hostReserved0[32];
    TSCENE3D* scene; // read without assuming alignment
};

struct q5_CAMERA {
    enum Slot { kIsOrthographic = 5, kScreenToRaster = 11, kPosition = 26 };

    const void* const* vtable;
    uint8_t hostReserved0[8];
    MATRIX3D view; // loaded as the GL model-view base
    uint8_t hostReserved1[128];
    MATRIX3D cameraMatrix; // the reflection matrix derives from it
    uint8_t hostReserved2[228];
    double nearDistance;
    double farDistance;
    uint8_t hostReserved3[16];
    uint8_t sectionClipping; // written by the driver
    uint8_t hostReserved4[143];
    float orthoHalfWidth;
    float orthoHalfHeight;
    float orthoRect[4]; // explicit orthographic rectangle of sub-views
    uint8_t hostReserved5[40];
    double halfFieldOfView; // horizontal, radians

    bool IsOrthographic() { return q5::CallSlot<bool>(this, kIsOrthographic); }
    // Converts a window point in place (x, y in pixels, y from the top; z a
    // window depth from 0 near to 1 far) to the point that glRasterPos maps
    // onto that pixel under the frame's projection and the camera's view.
    void ScreenToRaster(POINT3D* point) { q5::CallSlot<void>(this, kScreenToRaster, point); }
    POINT3D Position() { return q5::CallSlot<POINT3D>(this, kPosition); }
};

struct q5_VIEWPORT {
    enum LayoutBit : int32_t { kLayoutMask = 0x7F, kNearestFilter = 0x80 };

    uint8_t hostReserved0[12];
    q5_SCENEHOLDER* holder;
    uint8_t hostReserved1[12];
    q5_CAMERA* camera;
    uint8_t hostReserved2[64];
    int32_t backgroundLayout; // 0 stretch, 1 tile, 2 centre; negative: the scene's
};

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(q5_SCENEHOLDER, scene, 32, 0);
Q5_CHECK_OFFSET(q5_CAMERA, view, 12, 1);
Q5_CHECK_OFFSET(q5_CAMERA, cameraMatrix, 268, 1);
Q5_CHECK_OFFSET(q5_CAMERA, nearDistance, 624, 1);
Q5_CHECK_OFFSET(q5_CAMERA, farDistance, 632, 1);
Q5_CHECK_OFFSET(q5_CAMERA, sectionClipping, 656, 1);
Q5_CHECK_OFFSET(q5_CAMERA, orthoHalfWidth, 800, 1);
Q5_CHECK_OFFSET(q5_CAMERA, orthoHalfHeight, 804, 1);
Q5_CHECK_OFFSET(q5_CAMERA, orthoRect, 808, 1);
Q5_CHECK_OFFSET(q5_CAMERA, halfFieldOfView, 864, 1);
Q5_CHECK_OFFSET(q5_VIEWPORT, holder, 12, 0);
Q5_CHECK_OFFSET(q5_VIEWPORT, camera, 28, 1);
Q5_CHECK_OFFSET(q5_VIEWPORT, backgroundLayout, 96, 2);
Q5_LAYOUT_CHECKS_END
