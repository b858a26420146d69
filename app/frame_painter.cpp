#include "app/frame_painter.h"

#include <algorithm>
#include <chrono>

#include "host/glyph_lists.h"
#include "host/render_spec.h"

namespace q5view {
namespace {

constexpr unsigned long kWireColour = 0x00E0E0E0;
constexpr unsigned long kOverlayColour = 0x00202020;
constexpr unsigned long kPointColour = 0x00FFFFFF;
constexpr uint32_t kWireFaceColours = 0x01;
constexpr uint32_t kWireOverlay = 0x08;

bool Cancelled(const DRIVER3D* driver) {
    return driver->hostContext != nullptr && driver->hostContext->cancel != 0;
}

FrameResult Answer(int32_t answer, const char* operation) {
    FrameResult result;
    result.status = answer;
    if (answer == -4 || answer == 0)
        result.failedOperation = operation;
    return result;
}

FrameResult PaintSolidPieces(DRIVER3D* driver, host::Mesh& mesh, bool textures,
                             const std::function<void(double)>& progress) {
    const uint32_t faces = mesh.FaceCount();
    const uint8_t flags = textures ? RENDER_SPEC::kTexturesOn : 0;
    for (uint32_t first = 0; first < faces; first += kFacesPerPiece) {
        const uint32_t count = std::min(kFacesPerPiece, faces - first);
        const RENDER_SPEC spec = host::MakeRenderSpec(first, count, 1.0f, flags);
        const int32_t answer = driver->PaintSolid(mesh.Record(), &spec);
        // A cancel that comes while the last range's passes are drawn still
        // counts as painted for the driver; the frame is cut all the same.
        if (answer == -1 || Cancelled(driver))
            return Answer(-1, "PaintSolid");
        if (answer != 1)
            return Answer(answer, "PaintSolid");
        if (progress)
            progress(double(first + count) / faces);
    }
    return Answer(1, "PaintSolid");
}

FrameResult PaintModel(DRIVER3D* driver, host::Mesh& mesh, const FrameRequest& request,
                       const std::function<void(double)>& progress) {
    switch (request.mode) {
    case PaintMode::kSolid:
        return PaintSolidPieces(driver, mesh, request.textures, progress);
    case PaintMode::kHidden: {
        FrameResult solid = PaintSolidPieces(driver, mesh, request.textures, progress);
        if (solid.status != 1)
            return solid;
        return Answer(driver->PaintWired(mesh.Record(), kOverlayColour, kWireOverlay),
                      "PaintWired");
    }
    case PaintMode::kWire:
        return Answer(driver->PaintWired(mesh.Record(), kWireColour, kWireFaceColours),
                      "PaintWired");
    case PaintMode::kPoints:
        return Answer(driver->PaintVertexes(mesh.Record(), kPointColour), "PaintVertexes");
    case PaintMode::kLines:
        return Answer(driver->PaintLines(mesh.Record()), "PaintLines");
    }
    return Answer(0, "?");
}

} // namespace

std::string FailureText(const FrameResult& result, PaintMode mode) {
    const std::string what = std::string(ModeName(mode)) + " painting ";
    const std::string answer =
        " (" + result.failedOperation + " answers " + std::to_string(result.status) + ")";
    if (result.status == -4)
        return what + "is not offered by this driver" + answer;
    return what + "drew nothing" + answer;
}

FrameResult PaintFrame(DRIVER3D* driver, SceneContent& content, ViewCamera& camera,
                       const FrameRequest& request, const std::function<void(double)>& progress) {
    const auto start = std::chrono::steady_clock::now();
    camera.AimLights(content);
    host::Scene* scene = content.GetScene();
    scene->Settings2().secondBackground = request.background ? request.gradient : request.colour;

    driver->RenderPhase(RPHASE_BEGIN);
    host::BuildGlyphLists(); // in the driver's context, current in the frame
    driver->SetSize(camera.Width(), camera.Height());
    host::Picture* background = request.background ? content.Background() : nullptr;
    driver->SetBkImage(background != nullptr ? background->Record() : nullptr);
    driver->Clear(request.colour);
    FrameResult result;
    if (host::Mesh* mesh = content.GetMesh()) {
        MATRIX3D identity;
        identity.IdentityMatrix();
        driver->SetMatrix(&identity);
        result = PaintModel(driver, *mesh, request, progress);
        driver->SetMatrix(nullptr);
    }
    if (!request.text.empty()) {
        tagRECT rect{10, 10, camera.Width() - 10, 30};
        driver->RenderText(rect, request.text.c_str(), 0x00FFFFFF);
    }
    driver->RenderPhase(RPHASE_END);
    driver->SetImage(request.readBack != nullptr ? request.readBack->Record() : nullptr);
    driver->Present(nullptr, nullptr);
    driver->SetBkImage(nullptr);
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace q5view
