/*
 * Turns the command line into an Options value and writes the help from the same table. GOption
 * walks the arguments and, for each option it finds in kEntries, calls that row's callback with
 * the value and the Options being filled; a value that needs checking goes through a Parse
 * function, and a bad one ends the parse through Bad. ParseOptions and HelpText both build their
 * context with MakeContext, so what is accepted and what is described come from one place. A later
 * use of an option replaces a single setting, while models, lights and texture folders add up in
 * the order given.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <memory>

#include "app/key_table.h"

namespace q5view {
namespace {

struct ModeEntry {
    const char* name;
    PaintMode mode;
};
// Read in both directions, by ParseMode from name to mode and by ModeName back, so a mode needs
// one row here. The names listed in Mode's error message and in the help of --mode are written out
// separately and have to follow.
const ModeEntry kModes[] = {{"solid", PaintMode::kSolid},
                            {"wire", PaintMode::kWire},
                            {"hidden", PaintMode::kHidden},
                            {"points", PaintMode::kPoints},
                            {"lines", PaintMode::kLines}};

// A colour as the desktop writes it, into the driver's 0x00BBGGRR: "#RRGGBB"
// (and the other forms gdk_color_parse reads: "#RGB", 12 and 16 bits per
// channel), six hex digits without '#', or a colour name ("dark grey").
bool ParseColour(const char* text, uint32_t* colour) {
    std::string spelled = text;
    // Exactly six hex digits get the '#' added: "4080C0" becomes "#4080C0". A shorter "fff" stays
    // as it is and is looked up as a colour name, so the short form needs its own '#'.
    const bool bareHex =
        spelled.size() == 6 && std::all_of(spelled.begin(), spelled.end(), [](char c) {
            // isxdigit is defined for the values of an unsigned char; without the cast a byte
            // above 127, as in UTF-8 text, could arrive as a negative number.
            return std::isxdigit(static_cast<unsigned char>(c));
        });
    if (bareHex)
        spelled = "#" + spelled;
    GdkColor parsed{};
    if (spelled.empty() || !gdk_color_parse(spelled.c_str(), &parsed))
        return false;
    // GdkColor has 16 bits per channel and the upper 8 are kept. "#4080C0" gives r 0x40, g 0x80
    // and b 0xC0, packed with red lowest into 0x00C08040. On failure the function returns before
    // this, so the colour keeps its old value.
    const uint32_t r = parsed.red >> 8, g = parsed.green >> 8, b = parsed.blue >> 8;
    *colour = r | g << 8 | b << 16;
    return true;
}

bool ParseSize(const char* text, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Three conversions are the whole of "640x480". The fourth, `extra`, exists only to catch
    // trailing text: "640x480p" converts four and is refused, "640x" converts two.
    if (std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    // "0x10" ends here: %d reads it as 0, then 'x', then 10. Both numbers are stored only after
    // both have passed, so a bad size leaves the old pair whole.
    if (w < 1 || h < 1 || w > 4096 || h > 4096)
        return false;
    *width = w;
    *height = h;
    return true;
}

// The low bits are the layout and 0x80 is the filtering bit that Nearest sets. Each branch keeps
// that bit and replaces the rest, so --nearest and --layout work in either order: with "tile" both
// orders end at 0x81. An unknown word leaves the value alone.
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
    // As in ParseSize, `extra` refuses text after the third number. The components are written as
    // they are read, also when a later one fails, so callers pass a local or a value they drop on
    // failure, as View and Light do.
    char extra = 0;
    return std::sscanf(text, "%f,%f,%f%c", &v->x, &v->y, &v->z, &extra) == 3 &&
           std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// Compares exactly, so a very short vector still counts as a direction; -0 counts as 0.
bool IsZero(const POINT3D& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// point|spot|dir:x,y,z[:rrggbb]
bool ParseLight(const char* text, LightOption* light) {
    // The first colon ends the kind, the second, if there is one, ends the vector, and the rest is
    // the colour. "spot:1,2,3:#FF8000" gives a spot at (1, 2, 3) with the colour text "#FF8000".
    // `light` may be half filled when this returns false.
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
    // A point or spot light may stand at 0,0,0, since its vector is a position; only for "dir" is
    // it a direction.
    if (light->kind == LightOption::kDirectional && IsZero(light->vector))
        return false; // shines nowhere
    // Without a second colon the colour that LightOption starts with stays. With one, a colour
    // must follow it that ParseColour can read.
    if (second != nullptr) {
        uint32_t c = 0;
        if (!ParseColour(second + 1, &c))
            return false;
        // The packed colour has red in its lowest byte. "#FF8000" arrives as 0x000080FF and
        // becomes 1.0, about 0.502 and 0.
        light->colour = {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                         float((c >> 16) & 0xFF) / 255.0f};
    }
    return true;
}

// The whole name has to match, in lower case: "Wire" and "wir" are both refused, and `mode` then
// keeps its value.
bool ParseMode(const char* text, PaintMode* mode) {
    for (const ModeEntry& entry : kModes)
        if (std::strcmp(text, entry.name) == 0) {
            *mode = entry.mode;
            return true;
        }
    return false;
}

bool ParseBumpReading(const char* text, host::ImportOptions::BumpReading* reading) {
    using Reading = host::ImportOptions::BumpReading;
    if (std::strcmp(text, "auto") == 0)
        *reading = Reading::kGuess;
    else if (std::strcmp(text, "height") == 0)
        *reading = Reading::kHeights;
    else if (std::strcmp(text, "normal") == 0)
        *reading = Reading::kNormals;
    else
        return false;
    return true;
}

// Takes a decimal whole number within low..high, both included, and leaves `value` alone
// otherwise.
bool ParseInt(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // `end == text` means there were no digits, and a character left at `end` means text after
    // them, as in "12px". A number too big for long comes back as the largest long, which is above
    // every `high` used here, so the range test refuses it too.
    if (end == text || *end != 0 || v < low || v > high)
        return false;
    *value = int(v);
    return true;
}

// `data` is the pointer MakeContext gave to the option group; GOption passes it on to each
// callback of that group untyped.
Options* Target(gpointer data) { return static_cast<Options*>(data); }

// Fails the parse with "bad size '0x10' (expected WxH, 1 to 4096)".
gboolean Bad(GError** error, const char* what, const char* value, const char* expected) {
    // Returns FALSE in every case, so a callback can write `Parse(...) || Bad(...)`: Bad runs only
    // when the parse failed, and its result then ends the whole parse. The GError made here is
    // freed by ParseOptions.
    g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE, "bad %s '%s' (expected %s)", what,
                value, expected);
    return FALSE;
}

// One callback per option: GOption hands each the option's value and the
// Options being filled.
using Callback = gboolean (*)(const gchar* name, const gchar* value, gpointer data, GError**);

// The callbacks of options without a value leave the value unnamed because GOption passes null for
// it. They have nothing to check and so cannot fail.
gboolean Info(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->infoOnly = true;
    return TRUE;
}
gboolean Version(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->version = true;
    return TRUE;
}
// --verbose and --quiet write the same field, so the later one on the command line wins.
gboolean Verbose(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->verbosity = Verbosity::kVerbose;
    return TRUE;
}
gboolean Quiet(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->verbosity = Verbosity::kQuiet;
    return TRUE;
}
// Adds the one bit and leaves the layout in the low bits as it is; ParseLayout does the reverse.
gboolean Nearest(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->layout |= 0x80;
    return TRUE;
}
gboolean Ortho(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->orthographic = true;
    return TRUE;
}
gboolean NoTextures(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->textures = false;
    return TRUE;
}
gboolean NoBumps(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->bumps = false;
    return TRUE;
}
gboolean NoMeshCache(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->meshCache = false;
    return TRUE;
}
// --anti-aliasing and --no-anti-aliasing share one field and the later one wins. With neither,
// Options keeps its own default, which is why the field is not a plain bool.
gboolean AntiAliased(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->antiAliasing = AntiAliasing::kOn;
    return TRUE;
}
gboolean NotAntiAliased(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->antiAliasing = AntiAliasing::kOff;
    return TRUE;
}
gboolean Grid(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->grid = true;
    return TRUE;
}
gboolean Axes(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->axes = true;
    return TRUE;
}
gboolean Watch(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->watch = true;
    return TRUE;
}
gboolean Confine(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->confine = true;
    return TRUE;
}
gboolean Empty(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->empty = true;
    return TRUE;
}
gboolean Plugin(const gchar*, const gchar* v, gpointer data, GError**) {
    Target(data)->pluginPath = v;
    return TRUE;
}
gboolean Out(const gchar*, const gchar* v, gpointer data, GError** error) {
    // An empty name would mean the window, which the user did not ask for.
    if (v[0] == 0)
        return Bad(error, "output file", v, "a file name");
    Target(data)->outputPath = v;
    return TRUE;
}
gboolean Background(const gchar*, const gchar* v, gpointer data, GError**) {
    Target(data)->backgroundPath = v;
    return TRUE;
}
gboolean Environment(const gchar*, const gchar* v, gpointer data, GError**) {
    Target(data)->environmentPath = v;
    return TRUE;
}
gboolean Text(const gchar*, const gchar* v, gpointer data, GError**) {
    Target(data)->text = v;
    return TRUE;
}
// ParseSize gets the fields of Options directly, which works because it writes them only when the
// whole text is good.
gboolean Size(const gchar*, const gchar* v, gpointer data, GError** error) {
    Options* o = Target(data);
    return ParseSize(v, &o->width, &o->height) || Bad(error, "size", v, "WxH, 1 to 4096");
}
gboolean Layout(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseLayout(v, &Target(data)->layout) ||
           Bad(error, "layout", v, "stretch, tile or centre");
}
// Shared by --colour and --gradient, so that both errors name the same forms.
constexpr char kColourForms[] = "#RRGGBB, RRGGBB or a colour name";
// coloursGiven records that a colour was asked for at all; the value alone could not tell, since
// the user may give the default colour itself. It is set before the check because a bad colour
// ends the parse anyway.
gboolean Colour(const gchar*, const gchar* v, gpointer data, GError** error) {
    Target(data)->coloursGiven = true;
    return ParseColour(v, &Target(data)->colour) || Bad(error, "colour", v, kColourForms);
}
gboolean Gradient(const gchar*, const gchar* v, gpointer data, GError** error) {
    Target(data)->coloursGiven = true;
    return ParseColour(v, &Target(data)->gradient) || Bad(error, "colour", v, kColourForms);
}
gboolean Mode(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseMode(v, &Target(data)->mode) ||
           Bad(error, "mode", v, "solid, wire, hidden, points or lines");
}
// Parsed into a local first, so a light that fails halfway never enters the list. Each --light
// appends one, in command line order.
gboolean Light(const gchar*, const gchar* v, gpointer data, GError** error) {
    LightOption light;
    if (!ParseLight(v, &light))
        return Bad(error, "light", v, "point|spot|dir:x,y,z[:COLOUR]");
    Target(data)->lights.push_back(light);
    return TRUE;
}
gboolean NoHeadLight(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->headLight = false;
    return TRUE;
}
// The vector 0,0,0 points nowhere and is refused. Any other length is stored as typed, not scaled
// to 1: "0,0,5" stays (0, 0, 5).
gboolean View(const gchar*, const gchar* v, gpointer data, GError** error) {
    POINT3D d{};
    if (!ParseVector(v, &d) || IsZero(d))
        return Bad(error, "view direction", v, "x,y,z, not all 0");
    Target(data)->viewDirection = d;
    return TRUE;
}
// Only the number's range is checked, since the model is not read yet and its count of cameras is
// not known here. -1 stands for the framed front view and has to stay allowed.
gboolean CameraIndex(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, -1, 1000000, &Target(data)->cameraIndex) ||
           Bad(error, "camera index", v, "-1 or the number of a camera of the file, 0 the first");
}
gboolean Up(const gchar*, const gchar* v, gpointer data, GError** error) {
    return host::ParseUpAxis(v, &Target(data)->up) ||
           Bad(error, "up axis", v, "+x, -x, +y, -y, +z or -z");
}
gboolean Views(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 1, 2, &Target(data)->views) || Bad(error, "view count", v, "1 or 2");
}
gboolean PaintDelay(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 0, 10000, &Target(data)->paintDelayMs) ||
           Bad(error, "delay", v, "0 to 10000 ms");
}
gboolean Frames(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 1, 100000, &Target(data)->frames) ||
           Bad(error, "frame count", v, "1 to 100000");
}
// The import's limits: positive whole numbers.
bool ParseLimit(const char* v, unsigned long long* limit) {
    // strtoull accepts a minus sign and wraps the number round, so "-1" would become the largest
    // limit there is; hence the test for '-'. A number too big for the type comes back as the
    // largest value and is taken as that limit. "60s" is refused for the text after the digits,
    // and 0 because a limit of nothing would stop every import.
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (*v == '\0' || *v == '-' || *end != '\0' || n == 0)
        return false;
    *limit = n;
    return true;
}
// The four import limits go straight into `budget` in the unit the user typed, seconds, megabytes
// or a plain count, with no conversion on the way.
gboolean ImportSeconds(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseLimit(v, &Target(data)->budget.seconds) ||
           Bad(error, "import time limit", v, "a positive whole number of seconds");
}
gboolean ImportMegabytes(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseLimit(v, &Target(data)->budget.megabytes) ||
           Bad(error, "import memory budget", v, "a positive whole number of MB");
}
gboolean MaxTriangles(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseLimit(v, &Target(data)->budget.triangles) ||
           Bad(error, "face budget", v, "a positive whole number");
}
gboolean MaxInstances(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseLimit(v, &Target(data)->budget.instances) ||
           Bad(error, "placed mesh budget", v, "a positive whole number");
}
// --two-sided and --cull write the same field, so the later one wins. With neither, the default of
// Options stays, which the help describes as a choice made by the model's shape.
gboolean TwoSided(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->sides = Sides::kBoth;
    return TRUE;
}
gboolean Cull(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->sides = Sides::kFront;
    return TRUE;
}
gboolean Strict(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->strict = true;
    return TRUE;
}
// Repeatable: folders are appended, so their order in the list is the order on the command line.
gboolean TexturePath(const gchar*, const gchar* v, gpointer data, GError**) {
    Target(data)->texturePath.push_back(v);
    return TRUE;
}
gboolean NormalY(const gchar*, const gchar* v, gpointer data, GError** error) {
    if (std::strcmp(v, "up") != 0 && std::strcmp(v, "down") != 0)
        return Bad(error, "normal map green direction", v, "up or down");
    // The first letter is enough here, because the test above has let through only "up" and
    // "down".
    Target(data)->normalGreenDown = v[0] == 'd';
    return TRUE;
}
gboolean BumpMap(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseBumpReading(v, &Target(data)->bumpReading) ||
           Bad(error, "bump map reading", v, "auto, height or normal");
}
gboolean Report(const gchar*, const gchar* v, gpointer data, GError** error) {
    // An empty name is refused at once, as for --out, instead of being stored like a report that
    // was never asked for.
    if (v[0] == 0)
        return Bad(error, "report file", v, "a file name");
    Target(data)->reportPath = v;
    return TRUE;
}
gboolean Batch(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->batch = true;
    return TRUE;
}
gboolean MergeIndex(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->mergeIndex = true;
    return TRUE;
}
gboolean OutDir(const gchar*, const gchar* v, gpointer data, GError** error) {
    if (v[0] == 0)
        return Bad(error, "output folder", v, "a folder name");
    Target(data)->outDir = v;
    return TRUE;
}
gboolean Jobs(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 1, 1024, &Target(data)->jobs) || Bad(error, "job count", v, "1 to 1024");
}
gboolean Force(const gchar*, const gchar*, gpointer data, GError**) {
    Target(data)->force = true;
    return TRUE;
}
gboolean BatchTimeLimit(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 1, 86400, &Target(data)->batchTimeLimit) ||
           Bad(error, "time limit", v, "1 to 86400 seconds");
}
// K/N, 1 <= K <= N.
gboolean Shard(const gchar*, const gchar* v, gpointer data, GError** error) {
    // Read like a size: "2/5" converts three items, and a fourth means trailing text. K counts
    // from 1, so "5/5" is the last part while "0/5" and "6/5" are refused. N also has an upper
    // bound of 1000000, which the message does not mention.
    int k = 0, n = 0;
    char slash = 0, extra = 0;
    if (std::sscanf(v, "%d%c%d%c", &k, &slash, &n, &extra) != 3 || slash != '/' || k < 1 || n < 1 ||
        k > n || n > 1000000)
        return Bad(error, "shard", v, "K/N, 1 <= K <= N");
    // Both numbers are stored together after all tests, so `shard` and `shards` belong to one
    // valid K/N.
    Target(data)->shard = k;
    Target(data)->shards = n;
    return TRUE;
}
gboolean Thumbnail(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 1, 4096, &Target(data)->thumbnailSize) ||
           Bad(error, "thumbnail size", v, "1 to 4096 pixels");
}
// A finite number, as C writes it whatever the locale.
bool ParseNumber(const char* text, double* value) {
    // g_ascii_strtod takes the point as decimal sign in every locale, so "1.5" means the same
    // everywhere and "1,5" stops at the comma and is refused. isfinite refuses "nan" and "inf" as
    // well as a number that overflows, such as "1e400".
    char* end = nullptr;
    const double v = g_ascii_strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}
// The upper bound only keeps the number within an int. Whether the file has that many animations
// cannot be told before it is loaded.
gboolean AnimationIndex(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 0, 1 << 30, &Target(data)->animationIndex) ||
           Bad(error, "animation index", v, "0 or more");
}
// Any finite number passes, a negative one too; the range of the animation is not known at this
// point.
gboolean AnimationTime(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseNumber(v, &Target(data)->animationTime) ||
           Bad(error, "animation time", v, "a number of seconds");
}
gboolean AnimationSpeed(const gchar*, const gchar* v, gpointer data, GError** error) {
    // Read into a local because 0 passes ParseNumber but is no speed: the animation would stand
    // still. The stored speed is changed only after both tests.
    double speed = 0;
    if (!ParseNumber(v, &speed) || speed == 0)
        return Bad(error, "animation speed", v, "a number, not 0 (negative plays backwards)");
    Target(data)->animationSpeed = speed;
    return TRUE;
}
gboolean AnimationFrames(const gchar*, const gchar* v, gpointer data, GError** error) {
    return ParseInt(v, 1, 100000, &Target(data)->animationFrames) ||
           Bad(error, "frame count", v, "1 to 100000");
}
// Called once for each argument that belongs to no option, through the G_OPTION_REMAINING row, so
// modelPaths keeps the order of the command line.
gboolean Model(const gchar*, const gchar* v, gpointer data, GError**) {
    Target(data)->modelPaths.push_back(v);
    return TRUE;
}

// GOptionEntry holds the callback as an untyped pointer and GOption casts it back, so a function
// with a wrong signature would compile and then fail when called. Taking a Callback here lets the
// compiler check the signature before the cast hides it.
gpointer Call(Callback callback) { return reinterpret_cast<gpointer>(callback); }

// Values pass as the bytes given: file names as they are, text as UTF-8
// whatever the locale.
constexpr int kValue = G_OPTION_FLAG_FILENAME;
// With this flag the option takes no value, so the next argument is left to be read on its own. It
// belongs with callbacks that ignore their value; one that reads it would get null.
constexpr int kFlag = G_OPTION_FLAG_NO_ARG;
// A hidden row is parsed like the others but left out of --help. It is combined with the kind of
// its visible twin: "color" needs kValue like "colour", "no-object" needs kFlag like "empty".
constexpr int kAlias = G_OPTION_FLAG_HIDDEN;
// Each row that takes part in parsing goes through a callback, so GOption converts nothing itself
// and the checks and messages stay in the functions above.
constexpr GOptionArg kCall = G_OPTION_ARG_CALLBACK;

// The options that raise the import's limits, named again in the messages
// of an import that passed one.
constexpr char kMaxImportSeconds[] = "max-import-seconds";
constexpr char kMaxImportMegabytes[] = "max-import-mb";
constexpr char kMaxTriangles[] = "max-triangles";
constexpr char kMaxInstances[] = "max-instances";

// The help lists the rows in this order. The defaults in the texts are plain words, not read from
// Options, and the ranges repeat the bounds in the callbacks, so a change to either has to be made
// here as well. The G_OPTION_REMAINING row collects the models, and the row of nulls has to stay
// last: it is how GOption, and a caller of OptionEntries, finds the end.
const GOptionEntry kEntries[] = {
    {"out", 0, kValue, kCall, Call(Out),
     "render with no window shown, write PNG: a file, a folder or a %n pattern",
     "FILE|DIR|PATTERN"},
    {"size", 0, kValue, kCall, Call(Size), "the view size in pixels, 1 to 4096 (default: 640x480)",
     "WxH"},
    {"mode", 0, kValue, kCall, Call(Mode),
     "solid, wire, hidden (solid with wire overlay), points, lines (default: solid)", "MODE"},
    {"two-sided", 0, kFlag, kCall, Call(TwoSided),
     "draw both sides of every face, lit on both (default: for open models)", nullptr},
    {"cull", 0, kFlag, kCall, Call(Cull),
     "cull the back faces (default: for closed models wound outwards)", nullptr},
    {"no-textures", 0, kFlag, kCall, Call(NoTextures), "paint without the materials' maps",
     nullptr},
    {"no-bumps", 0, kFlag, kCall, Call(NoBumps), "leave out the materials' bump maps", nullptr},
    {"no-mesh-cache", 0, kFlag, kCall, Call(NoMeshCache),
     "in the window, send every solid paint afresh, keep no meshes as GL buffers (--out "
     "never keeps them: it paints once)",
     nullptr},
    {"anti-aliasing", 0, kFlag, kCall, Call(AntiAliased),
     "smooth the edges in the window too (default: for --out, --thumbnail and --batch)", nullptr},
    {"no-anti-aliasing", 0, kFlag, kCall, Call(NotAntiAliased),
     "no smoothing of the edges, also in --out, --thumbnail and --batch pictures", nullptr},
    {"env", 0, kValue, kCall, Call(Environment),
     "reflection: a folder of faces posx..negz, or one spherical picture", "DIR|FILE"},
    {"light", 0, kValue, kCall, Call(Light),
     "add a light (repeatable): point or spot at x,y,z, dir along x,y,z", "KIND:x,y,z[:COLOUR]"},
    {"no-head-light", 0, kFlag, kCall, Call(NoHeadLight),
     "no lights following the camera: only the file's and --light's", nullptr},
    {"ortho", 0, kFlag, kCall, Call(Ortho), "orthographic camera (default: perspective)", nullptr},
    {"grid", 0, kFlag, kCall, Call(Grid),
     "draw the ground grid under the model (the window's g), in --out frames too", nullptr},
    {"axes", 0, kFlag, kCall, Call(Axes),
     "draw the world's axes (the window's a), in --out frames too", nullptr},
    {"watch", 0, kFlag, kCall, Call(Watch),
     "in the window, load the model again when its file changes, keeping the view", nullptr},
    {"view", 0, kValue, kCall, Call(View), "the direction from the model towards the eye", "x,y,z"},
    {"camera-index", 0, kValue, kCall, Call(CameraIndex),
     "start through the file's camera N, 0 the first (default: -1, the framed front view)", "N"},
    {"up", 0, kValue, kCall, Call(Up),
     "the model file's up axis, the sign optional, either case (default: +y)", "[+|-]x|y|z"},
    {"confine", 0, kFlag, kCall, Call(Confine),
     "read only files of the model's folder tree (materials, buffers, textures)", nullptr},
    {"views", 0, kValue, kCall, Call(Views),
     "two views, the second driver sharing the first's textures", "1|2"},
    {"paint-delay", 0, kValue, kCall, Call(PaintDelay),
     "pause MS in every progress check (to watch progress, try Esc)", "MS"},
    {"frames", 0, kValue, kCall, Call(Frames),
     "in the window: quit after N frames of the model, each after the first turned as a "
     "2-pixel drag turns it (times the window's start and its turning)",
     "N"},
    {"texture-path", 0, kValue, kCall, Call(TexturePath),
     "also look for textures in DIR (repeatable; then Q5VIEW_TEXTURE_PATH's folders)", "DIR"},
    {"bump-map", 0, kValue, kCall, Call(BumpMap),
     "read bump pictures as heights, normal maps, or by their look (default: auto)",
     "auto|height|normal"},
    {"normal-y", 0, kValue, kCall, Call(NormalY),
     "the direction of the normal maps' green channel (default: up)", "up|down"},
    {kMaxImportSeconds, 0, kValue, kCall, Call(ImportSeconds),
     "stop an import running longer (default: 60)", "N"},
    {kMaxImportMegabytes, 0, kValue, kCall, Call(ImportMegabytes),
     "stop an import needing more memory (default: 2048)", "N"},
    {kMaxTriangles, 0, kValue, kCall, Call(MaxTriangles),
     "refuse a model of more faces (default: 20000000)", "N"},
    {kMaxInstances, 0, kValue, kCall, Call(MaxInstances),
     "refuse a model placing more meshes, repeats counted (default: 100000)", "N"},
    {"strict", 0, kFlag, kCall, Call(Strict), "exit 2 on any warning (a missing texture...)",
     nullptr},
    {"report", 0, kValue, kCall, Call(Report),
     "with --out, also write what the render made of the model (triangles, materials, "
     "warnings) as JSON",
     "FILE"},
    {"batch", 0, kFlag, kCall, Call(Batch),
     "render every model file under the files and folders given into --out-dir, each in a "
     "process of its own",
     nullptr},
    {"out-dir", 0, kValue, kCall, Call(OutDir),
     "--batch: the folder of the pictures and their index; --merge-index: of the merged index",
     "DIR"},
    {"jobs", 'j', kValue, kCall, Call(Jobs),
     "--batch: render N files at once (default: one per CPU it may use)", "N"},
    {"force", 0, kFlag, kCall, Call(Force),
     "--batch: render every file, also those whose picture is newer than they are", nullptr},
    {"batch-time-limit", 0, kValue, kCall, Call(BatchTimeLimit),
     "--batch: stop a file's render after SECONDS (default: 300)", "SECONDS"},
    {"shard", 0, kValue, kCall, Call(Shard),
     "--batch: render only the K-th of N parts of the files, split by a hash of their paths",
     "K/N"},
    {"merge-index", 0, kFlag, kCall, Call(MergeIndex),
     "merge the batch indexes of the folders given into one in --out-dir, the newest result of a "
     "file kept",
     nullptr},
    {"thumbnail", 0, kValue, kCall, Call(Thumbnail),
     "write a SIZE x SIZE PNG thumbnail of INPUT to OUTPUT (q5view --thumbnail SIZE INPUT "
     "OUTPUT), quietly and confined to INPUT's folder",
     "SIZE"},
    {"animation-index", 0, kValue, kCall, Call(AnimationIndex),
     "the file's animation to show, from 0 (default: the first)", "N"},
    {"animation-time", 0, kValue, kCall, Call(AnimationTime),
     "with --out, --thumbnail and --batch: the pose SECONDS into the animation, looped "
     "(default: 0)",
     "SECONDS"},
    {"animation-speed", 0, kValue, kCall, Call(AnimationSpeed),
     "in the window, play the animation F times as fast (default: 1)", "F"},
    {"animation-frames", 0, kValue, kCall, Call(AnimationFrames),
     "with --out and %f in its pattern: write N frames evenly over the animation, %f their "
     "number",
     "N"},
    {"empty", 0, kFlag, kCall, Call(Empty), "no model: only the background and a line of text",
     nullptr},
    {"no-object", 0, kFlag | kAlias, kCall, Call(Empty), nullptr, nullptr},
    {"info", 0, kFlag, kCall, Call(Info), "print the driver's identity and a capability report",
     nullptr},
    {"version", 0, kFlag, kCall, Call(Version), "print q5view's version and end", nullptr},
    {"verbose", 'v', kFlag, kCall, Call(Verbose),
     "also print the plug-in's identity, capabilities, the model's size and the files its "
     "textures were found as",
     nullptr},
    {"quiet", 'q', kFlag, kCall, Call(Quiet), "print errors only", nullptr},
    {"plugin", 0, kValue, kCall, Call(Plugin),
     "the plug-in to load (default: $Q5_PLUGIN, beside q5view, installed; never ./)", "PATH"},
    {"colour", 0, kValue, kCall, Call(Colour),
     "the clear colour, the top of the gradient: #RRGGBB, RRGGBB or a name (default: 102040)",
     "COLOUR"},
    {"color", 0, kValue | kAlias, kCall, Call(Colour), nullptr, nullptr},
    {"gradient", 0, kValue, kCall, Call(Gradient),
     "the bottom colour of the gradient (default: 4080C0)", "COLOUR"},
    {"background", 0, kValue, kCall, Call(Background), "a background picture (PNG, JPEG, BMP...)",
     "IMAGE"},
    {"layout", 0, kValue, kCall, Call(Layout), "how the picture covers the view (default: stretch)",
     "stretch|tile|centre"},
    {"nearest", 0, kFlag, kCall, Call(Nearest), "nearest-texel filtering of the background picture",
     nullptr},
    {"text", 0, kValue, kCall, Call(Text),
     "a line of text at the top left (Latin-1; others show as ?)", "TEXT"},
    {G_OPTION_REMAINING, 0, kValue, kCall, Call(Model), nullptr, "[MODEL...]"},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};

// Printed above the options in --help. The lines are broken by hand because GOption prints the
// text as it stands.
const char kSummary[] =
    "Loads the OpenGL driver plug-in as a host does and shows MODEL with it: in a\n"
    "window, or with --out as one frame written to a PNG file. Without MODEL it\n"
    "shows a demo scene of its own (a torus knot over a ground plane, with diffuse,\n"
    "bump, specular and reflection maps).";

// Printed below the options, ahead of the key list that Description adds. "%n" and "%f" are shown
// to the user literally, so this text must not be used as a printf format.
const char kModelsText[] =
    "Models: OBJ/MTL, 3DS, PLY, STL, glTF 2.0 (.gltf, .glb), COLLADA, FBX and the\n"
    "other formats assimp reads. Map kinds: diffuse/base colour, height/bump,\n"
    "opacity, reflection, specular, ambient, emissive, ambient occlusion/light map.\n"
    "Tangent-space normal maps (glTF, FBX, COLLADA, MTL norm/map_Kn) are used as\n"
    "ready normal maps; a bump picture that looks like one is read so too.\n"
    "Textures are looked for as written, ignoring case, beside the model and in\n"
    "its textures/, maps/ and images/ folders, then in the --texture-path folders.\n"
    "A texture or material library that cannot be used is a warning: the model\n"
    "shows in its material colours.\n"
    "\n"
    "--env DIR takes six pictures posx, negx, posy, negy, posz, negz of any type as\n"
    "the reflection cube, --env FILE one spherical (equirectangular) picture.\n"
    "A spot light aims at the model; light positions and directions are in world\n"
    "coordinates, z up. A head light follows the camera (unless --no-head-light),\n"
    "the file's lights and --light's added to it; a fill light joins it for a\n"
    "file without lights. --gradient equal to --colour gives a plain background.\n"
    "\n"
    "Several models: the window shows the first, Page Down and Page Up step through\n"
    "them and on through the other model files of the first one's folder (a folder\n"
    "given stands for its model files: q5view FOLDER opens the first); with\n"
    "--out each model is written, into the folder --out names or to the pattern's\n"
    "name with %n replaced by the model's base name (--out frames/%n-wire.png).\n"
    "\n"
    "Animated files (skins, morph targets, node animation: glTF, FBX, COLLADA and\n"
    "others) play in the window (Space); --out shows the pose at --animation-time,\n"
    "and --out 'frames/%n-%f.png' --animation-frames 30 writes 30 frames over the\n"
    "animation, %f their number.\n";

// Comes after the key list as the end of the help. The statuses are stated here as text only; no
// constant ties them to the code that exits.
const char kExitText[] =
    "Without a DISPLAY, --out, --info and --batch run on an X server of their own\n"
    "(Xvfb); --thumbnail always does, the window needs a display.\n"
    "Exit status: 0 done (warnings too, unless --strict), 1 no driver or display\n"
    "or the configuration not saved, 2 bad input (options, model; with --strict\n"
    "any warning).\n";

// What --help says after the options: the models, the window's keys from
// the key table, the exit statuses.
std::string Description() {
    std::string text = std::string(kModelsText) + "\nIn the window:\n";
    // HelpLines gets no switch states here, as there is no window whose switches could be on or
    // off.
    for (const std::string& line : HelpLines())
        text += line + "\n";
    return text + "\n" + kExitText;
}

// Freeing the context also frees the groups added to it, so MakeContext keeps no separate hold on
// them. The Options that the group points to are not freed; they belong to the caller and must
// outlive the context.
struct ContextDeleter {
    void operator()(GOptionContext* context) const { g_option_context_free(context); }
};
using ContextPtr = std::unique_ptr<GOptionContext, ContextDeleter>;

// The parse context: q5view's entries filling `options`, and GTK's group,
// which leaves the display closed: without a DISPLAY, q5view starts its own
// X server first.
ContextPtr MakeContext(Options* options) {
    // The usage line prints the program name, and HelpText may run before anything has set one. A
    // name already set is kept.
    if (g_get_prgname() == nullptr)
        g_set_prgname("q5view");
    ContextPtr context(g_option_context_new(nullptr));
    g_option_context_set_summary(context.get(), kSummary);
    // Description() returns a temporary, gone at the end of this statement; that is enough because
    // GOption copies the text.
    g_option_context_set_description(context.get(), Description().c_str());
    // `options` becomes the `data` that each callback receives. The last null means that GOption
    // has nothing to free for it.
    GOptionGroup* group =
        g_option_group_new("q5view", "q5view options", "Show q5view options", options, nullptr);
    g_option_group_add_entries(group, kEntries);
    // As the main group, the entries show in plain --help without a group switch of their own, and
    // only a main group's G_OPTION_REMAINING row is given the arguments that are no options.
    g_option_context_set_main_group(context.get(), group);
    g_option_context_add_group(context.get(), gtk_get_option_group(FALSE));
    return context;
}

} // namespace

const char* ModeName(PaintMode mode) {
    // The reverse of ParseMode. The names are string literals, so the pointer stays valid; a mode
    // without a row gives "?" instead of null, which a caller can print without a test.
    for (const ModeEntry& entry : kModes)
        if (entry.mode == mode)
            return entry.name;
    return "?";
}

// The table has static storage and ends at the row whose long name is null; there is no count, so
// a caller has to stop there.
const GOptionEntry* OptionEntries() { return kEntries; }

std::string HowToRaise(host::ImportLimit limit) {
    // No default branch, so that a compiler can warn when a new limit has no case. The texts start
    // with a space to be appended to a message, as in " (--max-import-seconds raises it)"; for
    // kNone the result is empty and appending it changes nothing.
    switch (limit) {
    case host::ImportLimit::kSeconds:
        return std::string(" (--") + kMaxImportSeconds + " raises it)";
    case host::ImportLimit::kMegabytes:
        return std::string(" (--") + kMaxImportMegabytes + " raises it)";
    case host::ImportLimit::kTriangles:
        return std::string(" (--") + kMaxTriangles + " raises the budget)";
    case host::ImportLimit::kInstances:
        return std::string(" (--") + kMaxInstances + " raises the budget)";
    case host::ImportLimit::kNone:
        break;
    }
    return {};
}

std::string HelpText() {
    // The context needs an Options to point to, but nothing is parsed here, so it is never filled.
    // Declared before the context, it is also destroyed after it.
    Options ignored;
    ContextPtr context = MakeContext(&ignored);
    // TRUE limits the text to the main group: q5view's options are listed, GTK's only by the
    // switch that shows them.
    gchar* text = g_option_context_get_help(context.get(), TRUE, nullptr);
    // Copied into a string before g_free, because the caller of g_option_context_get_help owns the
    // buffer.
    std::string help = text;
    g_free(text);
    return help;
}

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    // Callbacks run while the parse goes on, so after a failure `options` already holds the values
    // given before the bad one; a caller should use it only when this returns true. Rules between
    // options, such as one that has a meaning only with another, are not checked here.
    ContextPtr context = MakeContext(options);
    // GOption takes the arguments it parsed out of the array it is given.
    std::vector<char*> arguments(argv, argv + argc);
    // GOption gets an array ended by null, as argv is; the null is not part of `count`. Only the
    // pointers are copied, so the strings are still those of argv, while the caller's own array
    // keeps all its entries and their order.
    arguments.push_back(nullptr);
    char** array = arguments.data();
    int count = argc;
    GError* failure = nullptr;
    // An option that no group knows fails here as well, with GOption's own message. --help does
    // not return: GOption prints the help and ends the program with status 0. `error` is written
    // only on failure.
    if (g_option_context_parse(context.get(), &count, &array, &failure))
        return true;
    *error = failure->message;
    // The message belongs to `failure`, so it is copied out before this.
    g_error_free(failure);
    return false;
}

} // namespace q5view
