// Activation, ReAttach and Present with several drivers in one process, each
// on its own widget; swaps and flushes seen by an interposed recorder, frames
// read back from the X server.
#include <gtest/gtest.h>

#include "tests/context/context_fixture.h"
#include "tests/context/gl_recorder.h"
#include "tests/support/gl_probe.h"

namespace {

using ctx::CallReAttach;
using ctx::PrivateDisplayTest;
using q5test::TestWindow;

uint32_t Packed(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

void ClearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(PrivateDisplayTest, PresentSwapsTheDriversOwnWindow) {
    TestWindow window(64, 48);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ(gl->mDoubleBuffer, 1);
    ClearTo(0.2f, 0.4f, 0.6f);
    gl->mStateFlags |= Q5GL::kWindowMoved;
    recorder::ClearCalls();

    EXPECT_EQ(d->get()->Present(gdk_window_get_parent(gl->mGdkWindow), nullptr), 1);
    ASSERT_EQ(recorder::Get().swaps.size(), 1u);
    EXPECT_EQ(recorder::Get().swaps[0], gl->mWindow);
    EXPECT_EQ(recorder::Get().flushes, 0);
    EXPECT_EQ(gl->mStateFlags & Q5GL::kWindowMoved, 0u);
    EXPECT_EQ(ctx::WindowPixel(gl->mDisplay, gl->mWindow, 30, 20), Packed(51, 102, 153));
}

// Single-buffered when no double-buffered visual exists: Present flushes.
TEST_F(PrivateDisplayTest, PresentOnASingleBufferedVisualOnlyFlushes) {
    TestWindow window(64, 48);
    recorder::Get().noDoubleBufferedVisual = true;
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    recorder::Get().noDoubleBufferedVisual = false;
    ASSERT_EQ(gl->mDoubleBuffer, 0);
    ClearTo(1.0f, 0.0f, 1.0f);
    recorder::ClearCalls();

    EXPECT_EQ(d->get()->Present(nullptr, nullptr), 1);
    EXPECT_EQ(recorder::Get().flushes, 1);
    EXPECT_TRUE(recorder::Get().swaps.empty());
    EXPECT_EQ(ctx::WindowPixel(gl->mDisplay, gl->mWindow, 10, 10), Packed(255, 0, 255));
}

TEST_F(PrivateDisplayTest, SeveralDriversActivateReattachAndPresentTheirOwnWindows) {
    TestWindow windowA(64, 48), windowB(64, 48);
    // Side by side: a covered window has no pixels to read back.
    gtk_window_move(GTK_WINDOW(windowB.window()), 200, 0);
    TestWindow::Pump();
    ctx::SceneRecords sceneA, sceneB, sceneA2;
    auto a = NewDriver();
    auto b = NewDriver();
    ASSERT_EQ(a->get()->Attach(windowA.area(), &sceneA.viewport, nullptr, 0), 1);
    ASSERT_EQ(b->get()->Attach(windowB.area(), &sceneB.viewport, nullptr, 0), 1);
    Q5GL* ga = a->gl();
    Q5GL* gb = b->gl();
    ASSERT_NE(ga->mContext, gb->mContext);
    EXPECT_EQ(glXGetCurrentContext(), gb->mContext);

    // A scene change activates A: its context on its window.
    ASSERT_EQ(a->get()->Attach(windowA.area(), &sceneA2.viewport, nullptr, 0), 1);
    EXPECT_EQ(glXGetCurrentContext(), ga->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), ga->mWindow);
    ClearTo(1.0f, 0.0f, 0.0f);

    // ReAttach ignores its widget: B's own context on B's own window.
    EXPECT_TRUE(CallReAttach(b->get(), windowA.area()));
    EXPECT_EQ(glXGetCurrentContext(), gb->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), gb->mWindow);
    ClearTo(0.0f, 1.0f, 0.0f);
    recorder::ClearCalls();
    EXPECT_EQ(b->get()->Present(nullptr, nullptr), 1);

    EXPECT_TRUE(CallReAttach(a->get(), nullptr));
    EXPECT_EQ(glXGetCurrentContext(), ga->mContext);
    EXPECT_EQ(a->get()->Present(nullptr, nullptr), 1);
    const std::vector<GLXDrawable> expected = {gb->mWindow, ga->mWindow};
    EXPECT_EQ(recorder::Get().swaps, expected);

    EXPECT_EQ(ctx::WindowPixel(ga->mDisplay, ga->mWindow, 20, 20), Packed(255, 0, 0));
    EXPECT_EQ(ctx::WindowPixel(gb->mDisplay, gb->mWindow, 20, 20), Packed(0, 255, 0));
}

} // namespace
