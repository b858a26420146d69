// q5view: the reference host program. Loads the OpenGL driver plug-in the way
// a host application does, registers it, creates the driver by name and
// reports what the driver says about itself.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/plugin_module.h"
#include "host/services.h"
#include "plugin/q5_driver.h"

namespace {

void PrintUsage() {
    std::printf("usage: q5view [--plugin PATH]\n"
                "Loads the OpenGL driver plug-in, creates the driver and prints its\n"
                "identity and capability answers.\n");
}

int Run(const std::string& pluginPath) {
    host::Services services;
    services.GetMessages().SetEcho(true);

    std::string error;
    auto module = host::PluginModule::Open(pluginPath, &error);
    if (module == nullptr) {
        std::fprintf(stderr, "q5view: cannot load %s: %s\n", pluginPath.c_str(), error.c_str());
        return 1;
    }
    const intptr_t registered = module->Register(services);
    std::printf("plug-in        %s\n", pluginPath.c_str());
    std::printf("registration   %ld\n", long(registered));
    for (const auto& r : services.Registrations())
        std::printf("registered     %s (kind %d, \"%s\")\n", r.name.c_str(), r.kind,
                    host::ToUtf8(r.displayName).c_str());

    wchar_t text[512] = {0};
    std::printf("interface      %ld\n",
                long(module->Call(host::PluginModule::kInterfaceVersion, nullptr, nullptr)));
    module->Call(host::PluginModule::kVersionText, text, nullptr);
    std::printf("version        %s\n", host::ToUtf8(text).c_str());
    module->Call(host::PluginModule::kDescriptionText, text, nullptr);
    std::printf("description    %s\n", host::ToUtf8(text).c_str());

    DRIVER3D* driver = services.CreateDriver("viewport_OPENGL");
    if (driver == nullptr) {
        std::fprintf(stderr, "q5view: the plug-in did not create viewport_OPENGL\n");
        return 1;
    }
    std::printf("driver         %s, interface version %d\n", driver->GetInterfaceName(),
                driver->GetInterfaceVersion());
    std::printf("capabilities  ");
    for (int code = 0; code <= 25; ++code)
        std::printf(" %d:%d", code, driver->GetCaps(code));
    std::printf("\n");
    driver->Release();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::string pluginPath = host::DefaultPluginPath();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            pluginPath = argv[++i];
        } else {
            PrintUsage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    return Run(pluginPath);
}
