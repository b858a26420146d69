// q5view: the reference host program and model viewer. Loads the OpenGL
// driver plug-in the way a host application does, registers it, chooses the
// driver by name and shows a model with it: in a window, or as one frame it
// reads back and writes as a PNG file.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>

#include "app/batch/batch.h"
#include "app/batch/batch_mode.h"
#include "app/options.h"
#include "app/view_window.h"
#include "app/viewer.h"
#include "host/platform/plugin_module.h"
#include "host/platform/private_xserver.h"
#include "host/services.h"
#include "plugin/q5_constants.h"
#include "plugin/q5_driver.h"

namespace {

bool RendersFrames(const q5view::Options& options) {
    return !options.infoOnly && !options.outputPath.empty();
}

// The window, as against the one-shot runs (--out, --info, --thumbnail and
// each file of --batch).
bool ShowsWindow(const q5view::Options& options) {
    return !options.infoOnly && options.outputPath.empty();
}

int Run(const q5view::Options& options, host::PluginModule& module, host::Services& services,
        std::unique_ptr<q5view::SceneContent> firstFrame) {
    if (options.infoOnly)
        return q5view::PrintInfo(module, services);
    if (RendersFrames(options))
        return q5view::RenderFrames(options, module, services, std::move(firstFrame));
    return q5view::RunWindow(options, module, services, std::move(firstFrame));
}

// The display named by GTK's --display, else by DISPLAY; null for none.
const char* UserDisplay() {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr)
        display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != 0 ? display : nullptr;
}

// Opens the display the run paints on and makes it GTK's default. A
// thumbnail always paints on an X server of its own: file managers run
// thumbnailers where the user's display is not theirs to use, and a hostile
// model then never reaches the user's server. The other one-frame modes use
// the user's display when there is one, else their own; the window shows
// only on the user's.
bool OpenDisplay(const q5view::Options& options, bool identify,
                 std::unique_ptr<host::PrivateXServer>* server) {
    const char* display = options.thumbnailSize != 0 ? nullptr : UserDisplay();
    if (display == nullptr && ShowsWindow(options)) {
        std::fprintf(stderr, "q5view: no display to show the window on (set DISPLAY or "
                             "--display; --out, --info and --thumbnail need none)\n");
        return false;
    }
    if (display == nullptr) {
        *server = host::PrivateXServer::Start({}, "1280x1024x24");
        if (*server == nullptr) {
            std::fprintf(stderr, "q5view: no X server could be started (Xvfb)\n");
            return false;
        }
        const std::string own = (*server)->Display();
        GdkDisplay* opened = gdk_display_open(own.c_str());
        if (opened == nullptr) {
            std::fprintf(stderr, "q5view: cannot open the display %s\n", own.c_str());
            return false;
        }
        gdk_display_manager_set_default_display(gdk_display_manager_get(), opened);
        setenv("DISPLAY", own.c_str(), 1);
        if (identify)
            std::printf("display        %s (own Xvfb)\n", own.c_str());
    }
    int gtkArgc = 0;
    char** gtkArgv = nullptr;
    if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
        std::fprintf(stderr, "q5view: cannot open the display %s\n", display);
        return false;
    }
    return true;
}

// The configuration is kept between runs, as a host keeps it; only the
// window saves what it learnt, so that a one-shot run never fails for want
// of a writable HOME. A file that could not be written is reported; the old
// one stays (host/atomic_file.h).
int SaveConfiguration(host::Services& services, int status) {
    std::string error;
    if (services.Config().Save(host::ConfigStore::DefaultPath(), &error))
        return status;
    std::fprintf(stderr, "q5view: the configuration was not saved: %s\n", error.c_str());
    return status == q5view::kExitDone ? q5view::kExitNotSaved : status;
}

// The plug-in to load when none is named; false, having said where it
// looked, when there is none.
bool FindPlugin(q5view::Options* options) {
    std::vector<std::string> tried;
    options->pluginPath = host::DefaultPluginPath(&tried);
    if (!options->pluginPath.empty())
        return true;
    std::string paths;
    for (const std::string& path : tried)
        paths += (paths.empty() ? "" : ", ") + path;
    std::fprintf(stderr,
                 "q5view: no plug-in found (tried %s); --plugin PATH or Q5_PLUGIN names another\n",
                 paths.c_str());
    return false;
}

// One run of the viewer: the window, the frames of --out, or --info.
int RunViewer(q5view::Options options) {
    std::string error;
    if (options.pluginPath.empty() && !FindPlugin(&options))
        return q5view::kExitNoDriver;
    // The import child reads the first model while the plug-in loads and
    // GTK starts (and the window opens).
    std::unique_ptr<q5view::SceneContent> firstFrame = options.infoOnly ? nullptr
                                                       : RendersFrames(options)
                                                           ? q5view::StartFrameLoad(options)
                                                           : q5view::StartWindowLoad(options);

    host::Services services;
    auto module = host::PluginModule::Load(options.pluginPath, services, &error);
    if (module == nullptr) {
        std::fprintf(stderr, "q5view: cannot load %s: %s\n", options.pluginPath.c_str(),
                     error.c_str());
        return q5view::kExitNoDriver;
    }
    // The plug-in and where it runs are for --verbose and --info.
    const bool identify = options.verbosity == q5view::Verbosity::kVerbose || options.infoOnly;
    if (identify)
        std::printf("plug-in        %s\n", options.pluginPath.c_str());

    std::unique_ptr<host::PrivateXServer> server;
    if (!OpenDisplay(options, identify, &server))
        return q5view::kExitNoDriver;
    services.Config().Load(host::ConfigStore::DefaultPath());
    const int status = Run(options, *module, services, std::move(firstFrame));
    return ShowsWindow(options) ? SaveConfiguration(services, status) : status;
}

// One line: what was wrong and what was expected.
int BadArguments(const std::string& error) {
    std::fprintf(stderr, "q5view: %s; see q5view --help\n", error.c_str());
    return q5view::kExitBadInput;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    q5view::Options options;
    std::string error;
    if (!q5view::ParseOptions(argc, argv, &options, &error))
        return BadArguments(error);
    if (options.version) {
        std::printf("q5view %s (plug-in interface %d)\n", Q5_VERSION, int(Q5_INTERFACE_VERSION));
        return q5view::kExitDone;
    }
    if (options.mergeIndex)
        return q5view::MergeBatchIndexes(options.modelPaths, options.outDir);
    // Each file of a batch is rendered by a process of its own, forked
    // before this one opens the display.
    if (options.batch)
        return q5view::RunBatchMode(options, RunViewer);
    if (options.thumbnailSize != 0 && !q5view::PrepareThumbnail(&options, &error))
        return BadArguments(error);
    return RunViewer(options);
}
