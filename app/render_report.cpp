/*
 * Turns a RenderReport into a JSON object and back with json-glib. The writer builds a node tree,
 * then hands it to a generator that saves it. The reader parses the file and picks the same three
 * members out of the root object. Both answer false with a reason in *error, and both run down to
 * one exit where the GLib objects are released by hand.
 */
#include "app/render_report.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include "host/platform/paths.h"

namespace q5view {

bool WriteRenderReport(const std::string& path, const RenderReport& report, std::string* error) {
    JsonBuilder* b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "triangles");
    json_builder_add_int_value(b, report.triangles);
    json_builder_set_member_name(b, "materials");
    json_builder_add_int_value(b, report.materials);
    json_builder_set_member_name(b, "warnings");
    json_builder_begin_array(b);
    // A warning names files in their own bytes (a Latin-1 MTL's texture):
    // JSON holds UTF-8 only, and a report the batch cannot parse is lost.
    for (const std::string& w : report.warnings)
        json_builder_add_string_value(b, host::DisplayName(w).c_str());
    json_builder_end_array(b);
    json_builder_end_object(b);
    // The builder hands out a reference of its own to the root, so the node is released below
    // apart from the builder and the generator.
    JsonNode* root = json_builder_get_root(b);
    JsonGenerator* generator = json_generator_new();
    json_generator_set_root(generator, root);
    GError* gerror = nullptr;
    const bool written = json_generator_to_file(generator, path.c_str(), &gerror);
    // The message is copied into *error here, before g_error_free takes its memory away.
    if (!written)
        *error = gerror != nullptr ? gerror->message : path + ": cannot be written";
    if (gerror != nullptr)
        g_error_free(gerror);
    g_object_unref(generator);
    json_node_unref(root);
    g_object_unref(b);
    return written;
}

// A failed read leaves *report as it was. A good one overwrites the counts, with -1 for a missing
// one, but appends to the warnings, so pass a fresh report.
bool ReadRenderReport(const std::string& path, RenderReport* report, std::string* error) {
    JsonParser* parser = json_parser_new();
    GError* gerror = nullptr;
    bool read = json_parser_load_from_file(parser, path.c_str(), &gerror);
    // An empty document can load without an error and still have no root, hence the null test
    // below as well as `read`.
    JsonNode* root = read ? json_parser_get_root(parser) : nullptr;
    if (root != nullptr && JSON_NODE_TYPE(root) == JSON_NODE_OBJECT) {
        JsonObject* o = json_node_get_object(root);
        report->triangles = long(json_object_get_int_member_with_default(o, "triangles", -1));
        report->materials = long(json_object_get_int_member_with_default(o, "materials", -1));
        JsonArray* warnings = json_object_has_member(o, "warnings")
                                  ? json_object_get_array_member(o, "warnings")
                                  : nullptr;
        // Elements that are not strings are skipped, and the rest keep their order.
        for (guint i = 0; warnings != nullptr && i < json_array_get_length(warnings); ++i) {
            JsonNode* w = json_array_get_element(warnings, i);
            if (JSON_NODE_TYPE(w) == JSON_NODE_VALUE &&
                json_node_get_value_type(w) == G_TYPE_STRING)
                report->warnings.push_back(json_node_get_string(w));
        }
    } else {
        read = false;
        *error = gerror != nullptr ? gerror->message : path + ": not a render report";
    }
    if (gerror != nullptr)
        g_error_free(gerror);
    // The parser owns the root and all that hangs from it, so it goes last, after the strings are
    // copied.
    g_object_unref(parser);
    return read;
}

} // namespace q5view
