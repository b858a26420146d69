// A display without the GLX extension: attachment fails with -8, silently
// unless ZELODEBUG is set, and the widget stays recorded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/context/context_fixture.h"

namespace {

using ctx::CapturedStdout;
using ctx::IgnoringLines;
using q5test::TestWindow;

// GTK on a private server started without the GLX extension.
class NoGlxServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ctx::UsePrivateDisplay({"-extension", "GLX"})) << "Xvfb did not start";
    }

    q5test::LoadedPlugin plugin;
};

TEST_F(NoGlxServer, AttachFailsWithMinusEightAndSaysWhyOnlyWithZelodebug) {
    TestWindow window(64, 64), quiet(64, 64);
    ctx::Driver d(plugin.NewDriver());
    setenv("ZELODEBUG", "1", 1);
    int result = 0;
    EXPECT_EQ(CapturedStdout([&] { result = d->Attach(window.area(), nullptr, nullptr, 0); }),
              IgnoringLines("Display does not support OpenGL"));
    EXPECT_EQ(result, -8);
    EXPECT_EQ(d.gl()->widget, window.area()) << "the widget stays recorded";
    EXPECT_EQ(d.gl()->mContext, nullptr);
    EXPECT_EQ(d.gl()->mWindow, 0u);
    EXPECT_EQ(g_object_get_data(G_OBJECT(window.area()), "embedded_window"), nullptr);

    // The same widget again is not tried again.
    EXPECT_EQ(CapturedStdout([&] { result = d->Attach(window.area(), nullptr, nullptr, 0); }), "");
    EXPECT_EQ(result, 1);

    // Without ZELODEBUG the failure is silent.
    unsetenv("ZELODEBUG");
    ctx::Driver silent(plugin.NewDriver());
    EXPECT_EQ(CapturedStdout([&] { result = silent->Attach(quiet.area(), nullptr, nullptr, 0); }),
              "");
    EXPECT_EQ(result, -8);
    EXPECT_TRUE(plugin.services().GetMessages().All().empty());
}

} // namespace
