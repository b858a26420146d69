// The settings a batch records of its renders: what shapes a picture (a
// change renders every file again) and the limits a render ran under (a
// change retries the failures). One row per option: a new option that
// changes the picture is a new row here.
#include <cstdio>
#include <glib.h>

#include "app/batch/batch.h"
#include "app/batch/batch_mode.h"
#include "host/import/up_axis.h"

namespace q5view {
namespace {

// Six significant digits, trailing zeros dropped: 0.5 gives "0.5" and 1.23456789 gives "1.23457".
// The text goes into the digest, so another format here can change the digest of options that
// stayed the same.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Vector(const POINT3D& v) { return Number(v.x) + "," + Number(v.y) + "," + Number(v.z); }

// 0x00BBGGRR as people write it, RRGGBB.
std::string Colour(uint32_t c) {
    // Six digits and the closing zero fit. The lowest byte is red and comes first: 0x00FF8000
    // gives "0080ff". The top byte is ignored.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

// One light reads kind:vector:colour, as in "spot:0,5,0:1,1,1"; several are parted by spaces.
std::string Lights(const Options& o) {
    // Indexed by the light's kind, so the order here must stay that of the kind's values 0, 1 and
    // 2.
    static const char* const kKinds[] = {"point", "spot", "dir"};
    std::string text;
    for (const LightOption& l : o.lights)
        text += std::string(text.empty() ? "" : " ") + kKinds[l.kind] + ":" + Vector(l.vector) +
                ":" + Vector(l.colour);
    return text.empty() ? "head and fill" : text;
}

std::string Sides(const Options& o) {
    // Without a default case a compiler can warn of a value added later and not handled here;
    // kByModel leaves the switch for the return below.
    switch (o.sides) {
    case Sides::kFront:
        return "front";
    case Sides::kBoth:
        return "both";
    case Sides::kByModel:
        break;
    }
    return "by model";
}

std::string BumpReading(const Options& o) {
    using Reading = host::ImportOptions::BumpReading;
    return o.bumpReading == Reading::kHeights   ? "height"
           : o.bumpReading == Reading::kNormals ? "normal"
                                                : "auto";
}

// "a" and "b" give "a:b". An empty list gives an empty value, which still counts in the digest but
// is not listed on the contact sheet.
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : ":") + p;
    return text;
}

// The table's lambdas capture nothing, which is what lets them convert to this plain function
// pointer. `limit` decides which of the two digests the row goes into.
struct Row {
    const char* name;
    bool limit;
    std::string (*value)(const Options&);
};

// The digest reads the rows in this order, so moving or renaming a row changes it just as a new
// value does, even when no option has changed.
const Row kRows[] = {
    {"size", false,
     [](const Options& o) { return std::to_string(o.width) + "x" + std::to_string(o.height); }},
    {"mode", false, [](const Options& o) { return std::string(ModeName(o.mode)); }},
    {"textures", false, [](const Options& o) { return OnOff(o.textures); }},
    {"bumps", false, [](const Options& o) { return OnOff(o.bumps); }},
    {"sides", false, Sides},
    {"camera", false,
     [](const Options& o) { return std::string(o.orthographic ? "orthographic" : "perspective"); }},
    {"view", false, [](const Options& o) { return Vector(o.viewDirection); }},
    {"up", false, [](const Options& o) { return host::UpAxisName(o.up); }},
    {"file camera", false, [](const Options& o) { return std::to_string(o.cameraIndex); }},
    {"lights", false, Lights},
    {"head light", false, [](const Options& o) { return OnOff(o.headLight); }},
    {"anti-aliasing", false,
     [](const Options& o) { return OnOff(o.antiAliasing != AntiAliasing::kOff); }},
    {"grid", false, [](const Options& o) { return OnOff(o.grid); }},
    {"axes", false, [](const Options& o) { return OnOff(o.axes); }},
    {"colour", false, [](const Options& o) { return Colour(o.colour); }},
    {"gradient", false, [](const Options& o) { return Colour(o.gradient); }},
    {"background", false,
     [](const Options& o) {
         // Layout 0 adds nothing, so the value is the bare path; layout 2 gives the path followed
         // by " layout 2".
         return o.backgroundPath + (o.layout != 0 ? " layout " + std::to_string(o.layout) : "");
     }},
    {"environment", false, [](const Options& o) { return o.environmentPath; }},
    {"text", false, [](const Options& o) { return o.text; }},
    {"texture path", false, [](const Options& o) { return Joined(o.texturePath); }},
    {"normal y", false,
     [](const Options& o) { return std::string(o.normalGreenDown ? "down" : "up"); }},
    {"bump map", false, BumpReading},
    {"plug-in", false, [](const Options& o) { return o.pluginPath; }},
    // The pose shown; --animation-frames is refused with --batch.
    {"animation", false, [](const Options& o) { return std::to_string(o.animationIndex); }},
    {"animation time", false,
     [](const Options& o) {
         // Nine significant digits tell any two floats apart. With the six of Number, 12.34567 and
         // 12.34568 would both read "12.3457" and two poses would pass for one.
         char text[32];
         std::snprintf(text, sizeof text, "%.9g", o.animationTime);
         return std::string(text);
     }},
    {"strict", true, [](const Options& o) { return OnOff(o.strict); }},
    {"max triangles", true, [](const Options& o) { return std::to_string(o.budget.triangles); }},
    {"max instances", true, [](const Options& o) { return std::to_string(o.budget.instances); }},
    {"max import MB", true, [](const Options& o) { return std::to_string(o.budget.megabytes); }},
    {"max import seconds", true, [](const Options& o) { return std::to_string(o.budget.seconds); }},
    {"time limit", true, [](const Options& o) { return std::to_string(o.batchTimeLimit); }},
};

} // namespace

std::vector<BatchSetting> RenderSettings(const Options& options) {
    std::vector<BatchSetting> settings;
    for (const Row& row : kRows)
        settings.push_back({row.name, row.value(options), row.limit});
    return settings;
}

// Hashes the limits or the picture's settings, never both, so a change in one group leaves the
// other's digest alone. The zero byte after each value marks where it ends: without it a value "1"
// before a name "2x" would hash like "12" before "x".
std::string SettingsDigest(const std::vector<BatchSetting>& settings, bool limits) {
    std::string text;
    for (const BatchSetting& s : settings)
        if (s.limit == limits)
            text += s.name + '\0' + s.value + '\0';
    // The sum comes back as a newly allocated string of 64 hex digits; the first 16 are copied out
    // before it is freed.
    gchar* sum = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
    // 64 bits tell a library's few settings apart.
    const std::string digest = std::string(sum).substr(0, 16);
    g_free(sum);
    return digest;
}

// The result has two sets whatever the input: index 0 holds the picture's settings, index 1 the
// limits.
std::vector<BatchSettingsSet> SettingsSets(const std::vector<BatchSetting>& settings) {
    std::vector<BatchSettingsSet> sets(2);
    for (int limits = 0; limits < 2; ++limits) {
        sets[limits].digest = SettingsDigest(settings, limits == 1);
        // Same filter and order as in SettingsDigest, so hashing a set's own list again gives its
        // digest.
        for (const BatchSetting& s : settings)
            if (s.limit == (limits == 1))
                sets[limits].settings.push_back(s);
    }
    return sets;
}

} // namespace q5view
