#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace q5view {
namespace {

// "RRGGBB" as written by people, into the driver's 0x00BBGGRR.
bool ParseColour(const char* text, uint32_t* colour) {
    if (std::strlen(text) != 6)
        return false;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text, &end, 16);
    if (end == nullptr || *end != 0)
        return false;
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    *colour = r | g << 8 | b << 16;
    return true;
}

bool ParseSize(const char* text, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (w < 1 || h < 1 || w > 4096 || h > 4096)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool ParseLayout(const char* text, int32_t* layout) {
    if (std::strcmp(text, "stretch") == 0)
        *layout = (*layout & 0x80) | 0;
    else if (std::strcmp(text, "tile") == 0)
        *layout = (*layout & 0x80) | 1;
    else if (std::strcmp(text, "centre") == 0 || std::strcmp(text, "center") == 0)
        *layout = (*layout & 0x80) | 2;
    else
        return false;
    return true;
}

} // namespace

void PrintUsage() {
    std::printf(
        "usage: q5view [options]\n"
        "Loads the OpenGL driver plug-in as a host does, renders one frame with it and\n"
        "writes the frame read back from the driver as a PNG file.\n"
        "\n"
        "  --info               only print the driver's identity and capability answers\n"
        "  --plugin PATH        the plug-in to load (default: drvOpenGL.so next to q5view)\n"
        "  --out FILE           the PNG to write (default: frame.png)\n"
        "  --size WxH           the view size in pixels (default: 640x480)\n"
        "  --colour RRGGBB      the clear colour, the top of the gradient (default: 102040)\n"
        "  --gradient RRGGBB    the bottom colour of the gradient (default: 4080C0);\n"
        "                       equal to --colour for a plain background\n"
        "  --background IMAGE   a background picture (PNG, JPEG, BMP...)\n"
        "  --layout stretch|tile|centre   how the picture covers the view (default: stretch)\n"
        "  --nearest            nearest-texel filtering of the background picture\n"
        "  --text TEXT          the line of text drawn at the top left\n"
        "  --no-object          leave out the lit, textured object in the middle\n"
        "  --no-bumps           paint the object without its bump map\n"
        "\n"
        "Without a DISPLAY, q5view runs on an X server of its own (Xvfb).\n");
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            o->help = true;
        } else if (std::strcmp(arg, "--info") == 0) {
            o->infoOnly = true;
        } else if (std::strcmp(arg, "--no-object") == 0) {
            o->object = false;
        } else if (std::strcmp(arg, "--no-bumps") == 0) {
            o->bumps = false;
        } else if (std::strcmp(arg, "--nearest") == 0) {
            o->layout |= 0x80;
        } else if (std::strcmp(arg, "--plugin") == 0 && (v = value()) != nullptr) {
            o->pluginPath = v;
        } else if (std::strcmp(arg, "--out") == 0 && (v = value()) != nullptr) {
            o->outputPath = v;
        } else if (std::strcmp(arg, "--background") == 0 && (v = value()) != nullptr) {
            o->backgroundPath = v;
        } else if (std::strcmp(arg, "--text") == 0 && (v = value()) != nullptr) {
            o->text = v;
        } else if (std::strcmp(arg, "--size") == 0 && (v = value()) != nullptr) {
            if (!ParseSize(v, &o->width, &o->height)) {
                *error = std::string("bad size '") + v + "' (expected WxH, 1 to 4096)";
                return false;
            }
        } else if (std::strcmp(arg, "--layout") == 0 && (v = value()) != nullptr) {
            if (!ParseLayout(v, &o->layout)) {
                *error = std::string("bad layout '") + v + "'";
                return false;
            }
        } else if ((std::strcmp(arg, "--colour") == 0 || std::strcmp(arg, "--color") == 0) &&
                   (v = value()) != nullptr) {
            if (!ParseColour(v, &o->colour)) {
                *error = std::string("bad colour '") + v + "' (expected RRGGBB)";
                return false;
            }
        } else if (std::strcmp(arg, "--gradient") == 0 && (v = value()) != nullptr) {
            if (!ParseColour(v, &o->gradient)) {
                *error = std::string("bad colour '") + v + "' (expected RRGGBB)";
                return false;
            }
        } else {
            *error = std::string("unknown or incomplete option '") + arg + "'";
            return false;
        }
    }
    return true;
}

} // namespace q5view
