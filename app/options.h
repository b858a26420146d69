// Command-line options of q5view.
#pragma once

#include <cstdint>
#include <glib.h>
#include <string>
#include <vector>

#include "geometry/point3d.h"
#include "host/import/model_import.h"

namespace q5view {

enum class PaintMode { kSolid, kWire, kHidden, kPoints, kLines };

// Which sides of the faces show: as the model needs, the front only (back
// faces culled), or both, lit on both.
enum class Sides { kByModel, kFront, kBoth };
const char* ModeName(PaintMode mode);

// A light added with --light.
struct LightOption {
    enum Kind { kPoint, kSpot, kDirectional } kind = kPoint;
    POINT3D vector{0, 0, 0}; // position, or the direction a directional light shines
    POINT3D colour{1, 1, 1};
};

// Anti-aliasing: by default the pictures of --out, --thumbnail and --batch
// have it and the window starts without; --anti-aliasing and
// --no-anti-aliasing set both.
enum class AntiAliasing { kDefault, kOn, kOff };

// How much a run prints: errors only, what it wrote and its warnings, or
// the plug-in's identity and capabilities besides.
enum class Verbosity { kQuiet, kNormal, kVerbose };

struct Options {
    bool infoOnly = false;
    bool version = false; // --version: print it and end, no plug-in or display
    Verbosity verbosity = Verbosity::kNormal;
    bool empty = false; // no model: the background and a line of text
    // None: the demo scene. In the window Page Down goes on from the last
    // to the other model files of the first one's folder.
    std::vector<std::string> modelPaths;
    std::string pluginPath;
    // Empty: the interactive window. With several models a folder, or a
    // pattern whose %n is each model's base name.
    std::string outputPath;
    std::string backgroundPath;  // empty: no background picture
    std::string environmentPath; // a directory of six faces or one spherical picture
    int32_t layout = 0;          // 0 stretch, 1 tile, 2 centre, | 0x80 nearest
    int width = 640;
    int height = 480;
    uint32_t colour = 0x00402010;   // 0x00BBGGRR, the top of the frame
    uint32_t gradient = 0x00C08040; // the bottom; equal to colour: no gradient
    bool coloursGiven = false;      // --colour or --gradient was given
    std::string text;               // empty: none (a line naming the driver without a model)
    PaintMode mode = PaintMode::kSolid;
    bool textures = true;
    Sides sides = Sides::kByModel;
    bool bumps = true;     // false: the materials' bump maps are left out
    bool meshCache = true; // the driver keeps solid meshes as GL buffers
    AntiAliasing antiAliasing = AntiAliasing::kDefault;
    bool orthographic = false;
    // The file camera (0 the first) the view starts through; -1: the
    // framed front view.
    int cameraIndex = -1;
    // From the model towards the eye. By default its front (the file's
    // front axis, -y in the host's z-up world), slightly from above.
    POINT3D viewDirection{0.0f, -1.0f, 0.3f};
    host::UpAxis up;      // the model file's, by default +y
    bool confine = false; // the files the model names must lie in its folder tree
    std::vector<LightOption> lights;
    bool headLight = true; // a light over the viewer's shoulder, beside the others
    bool grid = false;     // the ground grid, in the window and --out frames
    bool axes = false;     // the world's axes, likewise
    bool watch = false;    // the window loads the model again when its file changes
    int views = 1;
    host::ImportBudget budget;
    int paintDelayMs = 0; // a pause in every progress check, to watch progress and Esc
    // In the window: 0 runs until closed; N paints the model's first frame
    // and N - 1 more, each turned a degree, then quits (times the start and
    // the turning).
    int frames = 0;
    bool strict = false;                  // a warning (a missing texture...) exits 2
    std::vector<std::string> texturePath; // --texture-path folders, in order
    bool normalGreenDown = false;         // --normal-y down
    host::ImportOptions::BumpReading bumpReading = host::ImportOptions::BumpReading::kGuess;
    std::string reportPath; // --report: what the render made of the model, as JSON

    // Many models: --batch renders the files and folders given as models
    // into outDir, --merge-index merges the batch indexes of the folders
    // given, --thumbnail SIZE renders the first model given into the file
    // named second.
    bool batch = false;
    bool mergeIndex = false;
    std::string outDir;
    int jobs = 0; // 0: one per core
    bool force = false;
    int batchTimeLimit = 300;  // seconds per file
    int shard = 1, shards = 1; // --shard K/N: the K-th of N parts of the files
    int thumbnailSize = 0;     // 0: no thumbnail

    // A file's animations: the one shown (the first by default), the time
    // of a frame written (--out, --thumbnail, --batch; taken modulo the
    // animation's length), the window's playing speed, and --out's frames
    // evenly over the animation from that time on (its %f their number).
    // Files without animations take them and show as they are.
    int animationIndex = 0;
    double animationTime = 0;
    double animationSpeed = 1;
    int animationFrames = 0; // 0: one frame
};

// The options q5view takes, GOption entries ending with an empty one: the
// one table that --help is printed from.
const GOptionEntry* OptionEntries();

// For the message of an import refused for passing `limit`: the option that
// raises it, as " (--max-triangles raises the budget)"; "" for none.
std::string HowToRaise(host::ImportLimit limit);

// Parses argv with GOption (GTK's own options included, without opening the
// display); false with a message in `error` on a bad option. --help and
// --help-all print the help and end the process.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

// The text --help prints.
std::string HelpText();

} // namespace q5view
