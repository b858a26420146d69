#include "app/options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace q5view {
namespace {

struct ModeEntry {
    const char* name;
    PaintMode mode;
};
const ModeEntry kModes[] = {{"solid", PaintMode::kSolid},
                            {"wire", PaintMode::kWire},
                            {"hidden", PaintMode::kHidden},
                            {"points", PaintMode::kPoints},
                            {"lines", PaintMode::kLines}};

// "RRGGBB" as written by people, into the driver's 0x00BBGGRR.
bool ParseColour(const char* text, uint32_t* colour) {
    // Six hex digits and nothing else: strtoul alone takes " 1234", "-1234"
    // and "0x1234" too.
    if (std::strlen(text) != 6)
        return false;
    for (const char* c = text; *c != 0; ++c)
        if (!std::isxdigit(static_cast<unsigned char>(*c)))
            return false;
    const unsigned long rgb = std::strtoul(text, nullptr, 16);
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    *colour = r | g << 8 | b << 16;
    return true;
}

bool ParseSize(const char* text, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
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

// sscanf also reads "nan" and "inf", which no camera or light can use.
bool ParseVector(const char* text, POINT3D* v) {
    char extra = 0;
    return std::sscanf(text, "%f,%f,%f%c", &v->x, &v->y, &v->z, &extra) == 3 &&
           std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

bool IsZero(const POINT3D& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// point|spot|dir:x,y,z[:rrggbb]
bool ParseLight(const char* text, LightOption* light) {
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr)
        return false;
    const std::string kind(text, colon);
    if (kind == "point")
        light->kind = LightOption::kPoint;
    else if (kind == "spot")
        light->kind = LightOption::kSpot;
    else if (kind == "dir")
        light->kind = LightOption::kDirectional;
    else
        return false;
    const char* second = std::strchr(colon + 1, ':');
    const std::string vector = second ? std::string(colon + 1, second) : std::string(colon + 1);
    if (!ParseVector(vector.c_str(), &light->vector))
        return false;
    if (light->kind == LightOption::kDirectional && IsZero(light->vector))
        return false; // shines nowhere
    if (second != nullptr) {
        uint32_t c = 0;
        if (!ParseColour(second + 1, &c))
            return false;
        light->colour = {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                         float((c >> 16) & 0xFF) / 255.0f};
    }
    return true;
}

bool ParseMode(const char* text, PaintMode* mode) {
    for (const ModeEntry& entry : kModes)
        if (std::strcmp(text, entry.name) == 0) {
            *mode = entry.mode;
            return true;
        }
    return false;
}

bool ParseInt(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < low || v > high)
        return false;
    *value = int(v);
    return true;
}

} // namespace

const char* ModeName(PaintMode mode) {
    for (const ModeEntry& entry : kModes)
        if (entry.mode == mode)
            return entry.name;
    return "?";
}

void PrintUsage() {
    std::printf(
        "usage: q5view [MODEL] [options]\n"
        "Loads the OpenGL driver plug-in as a host does and shows MODEL with it: in a\n"
        "window, or with --out as one frame written to a PNG file. Without MODEL it\n"
        "shows a demo scene of its own (a torus knot over a ground plane, with diffuse,\n"
        "bump, specular and reflection maps).\n"
        "\n"
        "Models: OBJ/MTL, 3DS, PLY, STL, glTF 2.0 (.gltf, .glb), COLLADA, FBX and the\n"
        "other formats assimp reads. Map kinds: diffuse/base colour, height/bump,\n"
        "opacity, reflection, specular, ambient, emissive, ambient occlusion/light map.\n"
        "A tangent-space normal map is not used: the driver's bump map is a height\n"
        "field, and a normal map read as heights would light the model wrongly; q5view\n"
        "says which normal maps it left out.\n"
        "\n"
        "  --out FILE           render one frame with no window shown, write it as PNG\n"
        "  --size WxH           the view size in pixels, 1 to 4096 (default: 640x480)\n"
        "  --mode MODE          solid, wire, hidden (solid with the wire overlay),\n"
        "                       points or lines (default: solid)\n"
        "  --no-textures        paint without the materials' maps\n"
        "  --no-bumps           leave out the materials' bump maps\n"
        "  --no-mesh-cache      let the driver send every solid paint afresh instead of\n"
        "                       keeping the meshes as GL buffers\n"
        "  --env DIR|FILE       reflection environment: a directory with six faces\n"
        "                       posx, negx, posy, negy, posz, negz (any picture type),\n"
        "                       or one spherical (equirectangular) picture\n"
        "  --light KIND:x,y,z[:RRGGBB]  add a light (repeatable): point or spot at x,y,z\n"
        "                       (a spot aims at the model), or dir shining along x,y,z;\n"
        "                       world coordinates, z up. Without the file's lights and\n"
        "                       without --light: a head light and a fill light\n"
        "  --ortho              orthographic camera (default: perspective)\n"
        "  --view x,y,z         the direction from the model towards the eye\n"
        "  --up y|z             the model file's up axis (default: y)\n"
        "  --confine            read only files inside the model's folder and its\n"
        "                       subfolders (materials, buffers, textures; links\n"
        "                       resolved): for models from elsewhere\n"
        "  --views 1|2          two views of one scene, the second driver sharing the\n"
        "                       first's textures and programs (window only)\n"
        "  --paint-delay MS     pause MS in every progress check (to watch progress and\n"
        "                       try Esc)\n"
        "  --empty, --no-object no model: only the background and a line of text\n"
        "  --info               print the driver's identity and a capability report\n"
        "  --plugin PATH        the plug-in to load (default: $Q5_PLUGIN, else\n"
        "                       drvOpenGL.so next to q5view, else the installed one;\n"
        "                       never one of the current folder)\n"
        "  --colour RRGGBB      the clear colour, the top of the gradient (default: 102040)\n"
        "  --gradient RRGGBB    the bottom colour of the gradient (default: 4080C0);\n"
        "                       equal to --colour for a plain background\n"
        "  --background IMAGE   a background picture (PNG, JPEG, BMP...)\n"
        "  --layout stretch|tile|centre   how the picture covers the view (default: stretch)\n"
        "  --nearest            nearest-texel filtering of the background picture\n"
        "  --text TEXT          a line of text drawn at the top left (ASCII and Latin-1;\n"
        "                       other characters show as ?)\n"
        "\n"
        "Window: left drag orbits, middle drag or shift + left drag pans, the wheel\n"
        "zooms, right drag zooms to a rectangle, f frames the model again; keys 1 solid,\n"
        "2 wire, h hidden-line overlay, 3 points, 4 lines, t textures, b background,\n"
        "s saves q5view-N.png, Esc cancels a paint in progress, q quits.\n"
        "\n"
        "Without a DISPLAY, q5view runs on an X server of its own (Xvfb).\n"
        "Exit status: 0 done, 1 no driver or display, 2 bad input (options, model,\n"
        "texture).\n");
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto bad = [&](const char* what, const char* v, const char* expected) {
            *error = std::string("bad ") + what + " '" + v + "' (expected " + expected + ")";
            return false;
        };
        const char* v = nullptr;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            o->help = true;
        } else if (std::strcmp(arg, "--info") == 0) {
            o->infoOnly = true;
        } else if (std::strcmp(arg, "--nearest") == 0) {
            o->layout |= 0x80;
        } else if (std::strcmp(arg, "--ortho") == 0) {
            o->orthographic = true;
        } else if (std::strcmp(arg, "--no-textures") == 0) {
            o->textures = false;
        } else if (std::strcmp(arg, "--no-bumps") == 0) {
            o->bumps = false;
        } else if (std::strcmp(arg, "--no-mesh-cache") == 0) {
            o->meshCache = false;
        } else if (std::strcmp(arg, "--confine") == 0) {
            o->confine = true;
        } else if (std::strcmp(arg, "--empty") == 0 || std::strcmp(arg, "--no-object") == 0) {
            o->empty = true;
        } else if (std::strcmp(arg, "--plugin") == 0 && (v = value()) != nullptr) {
            o->pluginPath = v;
        } else if (std::strcmp(arg, "--out") == 0 && (v = value()) != nullptr) {
            // An empty name would mean the window, which the user did not ask for.
            if (v[0] == 0)
                return bad("output file", v, "a file name");
            o->outputPath = v;
        } else if (std::strcmp(arg, "--background") == 0 && (v = value()) != nullptr) {
            o->backgroundPath = v;
        } else if (std::strcmp(arg, "--env") == 0 && (v = value()) != nullptr) {
            o->environmentPath = v;
        } else if (std::strcmp(arg, "--text") == 0 && (v = value()) != nullptr) {
            o->text = v;
        } else if (std::strcmp(arg, "--size") == 0 && (v = value()) != nullptr) {
            if (!ParseSize(v, &o->width, &o->height))
                return bad("size", v, "WxH, 1 to 4096");
        } else if (std::strcmp(arg, "--layout") == 0 && (v = value()) != nullptr) {
            if (!ParseLayout(v, &o->layout))
                return bad("layout", v, "stretch, tile or centre");
        } else if ((std::strcmp(arg, "--colour") == 0 || std::strcmp(arg, "--color") == 0) &&
                   (v = value()) != nullptr) {
            if (!ParseColour(v, &o->colour))
                return bad("colour", v, "RRGGBB");
        } else if (std::strcmp(arg, "--gradient") == 0 && (v = value()) != nullptr) {
            if (!ParseColour(v, &o->gradient))
                return bad("colour", v, "RRGGBB");
        } else if (std::strcmp(arg, "--mode") == 0 && (v = value()) != nullptr) {
            if (!ParseMode(v, &o->mode))
                return bad("mode", v, "solid, wire, hidden, points or lines");
        } else if (std::strcmp(arg, "--light") == 0 && (v = value()) != nullptr) {
            LightOption light;
            if (!ParseLight(v, &light))
                return bad("light", v, "point|spot|dir:x,y,z[:RRGGBB]");
            o->lights.push_back(light);
        } else if (std::strcmp(arg, "--view") == 0 && (v = value()) != nullptr) {
            POINT3D d{};
            if (!ParseVector(v, &d) || IsZero(d))
                return bad("view direction", v, "x,y,z, not all 0");
            o->viewDirection = d;
            o->haveViewDirection = true;
        } else if (std::strcmp(arg, "--up") == 0 && (v = value()) != nullptr) {
            if (std::strcmp(v, "y") != 0 && std::strcmp(v, "z") != 0)
                return bad("up axis", v, "y or z");
            o->up = v[0];
        } else if (std::strcmp(arg, "--views") == 0 && (v = value()) != nullptr) {
            if (!ParseInt(v, 1, 2, &o->views))
                return bad("view count", v, "1 or 2");
        } else if (std::strcmp(arg, "--paint-delay") == 0 && (v = value()) != nullptr) {
            if (!ParseInt(v, 0, 10000, &o->paintDelayMs))
                return bad("delay", v, "0 to 10000 ms");
        } else if (arg[0] != '-' && o->modelPath.empty()) {
            o->modelPath = arg;
        } else if (arg[0] != '-') {
            *error = std::string("one model at a time: '") + arg + "' after '" + o->modelPath + "'";
            return false;
        } else {
            *error = std::string("unknown or incomplete option '") + arg + "'";
            return false;
        }
    }
    return true;
}

} // namespace q5view
