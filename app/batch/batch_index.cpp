// The index of a batch, index.json: what came of each file, read back by the
// next run and by --merge-index. Every text in it is UTF-8; a path that is
// not keeps its bytes beside, percent-encoded.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <json-glib/json-glib.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/batch/batch.h"
#include "host/platform/atomic_file.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

constexpr int kIndexVersion = 2;
// An index of a million files is about 400 MB.
constexpr off_t kMaxIndexBytes = off_t(1) << 30;
// The index nests its objects and arrays four deep (the root, the files, a
// file, its warnings); json-glib parses nesting by recursion, and 80,000
// levels overflow its stack.
constexpr int kMaxNesting = 8;

// Deleter for GObject types such as the builder, the generator and the parser: it drops the one
// reference that their constructor functions gave. A JsonNode is no GObject and is released with
// json_node_unref instead.
template <typename T> struct GFree {
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GFree<T>>;

// Microseconds since 1970, from the text AddEntry writes: "1970-01-01T00:00:02.500000Z" gives 2 *
// 1000000 + 500000 = 2500000. Text that is empty, malformed or without a time zone gives 0, so
// such an entry gives way to a dated one in a merge.
int64_t FromIso8601(const std::string& text) {
    GDateTime* when = g_date_time_new_from_iso8601(text.c_str(), nullptr);
    if (when == nullptr)
        return 0;
    const int64_t microseconds =
        g_date_time_to_unix(when) * 1000000 + g_date_time_get_microsecond(when);
    g_date_time_unref(when);
    return microseconds;
}

void AddString(JsonBuilder* b, const char* name, const std::string& value) {
    json_builder_set_member_name(b, name);
    json_builder_add_string_value(b, value.c_str());
}

void AddInt(JsonBuilder* b, const char* name, int64_t value) {
    json_builder_set_member_name(b, name);
    json_builder_add_int_value(b, value);
}

void AddBool(JsonBuilder* b, const char* name, bool value) {
    json_builder_set_member_name(b, name);
    json_builder_add_boolean_value(b, value);
}

// A path as UTF-8 under `name`, null when empty, and its bytes under
// NAME_bytes when they are not that text.
void AddPath(JsonBuilder* b, const std::string& name, const std::string& path) {
    json_builder_set_member_name(b, name.c_str());
    // Null reads back as an empty path: StringMember takes only string values, and a JSON null is
    // none.
    if (path.empty()) {
        json_builder_add_null_value(b);
        return;
    }
    const std::string shown = host::DisplayName(path);
    json_builder_add_string_value(b, shown.c_str());
    // The shown text may differ from the real name, and the file could not be found again by it;
    // the encoded bytes let PathMember restore the exact name.
    if (shown != path)
        AddString(b, (name + "_bytes").c_str(), host::PercentEncoded(path));
}

// EntryFrom reads the same member names back, so the two change together. `skipped` is not
// written, as it tells of one run only.
void AddEntry(JsonBuilder* b, const BatchEntry& e) {
    json_builder_begin_object(b);
    AddPath(b, "source", e.source);
    AddPath(b, "picture", e.picture);
    AddInt(b, "triangles", e.triangles);
    AddInt(b, "materials", e.materials);
    json_builder_set_member_name(b, "warnings");
    json_builder_begin_array(b);
    for (const std::string& w : e.warnings)
        json_builder_add_string_value(b, host::DisplayName(w).c_str());
    json_builder_end_array(b);
    json_builder_set_member_name(b, "error");
    if (e.error.empty())
        json_builder_add_null_value(b);
    else
        json_builder_add_string_value(b, host::DisplayName(e.error).c_str());
    AddInt(b, "status", e.status);
    // Milliseconds as a whole number: a double would print with 17 digits.
    AddInt(b, "milliseconds", std::llround(e.seconds * 1000.0));
    // To the microsecond: the merge keeps the newer of two results.
    AddString(b, "finished", BatchTime(e.finished, "%Y-%m-%dT%H:%M:%S.%fZ"));
    AddString(b, "settings", e.settings);
    AddString(b, "limits", e.limits);
    AddBool(b, "blank", e.blank);
    // Only a failed entry carries these two; after a round trip a successful one has inputsStamp 0
    // and environment false, whatever it held before.
    if (!e.error.empty()) {
        AddInt(b, "inputs_changed", e.inputsStamp);
        AddBool(b, "environment", e.environment);
    }
    json_builder_end_object(b);
}

// One object keyed by digest, each value an object of name and value strings. Entries hold only
// the digests, so settings shared by thousands of files are written once.
void AddSettings(JsonBuilder* b, const std::vector<BatchSettingsSet>& sets) {
    json_builder_set_member_name(b, "settings");
    json_builder_begin_object(b);
    for (const BatchSettingsSet& set : sets) {
        json_builder_set_member_name(b, set.digest.c_str());
        json_builder_begin_object(b);
        for (const BatchSetting& s : set.settings)
            AddString(b, host::DisplayName(s.name).c_str(), host::DisplayName(s.value));
        json_builder_end_object(b);
    }
    json_builder_end_object(b);
}

// The member, or null when it is absent or of another node type. The readers below go through it,
// so a damaged index yields defaults instead of a json-glib call on the wrong kind of node.
JsonNode* Member(JsonObject* o, const char* name, JsonNodeType type) {
    JsonNode* node = json_object_get_member(o, name);
    return node != nullptr && JSON_NODE_TYPE(node) == type ? node : nullptr;
}

std::string StringMember(JsonObject* o, const char* name) {
    JsonNode* node = Member(o, name, JSON_NODE_VALUE);
    if (node == nullptr || json_node_get_value_type(node) != G_TYPE_STRING)
        return std::string();
    return json_node_get_string(node);
}

// Only a JSON integer counts: 12 is taken, while 12.0, "12" and null give `fallback`.
int64_t IntMember(JsonObject* o, const char* name, int64_t fallback) {
    JsonNode* node = Member(o, name, JSON_NODE_VALUE);
    return node != nullptr && json_node_get_value_type(node) == G_TYPE_INT64
               ? json_node_get_int(node)
               : fallback;
}

bool BoolMember(JsonObject* o, const char* name) {
    JsonNode* node = Member(o, name, JSON_NODE_VALUE);
    return node != nullptr && json_node_get_value_type(node) == G_TYPE_BOOLEAN &&
           json_node_get_boolean(node);
}

// The bytes of a path written by AddPath.
std::string PathMember(JsonObject* o, const std::string& name) {
    // The encoded bytes win over the readable text: "a%FFb" becomes the three bytes a, 0xFF, b.
    // When they are missing or do not decode, the text is taken as the path.
    const std::string bytes = StringMember(o, (name + "_bytes").c_str());
    if (!bytes.empty()) {
        GBytes* raw = g_uri_unescape_bytes(bytes.c_str(), -1, nullptr, nullptr);
        if (raw != nullptr) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(raw, &size));
            // GLib gives null data for an empty GBytes, which std::string must not be built from.
            // The copy is made before the unref lets the data go.
            std::string path(data != nullptr ? data : "", size);
            g_bytes_unref(raw);
            return path;
        }
    }
    return StringMember(o, name.c_str());
}

std::vector<std::string> Strings(JsonObject* o, const char* name) {
    std::vector<std::string> strings;
    JsonNode* node = Member(o, name, JSON_NODE_ARRAY);
    JsonArray* list = node != nullptr ? json_node_get_array(node) : nullptr;
    for (guint i = 0; list != nullptr && i < json_array_get_length(list); ++i) {
        JsonNode* w = json_array_get_element(list, i);
        if (JSON_NODE_TYPE(w) == JSON_NODE_VALUE && json_node_get_value_type(w) == G_TYPE_STRING)
            strings.push_back(json_node_get_string(w));
    }
    return strings;
}

// A missing or mistyped member does not reject the entry but takes a default: -1 for the two
// counts, and 0, false or empty for the others.
BatchEntry EntryFrom(JsonObject* o) {
    BatchEntry e;
    e.source = PathMember(o, "source");
    e.picture = PathMember(o, "picture");
    e.triangles = long(IntMember(o, "triangles", -1));
    e.materials = long(IntMember(o, "materials", -1));
    e.warnings = Strings(o, "warnings");
    e.error = StringMember(o, "error");
    e.status = int(IntMember(o, "status", 0));
    e.seconds = double(IntMember(o, "milliseconds", 0)) / 1000.0;
    e.finished = FromIso8601(StringMember(o, "finished"));
    e.settings = StringMember(o, "settings");
    e.limits = StringMember(o, "limits");
    e.blank = BoolMember(o, "blank");
    e.inputsStamp = IntMember(o, "inputs_changed", 0);
    e.environment = BoolMember(o, "environment");
    return e;
}

// The reverse of AddSettings. The file does not record whether a setting is a limit, so `limit` is
// false in all that come back; entries name their sets by digest alone.
std::vector<BatchSettingsSet> SettingsFrom(JsonObject* root) {
    std::vector<BatchSettingsSet> sets;
    JsonNode* node = Member(root, "settings", JSON_NODE_OBJECT);
    if (node == nullptr)
        return sets;
    JsonObject* all = json_node_get_object(node);
    // json_object_get_members gives a list that the caller frees but strings that the object
    // keeps, so the list alone is freed and the texts are copied into std::string.
    GList* digests = json_object_get_members(all);
    for (GList* d = digests; d != nullptr; d = d->next) {
        const char* digest = static_cast<const char*>(d->data);
        JsonNode* setNode = Member(all, digest, JSON_NODE_OBJECT);
        if (setNode == nullptr)
            continue;
        BatchSettingsSet set{digest, {}};
        JsonObject* values = json_node_get_object(setNode);
        GList* names = json_object_get_members(values);
        for (GList* n = names; n != nullptr; n = n->next) {
            const char* name = static_cast<const char*>(n->data);
            set.settings.push_back({name, StringMember(values, name), false});
        }
        g_list_free(names);
        sets.push_back(std::move(set));
    }
    g_list_free(digests);
    return sets;
}

// How deep the arrays and objects of a JSON text nest, strings skipped;
// stops counting past `limit`.
int Nesting(const std::string& text, int limit) {
    // Works on the raw text with a counter and no recursion. The text [{"a": "[["}] gives 2, as
    // the brackets inside the string are not counted.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // One level too many settles it: with a limit of 8 the result is at most 9, however
            // deep the text goes.
            if (deepest > limit)
                break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The whole of a regular file of at most kMaxIndexBytes; opened without
// blocking, so that a FIFO under the name is refused, not waited on.
bool ReadIndexFile(const std::string& path, std::string* text, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool read = false;
    // Checked on the open descriptor, not on the path, so that the file judged is the file read
    // even if the name passes to another meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = path + ": not a regular file";
    } else if (info.st_size > kMaxIndexBytes) {
        *error =
            path + ": larger than a batch index (" + std::to_string(info.st_size >> 20) + " MB)";
    } else {
        // Sized from fstat. A read may return less than asked, hence the loop; a file that has
        // become shorter since then ends it early, and the text is cut to what came.
        text->resize(std::size_t(info.st_size));
        std::size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = ::read(fd, &(*text)[got], text->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        text->resize(got);
        read = true;
    }
    close(fd);
    return read;
}

} // namespace

// GDateTime is built from whole seconds, so the rest is added in a second step: 1500000 becomes
// second 1 plus 500000 microseconds, which "%S.%f" prints as 01.500000. The addition gives a new
// object, so both are released. A time beyond GDateTime's range gives an empty string.
std::string BatchTime(int64_t microseconds, const char* format) {
    GDateTime* second = g_date_time_new_from_unix_utc(microseconds / 1000000);
    if (second == nullptr)
        return std::string();
    GDateTime* when = g_date_time_add(second, microseconds % 1000000);
    g_date_time_unref(second);
    std::string text = host::TakeGlibString(g_date_time_format(when, format));
    g_date_time_unref(when);
    return text;
}

std::string BatchIndexJson(const BatchIndex& index) {
    GObjectPtr<JsonBuilder> builder(json_builder_new());
    JsonBuilder* b = builder.get();
    json_builder_begin_object(b);
    AddInt(b, "version", kIndexVersion);
    AddSettings(b, index.settings);
    json_builder_set_member_name(b, "files");
    json_builder_begin_array(b);
    for (const BatchEntry& e : index.entries)
        AddEntry(b, e);
    json_builder_end_array(b);
    json_builder_end_object(b);
    // json_builder_get_root hands over the tree and json_generator_set_root makes a copy of its
    // own, so `root` is released here once the text is made.
    JsonNode* root = json_builder_get_root(b);
    GObjectPtr<JsonGenerator> generator(json_generator_new());
    json_generator_set_pretty(generator.get(), TRUE);
    json_generator_set_root(generator.get(), root);
    std::string text = host::TakeGlibString(json_generator_to_data(generator.get(), nullptr));
    json_node_unref(root);
    return text + "\n";
}

// Adds to index->entries and replaces index->settings; on false `index` is as it was, since the
// checks that can fail come before the first entry is stored. `name` is used only in messages.
bool ParseBatchIndex(const std::string& text, const std::string& name, BatchIndex* index,
                     std::string* error) {
    if (Nesting(text, kMaxNesting) > kMaxNesting) {
        *error = name + ": nested deeper than a batch index (" + std::to_string(kMaxNesting) +
                 " levels): not read";
        return false;
    }
    GObjectPtr<JsonParser> parser(json_parser_new());
    GError* gerror = nullptr;
    if (!json_parser_load_from_data(parser.get(), text.data(), gssize(text.size()), &gerror)) {
        *error = name + ": " + (gerror != nullptr ? gerror->message : "cannot be read");
        if (gerror != nullptr)
            g_error_free(gerror);
        return false;
    }
    // The parser owns the tree, so `root`, `object` and `files` are borrowed, and what is kept is
    // copied out before the parser goes on return.
    JsonNode* root = json_parser_get_root(parser.get());
    JsonObject* object = root != nullptr && JSON_NODE_TYPE(root) == JSON_NODE_OBJECT
                             ? json_node_get_object(root)
                             : nullptr;
    JsonNode* files = object != nullptr ? Member(object, "files", JSON_NODE_ARRAY) : nullptr;
    if (files == nullptr) {
        *error = name + ": not a batch index";
        return false;
    }
    JsonArray* list = json_node_get_array(files);
    for (guint i = 0; i < json_array_get_length(list); ++i) {
        JsonNode* node = json_array_get_element(list, i);
        if (JSON_NODE_TYPE(node) == JSON_NODE_OBJECT)
            index->entries.push_back(EntryFrom(json_node_get_object(node)));
    }
    index->settings = SettingsFrom(object);
    return true;
}

// index.json goes first: it is the one read back, and when it cannot be written the page is left
// as it was. The pair is not replaced as one, so a stop in between leaves a new index.json beside
// an older page.
bool WriteBatchIndex(const std::string& dir, const BatchIndex& index, std::string* error) {
    return host::WriteFileAtomically(dir + "/index.json", BatchIndexJson(index), error) &&
           host::WriteFileAtomically(dir + "/index.html", BatchIndexHtml(index, g_get_real_time()),
                                     error);
}

bool ReadBatchIndex(const std::string& dir, BatchIndex* index, std::string* error) {
    const std::string path = dir + "/index.json";
    std::string text;
    return ReadIndexFile(path, &text, error) &&
           ParseBatchIndex(text, host::DisplayName(path), index, error);
}

} // namespace q5view
