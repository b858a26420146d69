// The viewer's work: identity report and one rendered frame.
#pragma once

#include "app/options.h"
#include "host/plugin_module.h"
#include "host/services.h"

class DRIVER3D;

namespace q5view {

// Prints what the plug-in and a new driver say about themselves.
void PrintIdentity(host::PluginModule& module, host::Services& services, DRIVER3D* driver);

// Prints the GL strings of an attached driver.
void PrintGLStrings(DRIVER3D* driver);

// Chooses the OpenGL driver the way a host does: through the plug-in's
// exported ChooseDriver when it has one, else by the host's creation service.
DRIVER3D* ChooseOpenGLDriver(host::PluginModule& module, host::Services& services);

// Renders one frame into a window of the options' size, reads it back and
// writes it as a PNG. Returns the process exit status.
int RenderFrame(const Options& options, host::PluginModule& module, host::Services& services);

} // namespace q5view
