/*
 * Collects camera optics from a COLLADA file in one pass of GLib's markup parser and hands them
 * out by node name. The callbacks share a Parse: Start records which camera, node and optics
 * element is open, Text stores numbers into the open camera, and End closes what Start opened.
 * Cameras and the nodes that use them are gathered separately and joined only after the whole file
 * has parsed.
 */
#include "host/import/collada_optics.h"

#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <vector>

namespace host {
namespace {

struct Parse {
    std::map<std::string, ColladaOptics> byCamera; // by camera id
    std::map<std::string, std::string> nodeCamera; // node name -> camera id
    std::vector<std::string> nodes;                // the open nodes' names
    std::string camera;                            // the open <camera>'s id
    std::string element;                           // the open optics element
    bool orthographic = false;
};

// The two arrays run in parallel, and only `names` is searched for the closing null.
const char* Attribute(const gchar** names, const gchar** values, const char* name) {
    for (; *names != nullptr; ++names, ++values)
        if (std::strcmp(*names, name) == 0)
            return *values;
    return nullptr;
}

void Start(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values,
           gpointer data, GError**) {
    Parse& p = *static_cast<Parse*>(data);
    // Each tag, opening or closing, ends the interest in text, so white space between elements is
    // never taken for a number.
    p.element.clear();
    if (std::strcmp(name, "camera") == 0) {
        const char* id = Attribute(names, values, "id");
        // Without an id the name stays empty, which makes the later tests pass over this camera's
        // optics.
        p.camera = id != nullptr ? id : "";
        p.byCamera[p.camera] = ColladaOptics{};
    } else if (std::strcmp(name, "orthographic") == 0 && !p.camera.empty()) {
        p.byCamera[p.camera].orthographic = true;
    } else if (std::strcmp(name, "node") == 0) {
        const char* id = Attribute(names, values, "id");
        const char* sid = Attribute(names, values, "sid");
        // Pushed even when it has no name, because End pops once for each closing node.
        p.nodes.push_back(id != nullptr ? id : sid != nullptr ? sid : "");
    } else if (std::strcmp(name, "instance_camera") == 0 && !p.nodes.empty()) {
        const char* url = Attribute(names, values, "url");
        // Only references within the file count, and the '#' is dropped: "#cam1" looks up "cam1".
        // emplace keeps the first camera a node name is given.
        if (url != nullptr && url[0] == '#')
            p.nodeCamera.emplace(p.nodes.back(), url + 1);
    } else if (!p.camera.empty()) {
        for (const char* optic : {"xfov", "yfov", "aspect_ratio", "xmag", "ymag"})
            if (std::strcmp(name, optic) == 0)
                p.element = name;
    }
}

void End(GMarkupParseContext*, const gchar* name, gpointer data, GError**) {
    Parse& p = *static_cast<Parse*>(data);
    p.element.clear();
    if (std::strcmp(name, "camera") == 0)
        p.camera.clear();
    else if (std::strcmp(name, "node") == 0 && !p.nodes.empty())
        p.nodes.pop_back();
}

void Text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    Parse& p = *static_cast<Parse*>(data);
    if (p.element.empty() || p.camera.empty())
        return;
    // The parser's text need not end in a zero, hence the copy. g_ascii_strtod reads a point as
    // the decimal sign in any locale.
    const double value = g_ascii_strtod(std::string(text, length).c_str(), nullptr);
    ColladaOptics& o = p.byCamera[p.camera];
    if (p.element == "xfov")
        o.xfov = value;
    else if (p.element == "yfov")
        o.yfov = value;
    else if (p.element == "aspect_ratio")
        o.aspect = value;
    else if (p.element == "xmag")
        o.xmag = value;
    else if (p.element == "ymag")
        o.ymag = value;
}

} // namespace

std::map<std::string, ColladaOptics> ReadColladaOptics(const std::string& path) {
    gchar* text = nullptr;
    gsize length = 0;
    std::map<std::string, ColladaOptics> byNode;
    if (!g_file_get_contents(path.c_str(), &text, &length, nullptr))
        return byNode;
    static const GMarkupParser kParser = {Start, End, Text, nullptr, nullptr};
    Parse parse;
    GMarkupParseContext* context =
        g_markup_parse_context_new(&kParser, G_MARKUP_IGNORE_QUALIFIED, &parse, nullptr);
    const bool parsed = g_markup_parse_context_parse(context, text, gssize(length), nullptr) &&
                        g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    g_free(text);
    // What was gathered before an error is dropped, so callers get all of the file's cameras or
    // none.
    if (!parsed)
        return byNode;
    // Joined here because a node may come before the camera it refers to. A reference to an
    // unknown camera leaves the node out.
    for (const auto& [node, camera] : parse.nodeCamera) {
        auto found = parse.byCamera.find(camera);
        if (found != parse.byCamera.end())
            byNode[node] = found->second;
    }
    return byNode;
}

} // namespace host
