// Loading a plug-in: the host registers only a plug-in whose entry answers
// the interface version it speaks.
#include <gtest/gtest.h>

#include "host/platform/plugin_module.h"
#include "host/services.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Puts each plug-in path through host::PluginModule::Load with fresh Services and compares both
// the returned module and the error text with the row. A refusal must therefore carry its exact
// wording, not merely fail.
struct LoadCase {
    const char* what;
    std::string path;
    std::string refusal; // "": loaded
};

TEST(Loading, OnlyAPluginOfThisInterfaceVersionIsLoaded) {
    const LoadCase cases[] = {
        {"the OpenGL driver", q5test::PluginPath(), ""},
        {"a stand-in answering 145", Q5_TEST_STAND_IN_145, ""},
        {"a stand-in answering 7", Q5_TEST_STAND_IN_7,
         "the plug-in answers interface version 7, this host speaks 145 (rebuild the plug-in "
         "for this host)"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        host::Services services;
        services.GetMessages().SetEcho(false);
        std::string error;
        auto module = host::PluginModule::Load(c.path, services, &error);
        EXPECT_EQ(module != nullptr, c.refusal.empty()) << error;
        EXPECT_EQ(error, c.refusal);
    }
}

} // namespace
