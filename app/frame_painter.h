// One frame of a view through the driver's operations, in the order the
// driver expects: begin, size, background, clear, the model in the paint
// mode, text, end, read-back, present.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/view_scene.h"
#include "host/context.h"
#include "plugin/q5_driver.h"

namespace q5view {

struct FrameRequest {
    PaintMode mode = PaintMode::kSolid;
    bool textures = true;
    bool background = true; // the gradient or picture; else the plain colour
    uint32_t colour = 0x00402010;
    uint32_t gradient = 0x00C08040;
    // Both sides of every face: no back-face culling (the solid paint's
    // flag 0x20) and two-sided lighting (the scene option the driver reads).
    bool bothSides = false;
    // Edges smoothed by the driver's samples, where its visual has them.
    bool antiAliased = true;
    std::wstring text;
    std::vector<std::wstring> overlay; // lines under the text: the help
    std::vector<host::Mesh*> guides;   // lines-only meshes painted over the model
    // The model's object matrix (the window's quarter turns); null: the
    // identity. The guides stay in the world.
    const MATRIX3D* modelMatrix = nullptr;
    // The host's glyph lists live in the driver's context and take an X
    // round trip per glyph to make: a view makes them for its first frame
    // with text and sets this false for the next ones.
    bool buildGlyphs = true;
    host::Picture* readBack = nullptr; // filled by Present when given
};

struct FrameResult {
    // Q5_DONE painted, Q5_STOPPED stopped by the progress check (cancelled),
    // Q5_NOT_OFFERED the mode's operation is not offered by the driver,
    // Q5_NOT_DONE the driver painted nothing.
    int32_t status = Q5_DONE;
    double milliseconds = 0;
    std::string failedOperation; // the operation that answered Q5_NOT_OFFERED or Q5_NOT_DONE
};

// The overlay's lines are this many pixels apart.
constexpr int kOverlayLineHeight = 15;

// The solid paint goes in pieces of this many faces, so that a large model
// reports progress and a cancel takes effect between pieces.
constexpr uint32_t kFacesPerPiece = 8192;

// "wire painting is not offered by this driver (PaintWired answers -4)" and
// the like, for a result whose status is Q5_NOT_OFFERED or Q5_NOT_DONE.
std::string FailureText(const FrameResult& result, PaintMode mode);

// `progress` is called with the painted share (0..1) between pieces.
FrameResult PaintFrame(DRIVER3D* driver, SceneContent& content, ViewCamera& camera,
                       const FrameRequest& request,
                       const std::function<void(double)>& progress = nullptr);

} // namespace q5view
