// Four views in one process, each with its own driver, two of them sharing
// the textures of the others: frames drawn in turn show each view's own
// colour, and the operations a host may call while another context is
// current (texture loads, information, notifications) leave the caller's
// context current.
#include <gtest/gtest.h>

#include <GL/glx.h>

#include <array>
#include <memory>

#include "host/camera.h"
#include "host/picture.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "plugin/q5_driver.h"
#include "tests/support/gl_probe.h"
#include "tests/support/glx_window.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int kViews = 4;
constexpr int kSize = 24;
constexpr int kRounds = 3;

// The driver is a raw pointer that TearDown gives back through Release, while the other parts free
// themselves. Members are destroyed in reverse order, so the viewport goes before the camera it
// was built on.
struct View {
    std::unique_ptr<q5test::TestWindow> window;
    host::Ref<host::Camera> camera;
    std::unique_ptr<host::Viewport> viewport;
    DRIVER3D* driver = nullptr;
    int sharesWith = -1; // index of the driver that keeps this view's textures
};

class FourViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(q5test::InitGtk()) << "no display";
        scene = host::Scene::Create();
        // Views 0 and 1 keep their own textures; view 2 uses those of view 0 and view 3 those of
        // view 1. An index here must be lower than the view's own, because the loop attaches in
        // order and the keeper's driver has to exist already.
        const std::array<int, kViews> shares = {-1, -1, 0, 1};
        for (int i = 0; i < kViews; ++i) {
            View& v = views[i];
            v.window = std::make_unique<q5test::TestWindow>(kSize, kSize);
            v.camera = host::Camera::Perspective({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.5, 1.0, 100.0);
            v.camera->SetWindowSize(kSize, kSize);
            v.viewport = std::make_unique<host::Viewport>(scene.get(), v.camera.get());
            v.sharesWith = shares[i];
            v.driver = plugin.NewDriver();
            ASSERT_NE(v.driver, nullptr);
            DRIVER3D* share = v.sharesWith >= 0 ? views[v.sharesWith].driver : nullptr;
            ASSERT_EQ(v.driver->Attach(v.window->area(), v.viewport->Record(), share, 0), 1)
                << "view " << i;
        }
    }
    // GoogleTest also calls this after a failed assertion in SetUp, when later views still have a
    // null driver.
    void TearDown() override {
        // Sharing drivers first, then the ones that keep the textures.
        for (int i = kViews - 1; i >= 0; --i)
            if (views[i].driver != nullptr)
                views[i].driver->Release();
    }

    // Packs red in the low byte, then green, then blue. View 2 in round 1 gives red 140, green 30
    // and blue 120, that is 0x00781E8C. Red and blue tell the views apart and green tells the
    // rounds apart, so a stale frame differs as well as a foreign one.
    static unsigned long Colour(int view, int round) {
        return unsigned(40 + 50 * view) | unsigned(30 * round) << 8 |
               unsigned(200 - 40 * view) << 16;
    }

    // Declared before the scene and the views so that it is destroyed after them.
    q5test::LoadedPlugin plugin;
    host::Ref<host::Scene> scene;
    std::array<View, kViews> views;
};

TEST_F(FourViews, EachFrameShowsItsOwnViewsColour) {
    // Views change in the inner loop, so consecutive frames always belong to different drivers.
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kViews; ++i) {
            DRIVER3D* d = views[i].driver;
            const unsigned long colour = Colour(i, round);
            d->RenderPhase(RPHASE_BEGIN);
            d->SetSize(kSize, kSize);
            // All the views share this scene, so the value must be set again before each clear.
            scene->Settings2().secondBackground = uint32_t(colour);
            d->Clear(colour);
            const q5test::Rgba expected{int(colour & 0xFF), int(colour >> 8 & 0xFF),
                                        int(colour >> 16 & 0xFF), 0};
            // Samples the left edge, the middle and the right edge of the middle row, at x 0, 12
            // and 23, before the frame is ended and presented.
            for (int x : {0, kSize / 2, kSize - 1})
                EXPECT_TRUE(q5test::PixelNearRgb(x, kSize / 2, expected, 0))
                    << "view " << i << " round " << round;
            d->RenderPhase(RPHASE_END);
            d->Present(nullptr, nullptr);
        }
}

TEST_F(FourViews, CallsFromOutsideAFrameLeaveTheCallersContextCurrent) {
    q5test::GlxWindow caller(8, 8);
    ASSERT_TRUE(caller.Ok());
    const GLXContext callerContext = glXGetCurrentContext();
    const GLXDrawable callerDrawable = glXGetCurrentDrawable();
    ASSERT_NE(callerContext, nullptr);
    // Compares the drawable too, since the same context can be current on another window.
    auto expectCallers = [&](const char* what, int view) {
        EXPECT_EQ(glXGetCurrentContext(), callerContext) << what << " on view " << view;
        EXPECT_EQ(glXGetCurrentDrawable(), callerDrawable) << what << " on view " << view;
    };

    // Kept per view because unrelated contexts may hand out equal names; a name means something
    // only together with its keeper.
    std::array<GLuint, kViews> names{};
    std::array<host::Ref<host::Picture>, kViews> pictures;
    for (int i = 0; i < kViews; ++i) {
        DRIVER3D* d = views[i].driver;
        pictures[i] = host::Picture::Filled(8, 8, 24, {uint8_t(60 * i), 90, 120, 255});
        ASSERT_TRUE(d->LoadTexture(pictures[i]->Record(), true, kMapDiffuse, false));
        expectCallers("LoadTexture", i);
        names[i] = d->GetTextureData(pictures[i]->Record(), kMapDiffuse);
        EXPECT_NE(names[i], 0u) << "view " << i;
        wchar_t info[256];
        d->GetInfo(info, 1);
        expectCallers("GetInfo", i);
        d->Notify(DNOTIFY_SCENE_DONE, 0);
        expectCallers("Notify", i);
    }
    // Each texture lives in the context of the driver that keeps it.
    for (int i = 0; i < kViews; ++i) {
        // For views 2 and 3 this is 0 and 1. glIsTexture asks the current context, so the keeper's
        // frame is begun first.
        const int keeper = views[i].sharesWith >= 0 ? views[i].sharesWith : i;
        views[keeper].driver->RenderPhase(RPHASE_BEGIN);
        EXPECT_EQ(glIsTexture(names[i]), GL_TRUE) << "view " << i << " in view " << keeper;
    }
    // The loop above left a driver's context current, and the checks below compare with the
    // caller's.
    caller.MakeCurrent();
    for (int i = 0; i < kViews; ++i) {
        EXPECT_TRUE(views[i].driver->LoadTexture(pictures[i]->Record(), false, kMapDiffuse, false));
        expectCallers("unload", i);
        EXPECT_EQ(pictures[i]->Record()->textureData, nullptr) << "view " << i;
    }
}

} // namespace
