// Context creation that fails inside: a fault during creation, no usable
// visual; what the driver prints with ZELODEBUG, what it keeps, and how it
// behaves afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "tests/context/context_fixture.h"
#include "tests/context/gl_recorder.h"
#include "tests/support/gl_probe.h"

namespace {

using ctx::CapturedStdout;
using ctx::ContextTest;
using ctx::IgnoringLines;
using q5test::TestWindow;

struct GuardsInForce {
    void (*segv)(int);
    XErrorHandler x;
};

GuardsInForce CurrentGuards() {
    struct sigaction action = {};
    sigaction(SIGSEGV, nullptr, &action);
    return {action.sa_handler, ctx::CurrentXErrorHandler()};
}

bool SegvBlocked() {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGSEGV) == 1;
}

// A segmentation fault inside creation (glXQueryVersion is interposed to
// fault) abandons the creation; the process lives on.
TEST_F(ContextTest, FaultDuringCreationEndsInOsSignalHit) {
    TestWindow first(32, 32), second(32, 32), third(32, 32);
    const GuardsInForce before = CurrentGuards();
    ASSERT_FALSE(SegvBlocked());
    setenv("ZELODEBUG", "", 1);
    recorder::Get().faultInQueryVersion = true;

    for (GtkWidget* area : {first.area(), second.area()}) {
        ctx::Driver d(plugin.NewDriver());
        int result = 0;
        EXPECT_EQ(CapturedStdout([&] { result = d->Attach(area, nullptr, nullptr, 0); }),
                  IgnoringLines("OS signal hit"));
        EXPECT_EQ(result, -8);
        const GuardsInForce after = CurrentGuards();
        EXPECT_EQ(after.segv, before.segv) << "SIGSEGV action not given back";
        EXPECT_EQ(after.x, before.x) << "X error handler not given back";
        EXPECT_FALSE(SegvBlocked()) << "the jump left SIGSEGV blocked";
        EXPECT_EQ(d.gl()->mContext, nullptr);
    }

    // The X connection and GL are fine afterwards.
    recorder::Get().faultInQueryVersion = false;
    ctx::Driver d(plugin.NewDriver());
    ASSERT_EQ(d->Attach(third.area(), nullptr, nullptr, 0), 1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(q5test::PixelNearRgb(3, 3, {0, 0, 255, 255}, 0));
}

TEST_F(ContextTest, NoVisualFailsWithTheBufferingReason) {
    TestWindow window(32, 32);
    const GuardsInForce before = CurrentGuards();
    setenv("ZELODEBUG", "1", 1);
    recorder::Get().noVisual = true;
    ctx::Driver d(plugin.NewDriver());
    int result = 0;
    EXPECT_EQ(CapturedStdout([&] { result = d->Attach(window.area(), nullptr, nullptr, 0); }),
              IgnoringLines("Could not decipher correct buffering\n"));
    EXPECT_EQ(result, -8);
    EXPECT_EQ(d.gl()->mVisualInfo, nullptr);
    EXPECT_EQ(CurrentGuards().segv, before.segv);
    EXPECT_EQ(CurrentGuards().x, before.x);
}

// A driver whose attachment failed still resets texture, blend and colour at
// activation, in whatever context is current, and reports nothing.
TEST_F(ContextTest, ActivationWithoutAContextResetsStateInTheCurrentContext) {
    TestWindow failedWindow(32, 32), goodWindow(32, 32);
    ctx::SceneRecords records;
    ctx::Driver good(plugin.NewDriver());
    ASSERT_EQ(good->Attach(goodWindow.area(), nullptr, nullptr, 0), 1);

    recorder::Get().noVisual = true;
    ctx::Driver failed(plugin.NewDriver());
    ASSERT_EQ(failed->Attach(failedWindow.area(), nullptr, nullptr, 0), -8);
    recorder::Get().noVisual = false;
    ASSERT_EQ(glXGetCurrentContext(), good.gl()->mContext);

    glEnable(GL_BLEND);
    glColor4f(1.0f, 0.5f, 0.25f, 0.5f);
    // A scene for the same widget: no new attempt, but activation runs.
    ASSERT_EQ(failed->Attach(failedWindow.area(), &records.viewport, nullptr, 0), 1);
    EXPECT_EQ(failed.gl()->scene, &records.scene);
    EXPECT_EQ(records.scene.driver, failed.get());
    EXPECT_EQ(glXGetCurrentContext(), good.gl()->mContext);
    EXPECT_FALSE(q5test::IsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_TRUE(plugin.services().GetMessages().All().empty())
        << plugin.services().GetMessages().All().front().text;
}

} // namespace
