// The GL library for the extension entry points is opened as "libGL.so",
// which only the development files provide. Here LD_LIBRARY_PATH puts a
// "libGL.so" first that cannot be loaded: the driver must fall back to the
// run-time name "libGL.so.1" and still find every entry point.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "tests/context/context_fixture.h"

namespace {

using ctx::ContextTest;

TEST_F(ContextTest, EntryPointsComeFromLibGlSoOneWhenTheUnversionedNameFails) {
    void* unversioned = dlopen("libGL.so", RTLD_LAZY);
    ASSERT_EQ(unversioned, nullptr) << "the broken stand-in was not found first";

    q5test::TestWindow window(16, 16);
    ctx::Driver d(plugin.NewDriver());
    ASSERT_EQ(d->Attach(window.area(), nullptr, nullptr, 0), 1);
    void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    Q5GL* gl = d.gl();
#define CHECK_ENTRY_POINT(type, name)                                                              \
    EXPECT_NE(reinterpret_cast<void*>(gl->name), nullptr) << #name;                                \
    EXPECT_EQ(reinterpret_cast<void*>(gl->name), dlsym(library, #name)) << #name;
    Q5GL_ENTRY_POINTS(CHECK_ENTRY_POINT)
#undef CHECK_ENTRY_POINT
    EXPECT_GT(gl->mFPLimits[0], 0);
    dlclose(library);
}

} // namespace
