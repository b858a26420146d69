// File paths taken apart, extensions compared, and folders listed: GLib's
// where it gives the answers callers rely on, as std::string. Paths are
// bytes: nothing here takes them for UTF-8.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace host {

// The folder `path` is in, as g_path_get_dirname gives it: "." for a name
// without a '/', "/" for one at the root, "a" for "a/" and for "a//b".
std::string FolderOf(const std::string& path);
// Up to and with the last '/': "" for a name without one. A name beside
// `path` is FolderPrefixOf(path) + name.
std::string FolderPrefixOf(const std::string& path);
// After the last '/': the whole path without one, "" for a path ending in
// one. (g_path_get_basename answers "a" for "a/" and "." for "".)
std::string NameOf(const std::string& path);

// The extension of the path's last component, lower case, without its dot;
// "" for none. A name whose only dot starts it gives what follows (".obj":
// "obj"), where HasExtensionIn takes it for a hidden file.
std::string ExtensionOf(const std::string& path);
// The path without the extension of its last component.
std::string WithoutExtension(const std::string& path);

// ASCII letters in lower case, every other byte as it is (g_ascii_strdown):
// the same in every locale, and for names that are not UTF-8.
std::string LowerCase(const std::string& text);

// A list of name patterns as assimp writes them, "*.obj;*.3DS", as the set
// {".obj", ".3ds"}.
std::set<std::string> ExtensionSet(const std::string& patterns);
// Whether the file name `name` (no folder) ends in an extension of the set,
// compared in lower case; a name whose only dot starts it (".obj") has none.
bool HasExtensionIn(const std::string& name, const std::set<std::string>& extensions);

// A string GLib allocated, as std::string ("" for null), freed.
std::string TakeGlibString(char* text);

// A path (or any text that may hold one) as UTF-8, converted as GLib shows
// file names (g_filename_display_name): from the file names' encoding, bytes
// that are no character replaced by U+FFFD. For text that goes into JSON or
// HTML; the bytes themselves are what finds the file again.
std::string DisplayName(const std::string& bytes);

// Bytes as a URI's path: each byte outside the unreserved set and '/'
// percent-encoded (g_uri_escape_bytes), so that a link finds a file whose
// name is not UTF-8.
std::string PercentEncoded(const std::string& bytes);

// The names in `folder`, without "." and "..", in byte order; none when it
// cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

} // namespace host
