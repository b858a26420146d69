// Indirect rendering: a private Xvfb with +iglx, and LIBGL_ALWAYS_INDIRECT set
// for this program. Such a context is made current but does not render
// reliably here, so the tests check the attachment, not pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/context/context_fixture.h"

namespace {

using ctx::CapturedStdout;
using q5test::TestWindow;

class IndirectServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("LIBGL_ALWAYS_INDIRECT"), nullptr);
        ASSERT_TRUE(ctx::UsePrivateDisplay({"+iglx"})) << "Xvfb did not start";
    }

    q5test::LoadedPlugin plugin;
};

TEST_F(IndirectServer, IndirectContextIsRefusedWithoutForceOpengl) {
    TestWindow window(32, 32);
    unsetenv("FORCE_OPENGL");
    setenv("ZELODEBUG", "1", 1);
    ctx::Driver d(plugin.NewDriver());
    int result = 0;
    EXPECT_EQ(CapturedStdout([&] { result = d->Attach(window.area(), nullptr, nullptr, 0); }),
              ctx::IgnoringLines("Indirect rendering for OpenGL is not supported.\n"
                                 "Set 'FORCE_OPENGL=1' in the environment to enable indirect "
                                 "rendering for OpenGL"));
    EXPECT_EQ(result, -8);
    // The context made is kept, in neither of the two fields.
    EXPECT_NE(d.gl()->mContext, nullptr);
    EXPECT_EQ(d.gl()->mDirectContext, nullptr);
    EXPECT_EQ(d.gl()->mIndirectContext, nullptr);
    EXPECT_EQ(d.gl()->mWindow, 0u);

    // Activation (here through a scene) and destruction find no window to
    // make that context current on, and leave it at that.
    ctx::SceneRecords records;
    EXPECT_EQ(d->Attach(window.area(), &records.viewport, nullptr, 0), 1);
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(plugin.services().GetMessages().All().empty());
    d.Reset();
    XSync(ctx::XDisplayOf(window.area()), False); // the connection is still fine
}

TEST_F(IndirectServer, ForceOpenglAcceptsTheIndirectContextEvenWhenEmpty) {
    TestWindow window(32, 32);
    setenv("FORCE_OPENGL", "", 1);
    ctx::Driver d(plugin.NewDriver());
    ASSERT_EQ(d->Attach(window.area(), nullptr, nullptr, 0), 1);
    Q5GL* gl = d.gl();
    ASSERT_NE(gl->mContext, nullptr);
    EXPECT_EQ(gl->mIndirectContext, gl->mContext);
    EXPECT_EQ(gl->mDirectContext, nullptr);
    EXPECT_FALSE(glXIsDirect(gl->mDisplay, gl->mContext));
    EXPECT_EQ(glXGetCurrentContext(), gl->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), gl->mWindow);
    EXPECT_NE(gl->mWindow, 0u);
    EXPECT_EQ(
        reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(window.area()), "embedded_window")),
        gl->mWindow);
}

} // namespace
