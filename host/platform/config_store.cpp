/*
 * Holds settings in a map from one flat key to its value and translates that map to and from a
 * GLib key file. Load picks one of two parsers by the look of the text, and both merge into the
 * map, so an entry the file does not name stays. Save splits each key into group and name and
 * hands the finished text to WriteFileAtomically. GroupAndName and KeyOf are the two directions of
 * that key mapping and have to change together.
 */
#include "host/platform/config_store.h"

#include <algorithm>
#include <cstring>
#include <glib.h>
#include <memory>
#include <sstream>

#include "host/platform/atomic_file.h"
#include "host/platform/paths.h"

namespace host {
namespace {

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

const char kGeneral[] = "General";

// "Render\\OpenGLVendor" is OpenGLVendor in [Render]; "Size" is Size in
// [General].
std::pair<std::string, std::string> GroupAndName(const std::string& key) {
    const std::size_t slash = key.find('\\');
    // The first backslash splits, so "A\B\C" is B\C in group A. A leading backslash gives an empty
    // group, which Holds refuses.
    if (slash == std::string::npos)
        return {kGeneral, key};
    return {key.substr(0, slash), key.substr(slash + 1)};
}

std::string KeyOf(const std::string& group, const std::string& name) {
    return group == kGeneral ? name : group + "\\" + name;
}

// Whether a key file can hold the group and the key name: GLib refuses
// brackets and line breaks in either, '=' and outer spaces in a key name.
bool Holds(const std::string& group, const std::string& name) {
    const auto clean = [](const std::string& text, const char* refused) {
        return !text.empty() && text.find_first_of(refused) == std::string::npos;
    };
    // The emptiness test in `clean` comes first, so front() and back() are not reached on an empty
    // name.
    return clean(group, "[]\n\r") && clean(name, "=[]\n\r") && name.front() != ' ' &&
           name.back() != ' ';
}

// A key file's first line that is neither blank nor a comment opens a group.
bool IsKeyFile(const std::string& contents) {
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            return line[0] == '[';
    // Text that is empty or all comments counts as a key file with no groups.
    return true;
}

} // namespace

bool ConfigStore::Read(const std::string& key, char* buffer, int capacity) const {
    auto found = values_.find(key);
    if (found == values_.end() || buffer == nullptr || capacity <= 0)
        return false;
    // With capacity 4, "hello" becomes "hel" and the terminator; with capacity 1 only the
    // terminator is written.
    const std::size_t n = std::min(found->second.size(), std::size_t(capacity - 1));
    std::memcpy(buffer, found->second.data(), n);
    buffer[n] = 0;
    return true;
}

void ConfigStore::Write(const std::string& key, const std::string& value) {
    values_[key] = value;
    // Counts calls, even when the value is unchanged; loading fills the map directly and is not
    // counted.
    ++writes_;
}

std::string ConfigStore::Get(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
}

bool ConfigStore::Load(const std::string& path) {
    gchar* text = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &text, &size, nullptr))
        return false;
    const std::string contents(text, size);
    g_free(text);
    if (IsKeyFile(contents))
        LoadKeyFile(contents);
    else
        LoadLines(contents);
    // True says that the bytes were read, not that the parser found entries in them.
    return true;
}

bool ConfigStore::Save(const std::string& path, std::string* error) const {
    // Create the folder and its parents (…/.config/q5view) when missing.
    g_mkdir_with_parents(FolderOf(path).c_str(), 0700);
    KeyFilePtr file(g_key_file_new());
    for (const auto& [key, value] : values_) {
        const auto [group, name] = GroupAndName(key);
        if (!Holds(group, name))
            continue; // no key file can hold it
        // GLib escapes line breaks in the value here, and g_key_file_get_string undoes that on
        // loading.
        g_key_file_set_string(file.get(), group.c_str(), name.c_str(), value.c_str());
    }
    gsize size = 0;
    gchar* text = g_key_file_to_data(file.get(), &size, nullptr);
    const bool saved = WriteFileAtomically(path, std::string(text, size), error);
    g_free(text);
    return saved;
}

std::string ConfigStore::DefaultPath() {
    std::string folder = g_get_user_config_dir();
    if (!g_path_is_absolute(folder.c_str()))
        folder = std::string(g_get_home_dir()) + "/.config";
    return folder + "/q5view/config";
}

void ConfigStore::LoadKeyFile(const std::string& contents) {
    KeyFilePtr file(g_key_file_new());
    // The whole text is parsed before the map is touched, so text that GLib refuses changes
    // nothing.
    if (!g_key_file_load_from_data(file.get(), contents.data(), contents.size(), G_KEY_FILE_NONE,
                                   nullptr))
        return;
    gchar** groups = g_key_file_get_groups(file.get(), nullptr);
    for (gchar** group = groups; *group != nullptr; ++group) {
        gchar** names = g_key_file_get_keys(file.get(), *group, nullptr, nullptr);
        // g_key_file_get_keys can return null, unlike the group list, hence the extra test.
        for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
            gchar* value = g_key_file_get_string(file.get(), *group, *name, nullptr);
            if (value != nullptr)
                values_[KeyOf(*group, *name)] = value;
            g_free(value);
        }
        g_strfreev(names);
    }
    g_strfreev(groups);
}

void ConfigStore::LoadLines(const std::string& contents) {
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        // Only the first '=' separates: "a=b=c" stores "b=c" under "a". Spaces are kept, and a
        // repeated key takes its last value.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

} // namespace host
