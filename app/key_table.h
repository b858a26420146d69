// The window's keys and mouse actions with their help lines: the one table
// that the key handling, the in-window help and --help are all made from.
#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace q5view {

enum class Action {
    kHelp,
    kCancel,
    kSolid,
    kWire,
    kHidden,
    kPoints,
    kLines,
    kTextures,
    kBackground,
    kSides,
    kAxes,
    kGrid,
    kAntiAliasing,
    kFrame,
    kReload,
    kNextCamera,
    kTurnModel,
    kStepFile,
    kWarnings,
    kPlay,
    kChooseAnimation,
    kStepAnimation,
    kSave,
    kQuit,
};

struct KeyBinding {
    guint keys[3];     // GDK key values, 0 after the last
    const char* label; // how the help names them
    const char* help;
    Action action;
    bool isSwitch = false; // turns something on and off: the overlay says which
    bool twoWays = false;  // the first key goes back, the second on (one line of help)
};

// The bindings, in the order the help lists them.
const std::vector<KeyBinding>& KeyBindings();
// The binding of a key value; null for a key that does nothing.
const KeyBinding* FindBinding(guint keyval);
// Which way a key of a two-way binding goes: -1 back, +1 on (+1 for a
// binding of one way).
int WayOf(const KeyBinding& binding, guint keyval);

struct MouseBinding {
    const char* input;
    const char* help;
};
const std::vector<MouseBinding>& MouseBindings();

// Whether a switch is on, for the in-window help.
using SwitchState = std::function<bool(Action)>;

// "  F1, ?        this help" and the like: the mouse actions, then the keys,
// one line each, the help texts in one column. With `state` a switch's line
// ends in "[on]" or "[off]".
std::vector<std::string> HelpLines(const SwitchState& state = nullptr);

} // namespace q5view
