// One driver for a whole benchmark program, attached to a realised GTK
// window as a host attaches it, on the display of scripts/with-xvfb.sh.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>

#include "drvOpenGL/Q5GL.h"
#include "host/camera.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/viewport.h"
#include "plugin/q5_constants.h"

extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace bench {

// Initialises GTK on the display, registers the plug-in's driver with the
// host's services and creates it by name, then attaches it to a realised
// drawing area of the given size in a new top-level window. Null when there
// is no display or no GL context. With `samples`, the driver is asked for a
// multisample visual of that many before it attaches.
inline Q5GL* StartDriver(host::Services& services, q5_VIEWPORT* viewport, int width, int height,
                         GtkWidget** window, int samples = 0) {
    int argc = 0;
    char** argv = nullptr;
    if (!gtk_init_check(&argc, &argv))
        return nullptr;
    services.GetMessages().SetEcho(false);
    // The services object stands for the host's module handle too.
    Q5DLLFunc(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services.Api()), &services);
    char name[] = Q5_DRIVER_NAME;
    auto* gl = static_cast<Q5GL*>(reinterpret_cast<q5_DRIVER*>(
        Q5DLLFunc(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(name), nullptr)));
    *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, width, height);
    gtk_container_add(GTK_CONTAINER(*window), area);
    gtk_widget_show_all(*window);
    gtk_widget_realize(area);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    if (gl != nullptr && samples > 1)
        gl->SetParam(Q5_PARAM_MULTISAMPLE_VISUAL, uint32_t(samples), Q5_VALUE_UNSIGNED);
    return gl != nullptr && gl->Attach(area, viewport, nullptr, 0) == 1 ? gl : nullptr;
}

struct Rig {
    host::Services services;
    GtkWidget* window = nullptr;
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera = host::Camera::Perspective(
        {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5, 1.0, 100.0);
    host::Viewport viewport{scene.get(), camera.get()};
    Q5GL* gl = nullptr;

    bool Start(int width, int height, int samples = 0) {
        gl = StartDriver(services, viewport.Record(), width, height, &window, samples);
        return gl != nullptr;
    }
};

// The program's rig, started on first use with a drawing area of this size;
// the program stops when there is no display or no GL context.
inline Rig& TheRig(int width = 64, int height = 64) {
    static Rig* rig = [width, height] {
        auto* r = new Rig;
        if (!r->Start(width, height)) {
            std::fprintf(stderr, "benchmark: no display or no GL context\n");
            std::exit(1);
        }
        return r;
    }();
    return *rig;
}

} // namespace bench
