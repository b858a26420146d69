#include "app/frame_painter.h"

#include <algorithm>
#include <chrono>

#include "host/glyph_lists.h"
#include "host/render_spec.h"
#include "plugin/q5_constants.h"

namespace q5view {
namespace {

constexpr unsigned long kWireColour = 0x00E0E0E0;
constexpr unsigned long kOverlayColour = 0x00202020;
constexpr unsigned long kPointColour = 0x00FFFFFF;
// The file's points without colours of their own: near white, as its lines
// in a stand-in material.
constexpr unsigned long kFilePointColour = 0x00E0E0E0;
constexpr uint32_t kWireFaceColours = 0x01;
constexpr uint32_t kWireOverlay = 0x08;
// The overlay's panel: near black, its top byte the driver's transparency
// (alpha (255 - 0x59) / 255, about 0.65).
constexpr unsigned long kPanelColour = 0x59101010;
constexpr tagRECT kPanelMargin{6, 4, 8, 6}; // left, top, right, bottom
constexpr float kOverlayDepth = 0.1f;       // window depth, as the driver's text
constexpr int32_t kParamDepthTest = 1001;

// A driver without a host context can't be cancelled, so it counts as running on.
bool Cancelled(const DRIVER3D* driver) {
    return driver->hostContext != nullptr && driver->hostContext->cancel != 0;
}

FrameResult Answer(int32_t answer, const char* operation) {
    FrameResult result;
    result.status = answer;
    if (answer == Q5_NOT_OFFERED || answer == Q5_NOT_DONE)
        result.failedOperation = operation;
    return result;
}

// The opaque runs first, then the transparent ones blended over them.
FrameResult PaintSolidPieces(DRIVER3D* driver, const SceneContent& content,
                             const FrameRequest& request,
                             const std::function<void(double)>& progress) {
    const uint32_t faces = content.FaceCount();
    uint32_t painted = 0;
    for (const bool transparent : {false, true}) {
        uint8_t flags = request.textures ? RENDER_SPEC::kTexturesOn : 0;
        if (request.bothSides)
            flags |= RENDER_SPEC::kNoBackFaceCulling;
        if (transparent)
            flags |= RENDER_SPEC::kTransparent;
        for (const SceneContent::FaceRun& run : content.Runs()) {
            if (run.transparent != transparent)
                continue;
            for (uint32_t first = run.first; first < run.first + run.count;
                 first += kFacesPerPiece) {
                const uint32_t count = std::min(kFacesPerPiece, run.first + run.count - first);
                const RENDER_SPEC spec = host::MakeRenderSpec(first, count, 1.0f, flags);
                const int32_t answer = driver->PaintSolid(run.mesh->Record(), &spec);
                // The cancel word cuts the frame between pieces too, where
                // the driver is not asked.
                if (answer == -1 || Cancelled(driver))
                    return Answer(-1, "PaintSolid");
                if (answer != 1)
                    return Answer(answer, "PaintSolid");
                painted += count;
                if (progress)
                    progress(double(painted) / faces);
            }
        }
    }
    return Answer(1, "PaintSolid");
}

// The mode's paint of one object, for the paints that go by whole objects.
FrameResult PaintObject(DRIVER3D* driver, TOBJ3D* object, PaintMode mode) {
    switch (mode) {
    case PaintMode::kSolid:
        break;
    case PaintMode::kHidden:
        return Answer(driver->PaintWired(object, kOverlayColour, kWireOverlay), "PaintWired");
    case PaintMode::kWire:
        return Answer(driver->PaintWired(object, kWireColour, kWireFaceColours), "PaintWired");
    case PaintMode::kPoints:
        return Answer(driver->PaintVertexes(object, kPointColour), "PaintVertexes");
    case PaintMode::kLines:
        return Answer(driver->PaintLines(object), "PaintLines");
    }
    return Answer(0, "?");
}

// The file's own lines (polylines, not the polygon outlines) over its
// faces; the lines mode has drawn them already.
FrameResult PaintFileLines(DRIVER3D* driver, const SceneContent& content,
                           const FrameRequest& request) {
    if (request.mode == PaintMode::kLines || content.Model().lines == 0)
        return Answer(1, "PaintLines");
    return Answer(driver->PaintLines(content.GetMesh()->Record()), "PaintLines");
}

// The file's points: 3-pixel points whatever the model's size, in their
// own colours where the file gives them.
FrameResult PaintFilePoints(DRIVER3D* driver, const SceneContent& content) {
    host::Mesh* points = content.Model().points.get();
    if (points == nullptr)
        return Answer(1, "PaintVertexes");
    if (points->Record()->colours != nullptr)
        return Answer(driver->PaintPointed2(points->Record()), "PaintPointed2");
    return Answer(driver->PaintVertexes(points->Record(), kFilePointColour), "PaintVertexes");
}

// The file's faces in the request's mode, object after object: a model of
// lines and points alone has none for the solid and wire paints.
FrameResult PaintFaces(DRIVER3D* driver, const SceneContent& content, const FrameRequest& request,
                       const std::function<void(double)>& progress) {
    if (request.mode == PaintMode::kSolid)
        return PaintSolidPieces(driver, content, request, progress);
    const bool noFaces = content.FaceCount() == 0;
    if ((request.mode == PaintMode::kHidden || request.mode == PaintMode::kWire) && noFaces)
        return Answer(1, "PaintWired");
    if (request.mode == PaintMode::kHidden) {
        FrameResult solid = PaintSolidPieces(driver, content, request, progress);
        if (solid.status != 1)
            return solid;
    }
    FrameResult result = Answer(1, "?");
    for (host::Mesh* mesh : content.Objects()) {
        result = PaintObject(driver, mesh->Record(), request.mode);
        if (result.status != 1)
            break;
    }
    return result;
}

FrameResult PaintModel(DRIVER3D* driver, const SceneContent& content, const FrameRequest& request,
                       const std::function<void(double)>& progress) {
    // The points mode draws every vertex: the file's points go first, so
    // that their colours keep the depth the white dots then fail on.
    const bool pointsFirst = request.mode == PaintMode::kPoints;
    FrameResult result = pointsFirst ? PaintFilePoints(driver, content) : Answer(1, "");
    if (result.status == 1)
        result = PaintFaces(driver, content, request, progress);
    if (result.status == 1)
        result = PaintFileLines(driver, content, request);
    if (result.status == 1 && !pointsFirst)
        result = PaintFilePoints(driver, content);
    return result;
}

// White over a black shadow one pixel down and right: readable over any
// model and background.
void PaintTextLine(DRIVER3D* driver, const ViewCamera& camera, int top, const std::wstring& text) {
    const std::wstring drawable = host::DrawableText(text);
    tagRECT shadow{11, top + 1, camera.Width() - 9, top + 21};
    driver->RenderText(shadow, drawable.c_str(), 0x00000000);
    tagRECT rect{10, top, camera.Width() - 10, top + 20};
    driver->RenderText(rect, drawable.c_str(), 0x00FFFFFF);
}

// A dark translucent panel behind the overlay's lines (from `top`), so that
// they read over a white model too: a face of the driver's, its corners the
// world points that fall on the panel's window pixels near the eye.
void PaintOverlayPanel(DRIVER3D* driver, ViewCamera& camera, int top,
                       const std::vector<std::wstring>& lines) {
    std::size_t longest = 0;
    for (const std::wstring& text : lines)
        longest = std::max(longest, text.size());
    const int textRight = 10 + int(longest) * host::GlyphAdvance();
    const float left = float(kPanelMargin.left);
    const float right = float(std::min(camera.Width(), textRight + kPanelMargin.right));
    const float upper = float(top - kPanelMargin.top);
    const float lower = float(top + int(lines.size()) * kOverlayLineHeight + kPanelMargin.bottom);
    POINT3D corners[4] = {{left, upper, kOverlayDepth},
                          {right, upper, kOverlayDepth},
                          {right, lower, kOverlayDepth},
                          {left, lower, kOverlayDepth}};
    for (POINT3D& corner : corners)
        camera.GetCamera()->ScreenToRaster(&corner);
    driver->RenderFace(corners, nullptr, 4, kPanelColour, 0);
}

// The text at the top left, the overlay's lines under it on their panel;
// over the model whatever its depth.
void PaintTexts(DRIVER3D* driver, ViewCamera& camera, const FrameRequest& request) {
    driver->SetParam(kParamDepthTest, 0, Q5_VALUE_UNSIGNED);
    int top = 10;
    if (!request.text.empty()) {
        PaintTextLine(driver, camera, top, request.text);
        top += 2 * kOverlayLineHeight;
    }
    if (!request.overlay.empty())
        PaintOverlayPanel(driver, camera, top, request.overlay);
    for (const std::wstring& text : request.overlay) {
        PaintTextLine(driver, camera, top, text);
        top += kOverlayLineHeight;
    }
    driver->SetParam(kParamDepthTest, 1, Q5_VALUE_UNSIGNED);
}

constexpr uint8_t kTwoSidedLighting = 0x01; // of the scene settings' options

// GL state, so in the frame, with the driver's context current. A driver
// whose visual has no samples answers 0 and draws as it does.
void SetAntiAliasing(DRIVER3D* driver, const FrameRequest& request) {
    driver->SetParam(Q5_PARAM_MULTISAMPLE, request.antiAliased ? 1 : 0, Q5_VALUE_UNSIGNED);
}

} // namespace

std::string FailureText(const FrameResult& result, PaintMode mode) {
    const std::string what = std::string(ModeName(mode)) + " painting ";
    const std::string answer =
        " (" + result.failedOperation + " answers " + std::to_string(result.status) + ")";
    if (result.status == Q5_NOT_OFFERED)
        return what + "is not offered by this driver" + answer;
    return what + "drew nothing" + answer;
}

FrameResult PaintFrame(DRIVER3D* driver, SceneContent& content, ViewCamera& camera,
                       const FrameRequest& request, const std::function<void(double)>& progress) {
    const auto start = std::chrono::steady_clock::now();
    camera.AimLights(content);
    host::Scene* scene = content.GetScene();
    scene->Settings2().secondBackground = request.background ? request.gradient : request.colour;
    SceneSettings& settings = scene->Settings();
    settings.options = request.bothSides ? (settings.options | kTwoSidedLighting)
                                         : (settings.options & ~kTwoSidedLighting);

    driver->RenderPhase(RPHASE_BEGIN);
    SetAntiAliasing(driver, request);
    const bool texts = !request.text.empty() || !request.overlay.empty();
    if (request.buildGlyphs && texts)
        host::BuildGlyphLists(); // in the driver's context, current in the frame
    driver->SetSize(camera.Width(), camera.Height());
    host::Picture* background = request.background ? content.Background() : nullptr;
    driver->SetBkImage(background != nullptr ? background->Record() : nullptr);
    driver->Clear(request.colour);
    FrameResult result;
    MATRIX3D identity;
    identity.IdentityMatrix();
    driver->SetMatrix(request.modelMatrix != nullptr ? request.modelMatrix : &identity);
    if (content.GetMesh() != nullptr)
        result = PaintModel(driver, content, request, progress);
    driver->SetMatrix(&identity);
    for (host::Mesh* guide : request.guides)
        if (result.status == 1)
            driver->PaintLines(guide->Record());
    driver->SetMatrix(nullptr);
    if (texts)
        PaintTexts(driver, camera, request);
    driver->RenderPhase(RPHASE_END);
    driver->SetImage(request.readBack != nullptr ? request.readBack->Record() : nullptr);
    driver->Present(nullptr, nullptr);
    driver->SetBkImage(nullptr);
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace q5view
