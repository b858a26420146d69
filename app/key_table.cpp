/*
 * Keeps two fixed tables, one of keys and one of mouse actions, and makes both the lookup and the
 * help text from them, so that a key added as a row is found and described at once. A key value
 * goes through FindBinding to its row, whose action says what is wanted, and WayOf gives the
 * direction where one row serves two opposite keys. HelpLines walks the same tables and, when it
 * is given the switch states, marks the rows that are switches.
 */
#include "app/key_table.h"

#include <algorithm>
#include <cstring>
#include <gdk/gdkkeysyms.h>

namespace q5view {

const std::vector<KeyBinding>& KeyBindings() {
    // Built at the first call and kept to the program's end, so the pointers FindBinding returns
    // stay valid. A key value belongs in one row only, because the first row holding it wins.
    // Upper and lower case are different values: GDK_a switches the axes, GDK_A the anti-aliasing.
    static const std::vector<KeyBinding> kKeys = {
        {{GDK_F1, GDK_question, 0}, "F1, ?", "show or hide this help", Action::kHelp},
        {{GDK_Escape, 0, 0}, "Esc", "cancel the load or paint in progress", Action::kCancel},
        {{GDK_1, 0, 0}, "1", "paint solid", Action::kSolid},
        {{GDK_2, GDK_w, 0}, "2, w", "paint the wireframe", Action::kWire},
        {{GDK_h, 0, 0}, "h", "solid with the hidden-line wire overlay", Action::kHidden},
        {{GDK_3, GDK_p, 0}, "3, p", "paint the points", Action::kPoints},
        {{GDK_4, GDK_l, 0},
         "4, l",
         "paint the lines (polygon outlines without polylines)",
         Action::kLines},
        {{GDK_t, 0, 0}, "t", "textures on and off", Action::kTextures, true},
        {{GDK_b, 0, 0},
         "b",
         "background gradient or picture on and off",
         Action::kBackground,
         true},
        {{GDK_c, 0, 0},
         "c",
         "draw both sides of the faces or cull the back faces",
         Action::kSides,
         true},
        {{GDK_a, 0, 0}, "a", "axes on and off (x red, y green, z blue)", Action::kAxes, true},
        {{GDK_g, 0, 0}, "g", "ground grid on and off", Action::kGrid, true},
        {{GDK_A, 0, 0}, "A", "anti-aliasing on and off", Action::kAntiAliasing, true},
        {{GDK_f, 0, 0}, "f", "frame the model again from the start view", Action::kFrame},
        {{GDK_v, 0, 0}, "v", "next camera of the file, then the default view", Action::kNextCamera},
        {{GDK_u, 0, 0},
         "u",
         "turn the model a quarter about the view's axis (a model lying on its side)",
         Action::kTurnModel},
        {{GDK_F5, 0, 0}, "F5", "load the model file again, keeping the view", Action::kReload},
        {{GDK_Page_Up, GDK_Page_Down, 0},
         "Page Up, Page Down",
         "previous and next model file (the command line, then the folder)",
         Action::kStepFile,
         false,
         true},
        {{GDK_W, 0, 0}, "W", "list the warnings of the load", Action::kWarnings},
        {{GDK_space, 0, 0},
         "Space",
         "play or pause the file's animation (it loops)",
         Action::kPlay},
        {{GDK_bracketleft, GDK_bracketright, 0},
         "[, ]",
         "previous and next animation of the file",
         Action::kChooseAnimation,
         false,
         true},
        {{GDK_Left, GDK_Right, 0},
         "Left, Right",
         "paused: the animation a step back or on",
         Action::kStepAnimation,
         false,
         true},
        {{GDK_s, 0, 0}, "s", "save the frame as q5view-N.png", Action::kSave},
        {{GDK_q, 0, 0}, "q", "quit", Action::kQuit},
    };
    return kKeys;
}

const KeyBinding* FindBinding(guint keyval) {
    // Unused key slots hold 0 and are skipped, or a key value of 0 would match the first row with
    // a free slot.
    for (const KeyBinding& binding : KeyBindings())
        for (guint key : binding.keys)
            if (key != 0 && key == keyval)
                return &binding;
    return nullptr;
}

int WayOf(const KeyBinding& binding, guint keyval) {
    // Page Up, the first key of its row, gives -1 and Page Down +1; F5 is the first key of a
    // one-way row and gives +1.
    return binding.twoWays && keyval == binding.keys[0] ? -1 : +1;
}

const std::vector<MouseBinding>& MouseBindings() {
    static const std::vector<MouseBinding> kMouse = {
        {"left drag", "orbit about the model"},
        {"middle drag, shift + left drag", "pan"},
        {"wheel", "zoom"},
        {"right drag", "zoom to the rectangle"},
        {"drop a file", "open it"},
    };
    return kMouse;
}

std::vector<std::string> HelpLines(const SwitchState& state) {
    std::size_t width = 0;
    // The widest label of both tables sets the column, so the mouse lines and the key lines align
    // with each other.
    for (const MouseBinding& m : MouseBindings())
        width = std::max(width, std::strlen(m.input));
    for (const KeyBinding& k : KeyBindings())
        width = std::max(width, std::strlen(k.label));
    auto line = [width](const char* input, const char* help) {
        std::string text = std::string("  ") + input;
        // The 4 covers the two leading spaces and at least two after the longest label. With the
        // 30 characters of "middle drag, shift + left drag" each help text starts after 34
        // characters.
        text.resize(width + 4, ' ');
        return text + help;
    };
    std::vector<std::string> lines;
    for (const MouseBinding& m : MouseBindings())
        lines.push_back(line(m.input, m.help));
    for (const KeyBinding& k : KeyBindings()) {
        std::string text = line(k.label, k.help);
        // An empty `state` tests false, so the list for --help carries no on or off marks.
        if (state && k.isSwitch)
            text += state(k.action) ? "  [on]" : "  [off]";
        lines.push_back(text);
    }
    return lines;
}

} // namespace q5view
