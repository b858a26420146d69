// Command-line options of q5view.
#pragma once

#include <cstdint>
#include <glib.h>
#include <string>
#include <vector>

#include "geometry/point3d.h"

namespace q5view {

enum class PaintMode { kSolid, kWire, kHidden, kPoints, kLines };
const char* ModeName(PaintMode mode);

// A light added with --light.
struct LightOption {
    enum Kind { kPoint, kSpot, kDirectional } kind = kPoint;
    POINT3D vector{0, 0, 0}; // position, or the direction a directional light shines
    POINT3D colour{1, 1, 1};
};

struct Options {
    bool infoOnly = false;
    bool empty = false;    // no model: the background and a line of text
    std::string modelPath; // empty: the demo scene
    std::string pluginPath;
    std::string outputPath;      // empty: the interactive window
    std::string backgroundPath;  // empty: no background picture
    std::string environmentPath; // a directory of six faces or one spherical picture
    int32_t layout = 0;          // 0 stretch, 1 tile, 2 centre, | 0x80 nearest
    int width = 640;
    int height = 480;
    uint32_t colour = 0x00402010;   // 0x00BBGGRR, the top of the frame
    uint32_t gradient = 0x00C08040; // the bottom; equal to colour: no gradient
    std::string text;               // empty: none (a line naming the driver without a model)
    PaintMode mode = PaintMode::kSolid;
    bool textures = true;
    bool bumps = true;     // false: the materials' bump maps are left out
    bool meshCache = true; // the driver keeps solid meshes as GL buffers
    bool orthographic = false;
    bool haveViewDirection = false;
    POINT3D viewDirection{0.6f, -1.0f, 0.45f}; // from the model towards the eye
    char up = 'y';
    std::vector<LightOption> lights;
    int views = 1;
    int paintDelayMs = 0; // a pause in every progress check, to watch progress and Esc
};

// The options q5view takes, GOption entries ending with an empty one: the
// one table that --help is printed from.
const GOptionEntry* OptionEntries();

// Parses argv with GOption (GTK's own options included, without opening the
// display); false with a message in `error` on a bad option. --help and
// --help-all print the help and end the process.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

// The text --help prints.
std::string HelpText();

} // namespace q5view
