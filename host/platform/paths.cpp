/*
 * Takes paths apart as text, without asking the disk except in FolderEntries, and wraps GLib's
 * string helpers so that callers get std::string values. ExtensionOf returns an extension without
 * its dot, while ExtensionSet and HasExtensionIn both keep the dot, so the two forms do not mix.
 */
#include "host/platform/paths.h"

#include <algorithm>
#include <glib.h>

namespace host {
namespace {

// Where the last component's extension starts (its dot), or npos.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/a.d/file" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

} // namespace

std::string FolderOf(const std::string& path) {
    // A bare name gives ".", where FolderPrefixOf gives "".
    return TakeGlibString(g_path_get_dirname(path.c_str()));
}

std::string FolderPrefixOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/') + 1); // npos + 1: none
}

std::string TakeGlibString(char* text) {
    std::string taken = text != nullptr ? text : "";
    g_free(text);
    return taken;
}

std::string DisplayName(const std::string& bytes) {
    // Text with a NUL in it is cut there by GLib: the rest is no name.
    return TakeGlibString(g_filename_display_name(bytes.c_str()));
}

std::string PercentEncoded(const std::string& bytes) {
    return TakeGlibString(
        g_uri_escape_bytes(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), "/"));
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string ExtensionOf(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : LowerCase(path.substr(dot + 1));
}

std::string WithoutExtension(const std::string& path) { return path.substr(0, ExtensionDot(path)); }

std::string LowerCase(const std::string& text) {
    // Changes ASCII letters only, whatever the locale; other bytes pass through.
    return TakeGlibString(g_ascii_strdown(text.data(), gssize(text.size())));
}

std::set<std::string> ExtensionSet(const std::string& patterns) {
    std::set<std::string> set;
    gchar** items = g_strsplit(patterns.c_str(), ";", -1);
    for (gchar** item = items; *item != nullptr; ++item) {
        std::string extension = *item;
        // "*.PNG;.jpg" becomes ".png" and ".jpg"; empty items are dropped.
        if (extension.rfind('*', 0) == 0)
            extension.erase(0, 1);
        if (!extension.empty())
            set.insert(LowerCase(extension));
    }
    g_strfreev(items);
    return set;
}

bool HasExtensionIn(const std::string& name, const std::set<std::string>& extensions) {
    const std::size_t dot = name.find_last_of('.');
    // A leading dot marks a hidden file, so ".png" alone does not match.
    return dot != std::string::npos && dot != 0 &&
           extensions.count(LowerCase(name.substr(dot))) != 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (dir == nullptr)
        return names;
    while (const gchar* name = g_dir_read_name(dir))
        names.push_back(name);
    g_dir_close(dir);
    // GLib promises no order; sorting by bytes makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace host
