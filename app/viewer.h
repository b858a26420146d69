// The viewer's work without a window on screen: the identity and capability
// report, and one rendered frame written as a PNG.
#pragma once

#include <gtk/gtk.h>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/view_scene.h"
#include "host/platform/plugin_module.h"
#include "host/services.h"

class DRIVER3D;
struct q5_VIEWPORT;

namespace q5view {

// Exit statuses.
constexpr int kExitDone = 0;
constexpr int kExitNoDriver = 1; // no plug-in, driver, display or GL context
constexpr int kExitBadInput = 2;
constexpr int kExitNotSaved = 1; // the configuration could not be written

// Prints what the plug-in and a new driver say about themselves.
void PrintIdentity(host::PluginModule& module, host::Services& services, DRIVER3D* driver);

// Prints the GL strings, limits and extensions of an attached driver (its
// context made current for the queries) and which paint operations it offers.
void PrintCapabilityReport(DRIVER3D* driver);

// Chooses the OpenGL driver the way a host does: through the plug-in's
// exported ChooseDriver when it has one, else by the host's creation service.
// Null, with a message on stderr, when that is not the OpenGL driver.
DRIVER3D* ChooseOpenGLDriver(host::PluginModule& module, host::Services& services);

// Samples per pixel of an anti-aliased view: the driver's multisample
// visual, asked for before it attaches.
constexpr int kAntiAliasingSamples = 4;

// Whether the pictures of --out, --thumbnail and --batch are anti-aliased:
// unless --no-anti-aliasing.
bool StillsAntiAliased(const Options& options);

// Attaches `driver` to `widget` (realised) for `viewport`; false with a
// message on stderr when no GL context could be made. With `meshCache` the
// driver keeps the solid meshes as GL buffers under the static-mesh contract
// (q5view changes no mesh it has shown). With `samples` (2 or more) it asks
// the driver for a multisample visual first; the driver takes its usual one
// where the display offers none.
bool AttachDriver(DRIVER3D* driver, GtkWidget* widget, q5_VIEWPORT* viewport, DRIVER3D* share,
                  bool meshCache, int samples = 0);

// --info: identity, then the report of a driver attached to a small window.
int PrintInfo(host::PluginModule& module, host::Services& services);

// Renders one frame of each model (or of the demo scene) into a window that
// is not shown on screen, reads it back and writes it as a PNG where --out
// says. Returns the process exit status, the worst of the models'. `first`:
// the first model's load, started by StartFrameLoad.
int RenderFrames(const Options& options, host::PluginModule& module, host::Services& services,
                 std::unique_ptr<SceneContent> first = nullptr);

// The first model of --out, its import started in its child before the
// plug-in is loaded and the display opened; null for the demo scene.
std::unique_ptr<SceneContent> StartFrameLoad(const Options& options);
// The window's first model's import, started before GTK and the plug-in
// (null for the demo scene): the window serves every paint mode.
std::unique_ptr<SceneContent> StartWindowLoad(const Options& options);

// Prints the model's warnings one line each on stderr: the first
// kProblemLines of them, then one line counting the rest (a model with
// thousands of missing textures would bury everything else), not with
// --quiet unless --strict; with --verbose its notes too (which file a
// texture was found as).
constexpr std::size_t kProblemLines = 20;
void ReportLoad(const SceneContent& content, const std::string& modelPath, const Options& options);

// The exit status a warning gives: none without --strict.
int WarningStatus(const Options& options, bool warned);

void PumpEvents();

} // namespace q5view
