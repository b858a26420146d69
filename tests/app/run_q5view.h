// Runs the built q5view as a user does and reads what it wrote.
#pragma once

#include <string>
#include <vector>

#include "host/picture.h"
#include "tests/support/temp_dir.h"

namespace q5test {

std::string Q5View();

// Exit status of a shell command (-1 when it was killed); its stdout in
// `output`.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Exit status of q5view with these arguments; its stdout and stderr in
// `output`.
int RunQ5View(const std::string& arguments, std::string* output = nullptr);
// The same, stopped after `seconds` (status 124 then), for input that could
// make q5view wait for ever.
int RunQ5ViewWithin(int seconds, const std::string& arguments, std::string* output = nullptr);

// Exit status of q5view's window with these arguments, on an X server of its
// own, quit with the 'q' key once it shows (-1 when it never showed, or did
// not end); its stdout and stderr in `output`. `environment` goes before the
// command in the shell: assignments, or "cd FOLDER && HOME=/x ".
int RunQ5ViewWindow(const std::string& environment, const std::string& arguments,
                    std::string* output = nullptr);

// Text quoted for the shell (g_shell_quote).
std::string Quoted(const std::string& text);

// A glTF file's text: node 0 a square from -1 to 1 in the file's xy plane,
// facing +z, then `cameraNodes` (node objects, each naming one of
// `cameras`, the items of the cameras array).
std::string SquareGltf(const std::vector<std::string>& cameraNodes, const std::string& cameras);
// q5view's frame for these arguments (--out added), read back as 24 bits;
// the run must exit 0 without a GL error. Its output in `output`.
host::Ref<host::Picture> RenderFrame(const std::string& arguments, std::string* output = nullptr);

// Within `tolerance` in each of red, green and blue.
bool Near(host::Colour8 a, host::Colour8 b, int tolerance);
// "(r, g, b)".
std::string Show(host::Colour8 c);

// The lines of `text`, without their ends.
std::vector<std::string> Lines(const std::string& text);

// A square facing +z (the eye of --view 0,0,1 --up z) from -1 to 1, with
// texture coordinates 0..1, using material "m" of `mtl`.
std::string QuadObj(const std::string& mtl);

} // namespace q5test
