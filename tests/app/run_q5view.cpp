/*
 * Runs command lines through the shell and turns each outcome into an exit status plus captured
 * text, for tests to check. Plain runs, time-limited runs and frame renders all end in one popen
 * helper; a frame render then loads the picture the run wrote. The window run also goes through
 * that helper, but in the background, so that a second X connection can find the window and press
 * a key meanwhile. The rest builds small model texts and compares or prints results.
 */
#include "tests/app/run_q5view.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glib.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/platform/private_xserver.h"

namespace q5test {

std::string Q5View() { return Q5_TEST_Q5VIEW_PATH; }

// When popen itself fails the result is also -1, and `output` is left untouched.
int RunCommand(const std::string& command, std::string* output) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    std::string text;
    // A line longer than 511 characters arrives in several pieces, which the appending joins
    // again. Reading goes on to the end of the pipe, so the command can write everything before
    // pclose waits for it.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunQ5View(const std::string& arguments, std::string* output) {
    return RunCommand(Q5View() + " " + arguments + " 2>&1", output);
}

// `timeout` ends the run with TERM first; -k 5 sends KILL five seconds later to a process that is
// still there.
int RunQ5ViewWithin(int seconds, const std::string& arguments, std::string* output) {
    return RunCommand("timeout -k 5 " + std::to_string(seconds) + " " + Q5View() + " " + arguments +
                          " 2>&1",
                      output);
}

namespace {

// A viewable top-level window of `display`, 0 while there is none.
Window ShownWindow(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window shown = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // The first match ends the search. Unmapped windows and those one pixel wide are passed
        // over.
        for (unsigned i = 0; i < count && shown == 0; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 1)
                shown = children[i];
        }
        XFree(children);
    }
    return shown;
}

// Presses `key` with the pointer over the window (the server's focus follows
// the pointer without a window manager).
void PressOver(Display* display, Window window, KeySym key) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // The window is a child of the root, so its x and y are already the root coordinates that
    // XTest takes: a 400x300 window at (100, 50) puts the pointer at (300, 200).
    XTestFakeMotionEvent(display, DefaultScreen(display), attributes.x + attributes.width / 2,
                         attributes.y + attributes.height / 2, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Waits until the server has handled the motion and both key events, not just until they are
    // sent.
    XSync(display, False);
}

} // namespace

int RunQ5ViewWindow(const std::string& environment, const std::string& arguments,
                    std::string* output) {
    std::unique_ptr<host::PrivateXServer> server = host::PrivateXServer::Start();
    Display* display = server ? XOpenDisplay(server->Display().c_str()) : nullptr;
    if (display == nullptr)
        return -1;
    TempDir dir;
    // The status file stays empty until q5view ends, so the loop below uses it as the end signal.
    // The whole background group writes to /dev/null because RunCommand reads until its pipe
    // closes; a job still holding the pipe would block it until q5view ended.
    const std::string log = dir.Path("output"), status = dir.Path("status");
    // In the background, its status written when it ends.
    RunCommand("(" + environment + "DISPLAY=" + server->Display() + " " + Q5View() + " " +
               arguments + " </dev/null >" + log + " 2>&1; echo $? >" + status +
               ") >/dev/null 2>&1 &");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    bool pressed = false;
    while (Clock::now() < deadline && ReadFile(status).empty()) {
        // The key is sent once only; later rounds just wait for the status.
        if (!pressed) {
            if (Window window = ShownWindow(display)) {
                // Its first paint done or not, the key waits in its queue.
                PressOver(display, window, XK_q);
                pressed = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    if (output != nullptr)
        *output = ReadFile(log);
    const std::string code = ReadFile(status);
    // A run that ended before its window was seen gives -1 too, whatever status it wrote.
    return pressed && !code.empty() ? std::atoi(code.c_str()) : -1;
}

std::string Quoted(const std::string& text) {
    gchar* quoted = g_shell_quote(text.c_str());
    std::string result = quoted;
    g_free(quoted);
    return result;
}

// The sizes in the JSON are fixed and must match the arrays: 4 corners of 3 floats make 48 bytes,
// 6 two-byte indices make 12, together 60.
std::string SquareGltf(const std::vector<std::string>& cameraNodes, const std::string& cameras) {
    std::string buffer;
    const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    buffer.append(reinterpret_cast<const char*>(positions), sizeof positions);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    buffer.append(reinterpret_cast<const char*>(indices), sizeof indices);
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer.data()), buffer.size());
    const std::string data = base64;
    g_free(base64);
    // Node 0 is the square, so camera nodes count from 1: two of them make the scene list "0,1,2".
    std::string scene = "0", nodes = R"({"mesh":0})";
    for (std::size_t i = 0; i < cameraNodes.size(); ++i) {
        scene += "," + std::to_string(i + 1);
        nodes += "," + cameraNodes[i];
    }
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)" + scene +
           R"(]}],"nodes":[)" + nodes + R"(],"cameras":[)" + cameras +
           R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
           R"("buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,)" +
           data +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
           R"({"buffer":0,"byteOffset":48,"byteLength":12}],"accessors":[{"bufferView":0,)"
           R"("componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// A failed run is recorded but doesn't stop here, so callers check the returned reference before
// reading pixels.
host::Ref<host::Picture> RenderFrame(const std::string& arguments, std::string* output) {
    TempDir dir;
    std::string text;
    const int status = RunQ5View(arguments + " --out " + dir.Path("frame.png"), &text);
    if (output != nullptr)
        *output = text;
    EXPECT_EQ(status, 0) << arguments << "\n" << text;
    EXPECT_EQ(text.find("OpenGL error"), std::string::npos) << text;
    std::string error;
    return host::Picture::Load(dir.Path("frame.png"), &error, 24);
}

bool Near(host::Colour8 a, host::Colour8 b, int tolerance) {
    // The bound is inclusive and holds per channel: with tolerance 12, 100 and 112 are near, 100
    // and 113 are not.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Show(host::Colour8 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// Empty lines inside the text are kept, but a final newline adds none: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The corners run counter-clockwise seen from +z, agreeing with the one normal they share.
std::string QuadObj(const std::string& mtl) {
    return "mtllib " + mtl +
           "\n"
           "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
           "vn 0 0 1\n"
           "usemtl m\n"
           "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
}

} // namespace q5test
