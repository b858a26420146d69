#include "app/viewer.h"

#include <cstdio>
#include <cstring>
#include <gtk/gtk.h>

#include "app/showcase.h"
#include "host/camera.h"
#include "host/glyph_lists.h"
#include "host/picture.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "plugin/q5_driver.h"

namespace q5view {
namespace {

const char kDriverName[] = "viewport_OPENGL";
// The exported selection helper, as its C++ name is mangled.
const char kChooseDriverSymbol[] = "_Z12ChooseDriverPP8DRIVER3DPKc";

void PumpEvents() {
    gdk_flush();
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

std::string Narrow(const wchar_t* text) { return host::ToUtf8(text != nullptr ? text : L""); }

// A top-level window holding a drawing area of the view's size.
struct ViewWindow {
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;

    ViewWindow(int width, int height) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "q5view");
        area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, width, height);
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_widget_show_all(window);
        gtk_widget_realize(area);
        PumpEvents();
    }
    // No events are processed after the window goes: GDK would take the
    // driver's embedded window, whose toplevel is gone, for one.
    ~ViewWindow() { gtk_widget_destroy(window); }
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;
};

std::wstring DefaultText(DRIVER3D* driver) {
    wchar_t renderer[512];
    driver->GetInfo(renderer, 1);
    return std::wstring(L"q5view: ") + host::FromUtf8(driver->GetInterfaceName()) + L" on " +
           renderer;
}

} // namespace

void PrintIdentity(host::PluginModule& module, host::Services& services, DRIVER3D* driver) {
    wchar_t text[512] = {0};
    std::printf("interface      %ld\n",
                long(module.Call(host::PluginModule::kInterfaceVersion, nullptr, nullptr)));
    module.Call(host::PluginModule::kVersionText, text, nullptr);
    std::printf("version        %s\n", Narrow(text).c_str());
    module.Call(host::PluginModule::kDescriptionText, text, nullptr);
    std::printf("description    %s\n", Narrow(text).c_str());
    for (const auto& r : services.Registrations())
        std::printf("registered     %s (kind %d, \"%s\")\n", r.name.c_str(), r.kind,
                    host::ToUtf8(r.displayName).c_str());
    std::printf("driver         %s, interface version %d\n", driver->GetInterfaceName(),
                driver->GetInterfaceVersion());
    std::printf("capabilities  ");
    for (int code = 0; code <= 25; ++code)
        std::printf(" %d:%d", code, driver->GetCaps(code));
    std::printf("\n");
}

void PrintGLStrings(DRIVER3D* driver) {
    wchar_t text[512];
    driver->GetInfo(text, 2);
    std::printf("GL vendor      %s\n", Narrow(text).c_str());
    driver->GetInfo(text, 1);
    std::printf("GL renderer    %s\n", Narrow(text).c_str());
    driver->GetInfo(text, 10);
    std::printf("GL             %s\n", Narrow(text).c_str());
}

DRIVER3D* ChooseOpenGLDriver(host::PluginModule& module, host::Services& services) {
    using Choose = bool (*)(DRIVER3D**, const char*);
    auto choose = reinterpret_cast<Choose>(module.Symbol(kChooseDriverSymbol));
    if (choose == nullptr)
        return services.CreateDriver(kDriverName);
    DRIVER3D* driver = nullptr;
    return choose(&driver, kDriverName) ? driver : nullptr;
}

int RenderFrame(const Options& options, host::PluginModule& module, host::Services& services) {
    DRIVER3D* driver = ChooseOpenGLDriver(module, services);
    if (driver == nullptr || std::strcmp(driver->GetInterfaceName(), kDriverName) != 0) {
        std::fprintf(stderr, "q5view: the OpenGL driver could not be chosen\n");
        if (driver != nullptr)
            driver->Release();
        return 1;
    }

    host::Ref<host::Picture> background;
    if (!options.backgroundPath.empty()) {
        std::string error;
        background = host::Picture::Load(options.backgroundPath, &error);
        if (!background) {
            std::fprintf(stderr, "q5view: %s: %s\n", options.backgroundPath.c_str(), error.c_str());
            driver->Release();
            return 1;
        }
    }

    auto scene = host::Scene::Create();
    scene->Settings2().secondBackground = options.gradient;
    auto camera = host::Camera::Perspective({0, 0, 10}, {0, 0, 0}, {0, 1, 10}, 0.5, 1.0, 1000.0);
    camera->SetWindowSize(options.width, options.height);
    host::Viewport viewport(scene.get(), camera.get());
    viewport.SetBackgroundLayout(options.layout);
    Showcase showcase(*scene, options.bumps);

    int status = 0;
    {
        ViewWindow view(options.width, options.height);
        if (driver->Attach(view.area, viewport.Record(), nullptr, 0) != 1) {
            std::fprintf(stderr, "q5view: no OpenGL context could be made for the window "
                                 "(set ZELODEBUG=1 to see why)\n");
            driver->Release();
            return 1;
        }
        PrintIdentity(module, services, driver);
        PrintGLStrings(driver);

        auto frame = host::Picture::Create(options.width, options.height, 24);
        driver->RenderPhase(RPHASE_BEGIN);
        host::BuildGlyphLists(); // in the driver's context, current in the frame
        driver->SetSize(options.width, options.height);
        if (background)
            driver->SetBkImage(background->Record());
        if (options.object)
            showcase.Load(*driver);
        driver->Clear(options.colour);
        if (options.object && showcase.Paint(*driver) != 1)
            std::fprintf(stderr, "q5view: the object was not painted\n");
        const std::wstring text =
            options.text.empty() ? DefaultText(driver) : host::FromUtf8(options.text);
        tagRECT rect{10, 10, options.width - 10, 30};
        driver->RenderText(rect, text.c_str(), 0x00FFFFFF);
        driver->RenderPhase(RPHASE_END);
        driver->SetImage(frame->Record());
        driver->Present(nullptr, nullptr);
        if (background)
            driver->SetBkImage(nullptr);
        if (options.object)
            showcase.Unload(*driver);

        std::string error;
        if (frame->Save(options.outputPath, &error)) {
            std::printf("frame          %s (%dx%d)\n", options.outputPath.c_str(), options.width,
                        options.height);
        } else {
            std::fprintf(stderr, "q5view: %s: %s\n", options.outputPath.c_str(), error.c_str());
            status = 1;
        }
        // The driver goes before the window its destruction still uses.
        driver->Release();
    }
    return status;
}

} // namespace q5view
