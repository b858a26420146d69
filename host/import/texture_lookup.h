// Finds the picture file a model names. Files travel between machines and
// tools: names written on Windows or DOS differ in case and use backslashes,
// absolute paths name another machine's folders, and pictures are often
// moved into a sub-folder or kept elsewhere.
//
// Order of the search, first regular file found wins:
// 1. the name as written, relative to the model's folder (or absolute);
// 2. the same, each path component matched ignoring case;
// 3. the last path component in the model's folder and in its textures/,
//    maps/ and images/ sub-folders (names of folder and file ignoring case);
//    a name with a drive letter ("D:/maps/a.png") starts here;
// 4. in each folder of the search path, in its order: the name as written,
//    then its last component ignoring case.
// With a confinement root, a candidate outside it (after following links)
// is refused, and the search goes on.
#pragma once

#include <string>
#include <vector>

namespace host {

struct TextureSearch {
    std::string modelDirectory;            // "" or ending in '/'
    std::vector<std::string> extraFolders; // --texture-path, then the environment's
    std::string confineRoot;               // "": anywhere
};

enum class TextureFoundBy { kAsWritten, kIgnoringCase, kBesideModel, kSearchPath };

struct TextureFound {
    std::string path;
    TextureFoundBy by = TextureFoundBy::kAsWritten;
};

// The name as a model wrote it, made a relative or absolute POSIX path:
// backslashes become slashes, surrounding quotes and leading "./" go.
std::string CleanTextureName(std::string name);

// False with the reason in `error` ("no such file", "name too long to look
// up (N characters)", "outside the folder ROOT", or why a candidate is not
// a regular file) when no candidate is a regular file. `name` is a cleaned
// name.
bool FindTexture(const std::string& name, const TextureSearch& search, TextureFound* found,
                 std::string* error);

// The names of pictures in a model's or material library's text that are
// too long for the importer to keep (it leaves such a map out without a
// word): runs of characters other than blanks, quotes and angle brackets,
// ending in a picture extension, of at least `limit` characters.
std::vector<std::string> OverlongPictureNames(const std::string& text, std::size_t limit);

// The folders of a colon-separated list (empty entries left out).
std::vector<std::string> SplitSearchPath(const std::string& list);

} // namespace host
