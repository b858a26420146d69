// Small types shared by the plug-in interface. GTK and GDK types are only
// named here, so that the interface headers compile without the toolkit.
#pragma once

#include <cstdint>

#include "plugin/q5_constants.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkDrawable GdkDrawable;

struct q5_XMLNODE;
struct q5_PARAM;

// Window rectangle of 32-bit ints.
struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Render phases of RenderPhase.
enum RPHASE : int32_t { RPHASE_BEGIN = 0, RPHASE_END = 1, RPHASE_SECTION = 2 };

// Host notifications of Notify; only the scene-done code is handled.
enum DNOTIFY : int32_t { DNOTIFY_SCENE_DONE = 1 };

// How the value argument of SetParam/GetParam is to be read.
enum q5_VALUETYPE : int32_t { Q5_VALUE_UNSIGNED = 2, Q5_VALUE_FLOAT_ADDRESS = 3 };
