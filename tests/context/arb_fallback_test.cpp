// LD_LIBRARY_PATH puts a stand-in "libGL.so" first that has glActiveTextureARB
// and nothing else: the unit selector falls back to the ARB name, every other
// entry point is null, and the fragment-program limits stay 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

#include "tests/context/context_fixture.h"

namespace {

using ctx::ContextTest;

TEST_F(ContextTest, ActiveTextureFallsBackToTheArbNameAndMissingOnesStayNull) {
    const char* folder = std::getenv("LD_LIBRARY_PATH");
    ASSERT_NE(folder, nullptr);
    void* shim = dlopen((std::string(folder) + "/libGL.so").c_str(), RTLD_LAZY);
    ASSERT_NE(shim, nullptr) << dlerror();
    void* arb = dlsym(shim, "glActiveTextureARB");
    ASSERT_NE(arb, nullptr);
    ASSERT_EQ(dlsym(shim, "glActiveTexture"), nullptr);

    q5test::TestWindow window(16, 16);
    ctx::Driver d(plugin.NewDriver());
    ASSERT_EQ(d->Attach(window.area(), nullptr, nullptr, 0), 1);
    Q5GL* gl = d.gl();
    EXPECT_EQ(reinterpret_cast<void*>(gl->glActiveTexture), arb);
#define CHECK_MISSING(type, name)                                                                  \
    if (std::string(#name) != "glActiveTexture") {                                                 \
        EXPECT_EQ(reinterpret_cast<void*>(gl->name), nullptr) << #name;                            \
    }
    Q5GL_ENTRY_POINTS(CHECK_MISSING)
#undef CHECK_MISSING
    for (int limit : gl->mFPLimits)
        EXPECT_EQ(limit, 0);
    // The flags come from the real context's string all the same.
    EXPECT_NE(gl->mExtFlags & Q5GL::kExtFragmentProgram, 0u);
    dlclose(shim);
}

} // namespace
