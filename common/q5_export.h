// Visibility of the plug-in's exported interface, the geometry and text
// libraries included. Everything is built with hidden visibility; only what
// is marked Q5_EXPORT is seen by the host.
#pragma once

#define Q5_EXPORT __attribute__((visibility("default")))
