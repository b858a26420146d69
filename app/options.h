// Command-line options of q5view.
#pragma once

#include <cstdint>
#include <string>

namespace q5view {

struct Options {
    bool infoOnly = false;
    bool help = false;
    std::string pluginPath;
    std::string outputPath = "frame.png";
    std::string backgroundPath; // empty: no background picture
    int32_t layout = 0;         // 0 stretch, 1 tile, 2 centre, | 0x80 nearest
    int width = 640;
    int height = 480;
    uint32_t colour = 0x00402010;   // 0x00BBGGRR, the top of the frame
    uint32_t gradient = 0x00C08040; // the bottom; equal to colour: no gradient
    std::string text;               // empty: a line naming the driver
    bool object = true;             // paint the lit, textured object
    bool bumps = true;              // with its bump map
};

// Parses argv; false with a message in `error` on a bad option.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
void PrintUsage();

} // namespace q5view
