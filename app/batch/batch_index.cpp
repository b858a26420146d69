// The index of a batch: index.json for programs, index.html for people.
#include <cmath>
#include <cstdio>
#include <glib.h>
#include <json-glib/json-glib.h>
#include <memory>

#include "app/batch/batch.h"

namespace q5view {
namespace {

constexpr int kIndexVersion = 1;

template <typename T> struct GFree {
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GFree<T>>;

struct GCharFree {
    void operator()(gchar* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GCharFree>;

void AddEntry(JsonBuilder* b, const BatchEntry& e) {
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "source");
    json_builder_add_string_value(b, e.source.c_str());
    json_builder_set_member_name(b, "picture");
    if (e.picture.empty())
        json_builder_add_null_value(b);
    else
        json_builder_add_string_value(b, e.picture.c_str());
    json_builder_set_member_name(b, "triangles");
    json_builder_add_int_value(b, e.triangles);
    json_builder_set_member_name(b, "materials");
    json_builder_add_int_value(b, e.materials);
    json_builder_set_member_name(b, "warnings");
    json_builder_begin_array(b);
    for (const std::string& w : e.warnings)
        json_builder_add_string_value(b, w.c_str());
    json_builder_end_array(b);
    json_builder_set_member_name(b, "error");
    if (e.error.empty())
        json_builder_add_null_value(b);
    else
        json_builder_add_string_value(b, e.error.c_str());
    json_builder_set_member_name(b, "status");
    json_builder_add_int_value(b, e.status);
    // Milliseconds as a whole number: a double would print with 17 digits.
    json_builder_set_member_name(b, "milliseconds");
    json_builder_add_int_value(b, std::llround(e.seconds * 1000.0));
    json_builder_end_object(b);
}

std::string IndexJson(const std::vector<BatchEntry>& entries) {
    GObjectPtr<JsonBuilder> builder(json_builder_new());
    JsonBuilder* b = builder.get();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "version");
    json_builder_add_int_value(b, kIndexVersion);
    json_builder_set_member_name(b, "files");
    json_builder_begin_array(b);
    for (const BatchEntry& e : entries)
        AddEntry(b, e);
    json_builder_end_array(b);
    json_builder_end_object(b);
    JsonNode* root = json_builder_get_root(b);
    GObjectPtr<JsonGenerator> generator(json_generator_new());
    json_generator_set_pretty(generator.get(), TRUE);
    json_generator_set_root(generator.get(), root);
    GString_ text(json_generator_to_data(generator.get(), nullptr));
    json_node_unref(root);
    return std::string(text.get()) + "\n";
}

std::string StringMember(JsonObject* o, const char* name) {
    JsonNode* node = json_object_get_member(o, name);
    if (node == nullptr || JSON_NODE_TYPE(node) != JSON_NODE_VALUE ||
        json_node_get_value_type(node) != G_TYPE_STRING)
        return std::string();
    return json_node_get_string(node);
}

long IntMember(JsonObject* o, const char* name, long fallback) {
    JsonNode* node = json_object_get_member(o, name);
    if (node == nullptr || JSON_NODE_TYPE(node) != JSON_NODE_VALUE)
        return fallback;
    return long(json_node_get_int(node));
}

BatchEntry EntryFrom(JsonObject* o) {
    BatchEntry e;
    e.source = StringMember(o, "source");
    e.picture = StringMember(o, "picture");
    e.triangles = IntMember(o, "triangles", -1);
    e.materials = IntMember(o, "materials", -1);
    e.error = StringMember(o, "error");
    e.status = int(IntMember(o, "status", 0));
    e.seconds = double(IntMember(o, "milliseconds", 0)) / 1000.0;
    JsonNode* warnings = json_object_get_member(o, "warnings");
    if (warnings != nullptr && JSON_NODE_TYPE(warnings) == JSON_NODE_ARRAY) {
        JsonArray* list = json_node_get_array(warnings);
        for (guint i = 0; i < json_array_get_length(list); ++i) {
            JsonNode* w = json_array_get_element(list, i);
            if (JSON_NODE_TYPE(w) == JSON_NODE_VALUE &&
                json_node_get_value_type(w) == G_TYPE_STRING)
                e.warnings.push_back(json_node_get_string(w));
        }
    }
    return e;
}

std::string Escaped(const std::string& text) {
    GString_ escaped(g_markup_escape_text(text.c_str(), -1));
    return escaped.get();
}

// A picture path as a link: each character outside the unreserved set and
// '/' percent-encoded, then escaped for the attribute.
std::string Href(const std::string& path) {
    GString_ uri(g_uri_escape_string(path.c_str(), "/", TRUE));
    return Escaped(uri.get());
}

std::string Caption(const BatchEntry& e) {
    std::string caption = Escaped(e.source);
    if (e.triangles >= 0)
        caption += "<br>" + std::to_string(e.triangles) + " triangles";
    if (e.materials >= 0)
        caption += ", " + std::to_string(e.materials) + " materials";
    if (!e.warnings.empty())
        caption += "<br><span class=\"warn\" title=\"" + Escaped(e.warnings.front()) + "\">" +
                   std::to_string(e.warnings.size()) +
                   (e.warnings.size() == 1 ? " warning" : " warnings") + "</span>";
    return caption;
}

} // namespace

std::string BatchIndexHtml(const std::vector<BatchEntry>& entries) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>q5view batch</title>\n"
        "<style>body{font-family:sans-serif;background:#222;color:#ddd}"
        "figure{display:inline-block;margin:6px;width:260px;vertical-align:top}"
        "img{max-width:256px;max-height:256px;background:#000}"
        "figcaption{font-size:12px;word-break:break-all}.warn{color:#fc6}"
        "li{font-size:13px}</style></head><body>\n";
    std::size_t failed = 0;
    html += "<h1>Pictures</h1>\n";
    for (const BatchEntry& e : entries) {
        if (!e.error.empty()) {
            ++failed;
            continue;
        }
        html += "<figure><a href=\"" + Href(e.picture) + "\"><img src=\"" + Href(e.picture) +
                "\" alt=\"" + Escaped(e.source) + "\"></a><figcaption>" + Caption(e) +
                "</figcaption></figure>\n";
    }
    if (failed != 0) {
        html += "<h1>Failed</h1>\n<ul>\n";
        for (const BatchEntry& e : entries)
            if (!e.error.empty())
                html += "<li>" + Escaped(e.source) + ": " + Escaped(e.error) + " (status " +
                        std::to_string(e.status) + ")</li>\n";
        html += "</ul>\n";
    }
    html += "</body></html>\n";
    return html;
}

namespace {

// GLib writes a file beside the old one and renames it over it, so a reader
// never sees half an index.
bool WriteWhole(const std::string& path, const std::string& text, std::string* error) {
    GError* gerror = nullptr;
    if (g_file_set_contents(path.c_str(), text.data(), gssize(text.size()), &gerror))
        return true;
    *error = gerror != nullptr ? gerror->message : path + ": cannot be written";
    if (gerror != nullptr)
        g_error_free(gerror);
    return false;
}

} // namespace

bool WriteBatchIndex(const std::string& dir, const std::vector<BatchEntry>& entries,
                     std::string* error) {
    return WriteWhole(dir + "/index.json", IndexJson(entries), error) &&
           WriteWhole(dir + "/index.html", BatchIndexHtml(entries), error);
}

bool ReadBatchIndex(const std::string& dir, std::vector<BatchEntry>* entries, std::string* error) {
    const std::string path = dir + "/index.json";
    GObjectPtr<JsonParser> parser(json_parser_new());
    GError* gerror = nullptr;
    if (!json_parser_load_from_file(parser.get(), path.c_str(), &gerror)) {
        *error = path + ": " + (gerror != nullptr ? gerror->message : "cannot be read");
        if (gerror != nullptr)
            g_error_free(gerror);
        return false;
    }
    JsonNode* root = json_parser_get_root(parser.get());
    JsonObject* object = root != nullptr && JSON_NODE_TYPE(root) == JSON_NODE_OBJECT
                             ? json_node_get_object(root)
                             : nullptr;
    JsonNode* files = object != nullptr ? json_object_get_member(object, "files") : nullptr;
    if (files == nullptr || JSON_NODE_TYPE(files) != JSON_NODE_ARRAY) {
        *error = path + ": not a batch index";
        return false;
    }
    JsonArray* list = json_node_get_array(files);
    for (guint i = 0; i < json_array_get_length(list); ++i) {
        JsonNode* node = json_array_get_element(list, i);
        if (JSON_NODE_TYPE(node) == JSON_NODE_OBJECT)
            entries->push_back(EntryFrom(json_node_get_object(node)));
    }
    return true;
}

} // namespace q5view
