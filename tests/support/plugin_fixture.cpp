/*
 * Loads the built plug-in for tests and creates drivers from it, reporting a failed load or
 * creation as a non-fatal test failure.
 */
#include "tests/support/plugin_fixture.h"

#include <gtest/gtest.h>

#include "plugin/q5_constants.h"

namespace q5test {

std::string PluginPath() { return Q5_TEST_PLUGIN_PATH; }

LoadedPlugin::LoadedPlugin() {
    services_.GetMessages().SetEcho(false);
    std::string error;
    module_ = host::PluginModule::Load(PluginPath(), services_, &error);
    if (module_ == nullptr)
        ADD_FAILURE() << "cannot load " << PluginPath() << ": " << error;
}

LoadedPlugin::~LoadedPlugin() = default;

DRIVER3D* LoadedPlugin::NewDriver() {
    // After a failed load module_ is null and so is the result, which callers must check.
    DRIVER3D* driver = module_ ? module_->Create(Q5_DRIVER_NAME) : nullptr;
    if (driver == nullptr)
        ADD_FAILURE() << "the plug-in did not create viewport_OPENGL";
    return driver;
}

} // namespace q5test
