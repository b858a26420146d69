// The plug-in entry as a host drives it: registration, versions, creation.
#include <cwchar>
#include <gtest/gtest.h>

#include "plugin/q5_constants.h"
#include "plugin/q5_driver.h"
#include "tests/support/plugin_fixture.h"

namespace {

using host::PluginModule;

// The entry's numbers are the interface: hosts and plug-ins built before any
// change to plugin/q5_constants.h still send and answer these.
static_assert(Q5_ENTRY_REGISTER == 0x1001 && Q5_ENTRY_INTERFACE_VERSION == 0x1010 &&
              Q5_ENTRY_VERSION_TEXT == 0x1020 && Q5_ENTRY_DESCRIPTION_TEXT == 0x1021 &&
              Q5_ENTRY_CREATE_DRIVER == 0x10002);
// These are compile-time checks, so a changed constant stops the build before any test runs. The
// -4 is also what the driver's QueryInfo, Invoke and PaintClip calls answer in the driver object
// tests.
static_assert(Q5_PARAM_MESH_CACHE == 1100 && Q5_PARAM_MESH_CHANGED == 1101 &&
              Q5_PARAM_MESH_CACHE_CAP == 1102 && Q5_NOT_OFFERED == -4);

// Loads the plug-in but sends no register command, so a test can watch the entry before it knows a
// host. The caller owns the module.
std::unique_ptr<PluginModule> OpenUnregistered() {
    std::string error;
    auto module = PluginModule::Open(q5test::PluginPath(), &error);
    EXPECT_NE(module, nullptr) << error;
    return module;
}

// The version is asked on both sides of Register because a host may need it before it decides to
// register.
TEST(Entry, InterfaceVersionIs145BeforeAndAfterRegistration) {
    host::Services services; // outlives the module registered with it
    services.GetMessages().SetEcho(false);
    auto module = OpenUnregistered();
    EXPECT_EQ(module->Call(Q5_ENTRY_INTERFACE_VERSION, nullptr, nullptr), 145);
    module->Register(services);
    EXPECT_EQ(module->Call(Q5_ENTRY_INTERFACE_VERSION, nullptr, nullptr), 145);
}

TEST(Entry, RegisterReturns5AndRegistersTheDriverWithTheHost) {
    auto module = OpenUnregistered();
    host::Services services;
    services.GetMessages().SetEcho(false);
    // Every command goes through the same two pointer parameters, so the services object travels
    // in the one that carries text for other commands, and the module handle in the last. The
    // answer 5 means registered.
    EXPECT_EQ(
        module->Call(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services.Api()), module.get()),
        5);
    // This has to be an ASSERT, since the next line indexes the first registration.
    ASSERT_EQ(services.Registrations().size(), 1u);
    const auto& r = services.Registrations()[0];
    EXPECT_EQ(r.module, module.get()); // the handle passed with the command
    EXPECT_EQ(r.name, "viewport_OPENGL");
    EXPECT_EQ(r.kind, 16);
    EXPECT_EQ(r.displayName, L"OpenGL");
}

TEST(Entry, RegistrationKeepsTheServicesObjectForLaterCalls) {
    // The driver constructor asks the registered services for a list; a
    // second registration with other services redirects that request.
    auto module = OpenUnregistered();
    host::Services first, second;
    first.GetMessages().SetEcho(false);
    second.GetMessages().SetEcho(false);
    module->Call(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(first.Api()), module.get());
    DRIVER3D* a = module->Create("viewport_OPENGL");
    ASSERT_NE(a, nullptr);
    a->errorProc("to the first host");
    module->Call(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(second.Api()), module.get());
    // The driver is the one created under the first registration, yet its message must reach the
    // second host. The default error callback therefore finds the services at each call and does
    // not keep those present at creation.
    a->errorProc("to the second host");
    // Comparing whole lists also proves that neither host received the other's message.
    EXPECT_EQ(first.GetMessages().Texts(0), std::vector<std::string>{"to the first host"});
    EXPECT_EQ(second.GetMessages().Texts(0), std::vector<std::string>{"to the second host"});
    EXPECT_EQ(second.Registrations().size(), 1u);
    a->Release();
}

TEST(Entry, VersionTextIsWrittenWithItsTerminatorOnly) {
    auto module = OpenUnregistered();
    wchar_t buffer[8];
    std::wmemset(buffer, L'#', 8);
    EXPECT_EQ(module->Call(Q5_ENTRY_VERSION_TEXT, buffer, nullptr), 1);
    EXPECT_EQ(std::wstring(buffer), L"8.1.6");
    // The text "8.1.6" takes elements 0 to 4 and its terminator element 5, so element 6 is the
    // first that must still hold the fill character.
    EXPECT_EQ(buffer[6], L'#') << "wrote past the terminator";
}

TEST(Entry, DescriptionIsTheHostsString1) {
    q5test::LoadedPlugin plugin;
    wchar_t buffer[256];
    EXPECT_EQ(plugin.module().Call(Q5_ENTRY_DESCRIPTION_TEXT, buffer, nullptr), 1);
    // The expected text is read from the host in its current language, so the test depends on no
    // particular wording.
    EXPECT_EQ(std::wstring(buffer), plugin.services().String(plugin.services().Language(), 1));
}

TEST(Entry, CreateComparesTheNameIgnoringCaseOnly) {
    q5test::LoadedPlugin plugin;
    struct Case {
        const char* name;
        bool creates;
    } cases[] = {
        {"viewport_OPENGL", true},   {"VIEWPORT_OPENGL", true}, // upper case
        {"Viewport_OpenGL", true},                              // mixed case
        {"viewport_OPENGL ", false},                            // trailing blank
        {"viewport_OPENG", false},   {"", false},
    };
    // The blank, shortened and empty names show that the entry neither trims nor accepts a prefix.
    for (const Case& c : cases) {
        auto* driver = plugin.module().Create(c.name);
        EXPECT_EQ(driver != nullptr, c.creates) << "name \"" << c.name << "\"";
        if (driver != nullptr) {
            // A new driver starts with one reference, held by the caller, so the single Release
            // destroys it.
            EXPECT_EQ(driver->refCount, 1u);
            driver->Release();
        }
    }
}

// Creation and the description need the host, which only registration
// gives; before it, and without a buffer, the entry answers 0.
TEST(Entry, CommandsBeforeRegistrationOrWithoutABufferAnswer0) {
    host::Services services; // outlives the module registered with it
    services.GetMessages().SetEcho(false);
    auto module = OpenUnregistered();
    wchar_t buffer[16];
    std::wmemset(buffer, L'#', 16);
    char name[] = "viewport_OPENGL";
    // The create command reads a narrow name through the wide text parameter; the cast changes the
    // pointer's type, not the bytes.
    wchar_t* const nameBuffer = reinterpret_cast<wchar_t*>(name);
    struct Case {
        const char* what;
        uint32_t command;
        wchar_t* buffer;
    } unregistered[] = {
        {"create", Q5_ENTRY_CREATE_DRIVER, nameBuffer},
        {"description", Q5_ENTRY_DESCRIPTION_TEXT, buffer},
        {"register without services", Q5_ENTRY_REGISTER, nullptr},
        {"create after that", Q5_ENTRY_CREATE_DRIVER, nameBuffer},
        {"version without a buffer", Q5_ENTRY_VERSION_TEXT, nullptr},
    };
    // The order matters: the second create follows a register call without services and shows that
    // this call registered nothing. The version text needs no registration, so its 0 comes from
    // the null buffer alone.
    for (const Case& c : unregistered)
        EXPECT_EQ(module->Call(c.command, c.buffer, module.get()), 0) << c.what;
    EXPECT_EQ(buffer[0], L'#') << "the description was written";

    module->Register(services);
    // With the host now registered, only the null buffer can cause these zeros.
    const Case registered[] = {
        {"create without a name", Q5_ENTRY_CREATE_DRIVER, nullptr},
        {"description without a buffer", Q5_ENTRY_DESCRIPTION_TEXT, nullptr},
    };
    for (const Case& c : registered)
        EXPECT_EQ(module->Call(c.command, c.buffer, nullptr), 0) << c.what;
    // The same name was refused above, so registration is what made the difference.
    DRIVER3D* driver = module->Create(name);
    ASSERT_NE(driver, nullptr) << "registered: creation works";
    driver->Release();
}

TEST(Entry, OtherCommandsAnswer0) {
    auto module = OpenUnregistered();
    // Only element 0 gets the marker, the rest are zero, so it is the one checked at the end.
    wchar_t buffer[16] = {L'#'};
    // Most values are direct neighbours of real commands, such as 0x1000 and 0x1002 around 0x1001,
    // so an entry that matched ranges instead of exact numbers would fail.
    for (uint32_t command : {0x0u, 0x1u, 0x1000u, 0x1002u, 0x100Fu, 0x1011u, 0x101Fu, 0x1022u,
                             0x10001u, 0x10003u, 0xFFFFFFFFu}) {
        EXPECT_EQ(module->Call(command, buffer, nullptr), 0) << std::hex << command;
    }
    EXPECT_EQ(buffer[0], L'#') << "an unknown command wrote into the buffer";
}

} // namespace
