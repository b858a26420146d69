// The window playing an animated file: Space, the steps while paused, the
// status bar's name, time and length, and frames drawn from the driver's
// cached buffers that show each new pose (the driver is told of the moving
// object).
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <string>

#include "tests/animation/coverage.h"
#include "tests/app/window_fixture.h"
#include "tests/support/gltf_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using animtest::Disagreements;
using animtest::FrameOf;
using animtest::Polygon;
using animtest::Square;
using animtest::Turned;

class WindowAnimation : public q5test::WindowFixture {
protected:
    void OpenSpinningSquare(double seconds) {
        // 12 x 12 quads each: enough faces for the driver to keep them in
        // its buffers.
        options_.modelPaths = {
            dir_.Write("spin.gltf", q5test::SpinningSquare("LINEAR", {0, 1, 2}, 12))};
        options_.width = options_.height = 64;
        options_.up = 'z';
        options_.viewDirection = {0, 0, 1};
        options_.orthographic = true;
        options_.colour = options_.gradient = 0;
        options_.animationTime = seconds;
        Open();
        // Framed again at the size the window settled at.
        Press(GDK_f);
    }
    void Press(guint key, int times = 1) {
        for (int i = 0; i < times; ++i)
            window_->Key(key);
        Settle();
    }
    // Waits while the main loop runs (the animation's timeouts included).
    void RunFor(double seconds) {
        const gint64 end = g_get_monotonic_time() + gint64(seconds * 1e6);
        while (g_get_monotonic_time() < end)
            g_main_context_iteration(nullptr, FALSE);
        Settle();
    }

    q5test::TempDir dir_;
    const Polygon still_ = Square(-1.5, -0.5, -0.5, 0.5);
    const Polygon spinner_ = Square(0.5, -0.5, 1.5, 0.5);
};

TEST_F(WindowAnimation, StepsWhilePausedShowEachPoseFromTheCache) {
    ASSERT_TRUE(options_.meshCache);
    OpenSpinningSquare(1.0);
    // Framed as it opened (f frames the bounds of the start pose again): the
    // spinner turned by 90 degrees.
    const animtest::Framing framing = FrameOf({still_, Turned(spinner_, 90)});
    EXPECT_FALSE(window_->Playing());
    EXPECT_NE(window_->StatusText().find("spin  1.00 / 2.00 s  (1 of 1, paused)"),
              std::string::npos)
        << window_->StatusText();
    // Each frame twice: the second is drawn from the buffers the first
    // built (a static mesh the driver was not told of would stay as it was).
    struct Step {
        guint key;
        int times;
        double degrees;
    };
    const Step steps[] = {{GDK_Left, 0, 90}, {GDK_Left, 15, 45}, {GDK_Right, 6, 63}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.degrees);
        Press(step.key, step.times);
        for (int i = 0; i < 2; ++i) {
            host::Ref<host::Picture> frame = window_->Grab(0);
            ASSERT_TRUE(frame);
            std::string first;
            EXPECT_EQ(
                Disagreements(*frame, {still_, Turned(spinner_, step.degrees)}, framing, &first), 0)
                << first;
        }
    }
    // 1 s - 15 / 30 s + 6 / 30 s.
    EXPECT_NEAR(window_->AnimationTime(), 0.7, 1e-9);
}

TEST_F(WindowAnimation, SpacePlaysLoopingAndPauses) {
    OpenSpinningSquare(1.9);
    const int before = window_->FramesPainted();
    Press(GDK_space);
    EXPECT_TRUE(window_->Playing());
    RunFor(0.4);
    // Past the end of the 2 s: looped to the start.
    const double time = window_->AnimationTime();
    EXPECT_GT(time, 0.1);
    EXPECT_LT(time, 1.0);
    // Frames went on coming while it played.
    EXPECT_GT(window_->FramesPainted(), before + 3);
    EXPECT_NE(window_->StatusText().find("playing"), std::string::npos) << window_->StatusText();
    Press(GDK_space);
    EXPECT_FALSE(window_->Playing());
    const double paused = window_->AnimationTime();
    RunFor(0.2);
    EXPECT_DOUBLE_EQ(window_->AnimationTime(), paused);
    // Steps go while paused only; ] chooses the next animation (the only
    // one, from its start).
    Press(GDK_Right);
    EXPECT_NEAR(window_->AnimationTime(), paused + 1.0 / 30, 1e-9);
    Press(GDK_bracketright);
    EXPECT_DOUBLE_EQ(window_->AnimationTime(), 0.0);
}

TEST_F(WindowAnimation, AStillFileIgnoresTheKeys) {
    options_.modelPaths = {dir_.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")};
    Open();
    const std::string status = window_->StatusText();
    Press(GDK_space);
    EXPECT_FALSE(window_->Playing());
    EXPECT_NE(window_->StatusText().find("has no animation"), std::string::npos);
    Press(GDK_Right);
    Press(GDK_bracketleft);
    EXPECT_DOUBLE_EQ(window_->AnimationTime(), 0.0);
    EXPECT_EQ(status.find(" s  ("), std::string::npos) << status;
}

} // namespace
