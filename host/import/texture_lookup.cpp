/*
 * Looks up the picture a model names by trying candidate paths until one is a regular file that
 * the confinement root admits. FindTexture turns away overlong and empty names, then a Search
 * object builds the candidates and passes each through one test, which also remembers why
 * candidates failed, so that the error can be chosen at the end. Matching without regard to case
 * lists folders one component at a time and backs out of dead ends. Lookups split names at forward
 * slashes, so a name goes through CleanTextureName before FindTexture. Apart from the lookup, a
 * scan of a model's text collects picture names above a length limit.
 */
#include "host/import/texture_lookup.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "host/platform/file_kind.h"
#include "host/platform/paths.h"

namespace host {
namespace {

// Each entry keeps its leading dot: OverlongPictureNames compares from the dot it has found, and
// EndsInPictureExtension counts the dot as part of the suffix.
const char* const kPictureExtensions[] = {".png", ".jpg",  ".jpeg", ".tga", ".bmp", ".dds",
                                          ".tif", ".tiff", ".gif",  ".psd", ".exr", ".hdr"};

// Sub-folders where tools put a model's pictures; matched ignoring case.
const char* const kPictureFolders[] = {"textures", "maps", "images"};

// The non-empty pieces of `text` between `separator`s.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` lets the last piece through; `start` then becomes size + 1 and ends the loop. Empty
    // text makes one round and adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Leading and doubled slashes leave no component, so "/a//b" gives "a", "b"; the caller has to
// supply "/" as the base of an absolute name.
std::vector<std::string> Components(const std::string& name) { return Split(name, '/'); }

std::string Joined(const std::string& folder, const std::string& name) {
    // An empty folder gets no slash, which would turn a relative name into one at the file
    // system's root.
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The entries of `folder` whose name equals `name` ignoring case: the exact
// one first when there is one, then the others in name order.
std::vector<std::string> EntriesIgnoringCase(const std::string& folder, const std::string& name) {
    // These steps pass through without a listing, so "../maps/a.png" can still climb out of a
    // folder.
    if (name == "." || name == "..")
        return {name};
    std::vector<std::string> matches;
    for (const std::string& entry : FolderEntries(folder.empty() ? "." : folder))
        if (strcasecmp(entry.c_str(), name.c_str()) == 0)
            matches.push_back(entry);
    // Sorting makes the choice independent of the order in which the folder is listed. For
    // "Wood.png" among "wood.png", "WOOD.png" and "Wood.png" the order is "Wood.png", "WOOD.png",
    // "wood.png".
    std::sort(matches.begin(), matches.end(), [&](const std::string& a, const std::string& b) {
        return (a == name) != (b == name) ? a == name : a < b;
    });
    return matches;
}

// The first regular file that `parts[next..]` names under `path`, each
// component matched ignoring case (a folder may have "Textures" and
// "textures" both); "" for none.
std::string FileIgnoringCase(const std::string& path, const std::vector<std::string>& parts,
                             std::size_t next) {
    if (next == parts.size())
        return KindOfFile(path) == FileKind::kRegular ? path : std::string();
    // A spelling that leads nowhere returns "" and the next one is tried: with the file only in
    // "textures", a first descent into "Textures" does not end the search.
    for (const std::string& entry : EntriesIgnoringCase(path, parts[next])) {
        const std::string found = FileIgnoringCase(Joined(path, entry), parts, next + 1);
        if (!found.empty())
            return found;
    }
    return {};
}

std::string PathIgnoringCase(const std::string& base, const std::string& name) {
    return FileIgnoringCase(base, Components(name), 0);
}

// PATH_MAX counts the terminating zero and NAME_MAX does not, hence `>=` for the whole name and
// `>` for a component.
bool TooLong(const std::string& name) {
    if (name.size() >= PATH_MAX)
        return true;
    for (const std::string& part : Components(name))
        if (part.size() > NAME_MAX)
            return true;
    return false;
}

// Both paths are resolved first, so links and ".." cannot make an outside file look as if it were
// below the root. A path that cannot be resolved counts as outside.
bool Inside(const std::string& path, const std::string& root) {
    char resolvedPath[PATH_MAX], resolvedRoot[PATH_MAX];
    if (realpath(path.c_str(), resolvedPath) == nullptr ||
        realpath(root.c_str(), resolvedRoot) == nullptr)
        return false;
    const std::string p = resolvedPath, r = resolvedRoot;
    // The character after the shared prefix must be a slash: root "/models/a" does not admit
    // "/models/ab/x.png". Root "/" already ends in one, so it is tested apart.
    return p == r || (p.rfind(r, 0) == 0 && (r == "/" || p[r.size()] == '/'));
}

// "D:/maps/a.png" names a folder of another machine: only its last
// component can be found here.
bool OnAnotherMachine(const std::string& name) {
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// The state of one lookup. It keeps references to the caller's search and result, which must
// outlive it, and gathers the reasons for failure across calls of Try, so a second lookup needs a
// new object.
class Search {
public:
    Search(const TextureSearch& search, TextureFound* found) : search_(search), found_(*found) {}

    // Takes `path` as the answer if it is a regular file within the root; otherwise notes the
    // reason and lets the search go on. An empty path is PathIgnoringCase's way of saying it found
    // nothing, and leaves no reason behind.
    bool Try(const std::string& path, TextureFoundBy by) {
        if (path.empty())
            return false;
        const FileKind kind = KindOfFile(path);
        if (kind != FileKind::kRegular) {
            // Only the first such candidate is kept, and a missing file is no reason worth
            // keeping, since most lookups pass several.
            if (kind != FileKind::kMissing && notRegular_.empty())
                notRegular_ = WhyNotARegularFile(path);
            return false;
        }
        if (!search_.confineRoot.empty() && !Inside(path, search_.confineRoot)) {
            refused_ = true;
            return false;
        }
        found_.path = path;
        found_.by = by;
        return true;
    }

    // Tries the candidates from the most literal to the loosest; the `||` chains stop at the first
    // hit, so their order is the order of preference. `name` must not be empty.
    bool Run(const std::string& name) {
        const bool elsewhere = OnAnotherMachine(name);
        const bool absolute = elsewhere || name[0] == '/';
        // The model's directory is "" or ends in a slash, so the name can be appended as it is.
        const std::string base = absolute ? "/" : search_.modelDirectory;
        if (!elsewhere && (Try(absolute ? name : base + name, TextureFoundBy::kAsWritten) ||
                           Try(PathIgnoringCase(base, name), TextureFoundBy::kIgnoringCase)))
            return true;
        const std::string last = NameOf(name);
        const std::string beside = search_.modelDirectory;
        if (Try(PathIgnoringCase(beside, last), TextureFoundBy::kBesideModel))
            return true;
        for (const char* folder : kPictureFolders)
            if (Try(PathIgnoringCase(beside, Joined(folder, last)), TextureFoundBy::kBesideModel))
                return true;
        // An absolute name is not appended to a search folder; just its last component is looked
        // for there.
        for (const std::string& folder : search_.extraFolders)
            if ((!absolute && Try(Joined(folder, name), TextureFoundBy::kSearchPath)) ||
                Try(PathIgnoringCase(Joined(folder, ""), last), TextureFoundBy::kSearchPath))
                return true;
        return false;
    }

    // Why nothing was found: a candidate that is no regular file, one
    // outside the confinement root, or none at all.
    std::string Failure() const {
        // A candidate that exists but is no regular file tells the user more than a refusal, so it
        // is reported first.
        if (!notRegular_.empty())
            return notRegular_;
        if (refused_)
            return "outside the model's folder";
        return "no such file";
    }

private:
    const TextureSearch& search_;
    TextureFound& found_;
    bool refused_ = false;
    std::string notRegular_;
};

} // namespace

// The order matters: with backslashes turned and quotes removed first, a quoted ".\maps\a.png"
// begins with "./" when the loop looks, and ends as maps/a.png. The size test keeps a lone quote
// from being taken for a pair.
std::string CleanTextureName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    while (name.rfind("./", 0) == 0)
        name.erase(0, 2);
    return name;
}

// `found` is written on success only, `error` on failure only.
bool FindTexture(const std::string& name, const TextureSearch& search, TextureFound* found,
                 std::string* error) {
    if (TooLong(name)) {
        *error = "name too long to look up (" + std::to_string(name.size()) + " characters)";
        return false;
    }
    // Left to the search, an empty name would make the model's folder itself a candidate.
    if (name.empty()) {
        *error = "no file name";
        return false;
    }
    Search run(search, found);
    if (run.Run(name))
        return true;
    *error = run.Failure();
    return false;
}

bool EndsInPictureExtension(const std::string& name) {
    for (const char* extension : kPictureExtensions) {
        const std::size_t n = std::strlen(extension);
        // Strictly longer than the extension: ".png" alone names no picture.
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0)
            return true;
    }
    return false;
}

// From each dot that starts a picture extension ending a run, back to the
// run's start: a model of tens of MB (geometry, mostly) has few dots to
// look at, where a walk of every run tested each byte.
std::vector<std::string> OverlongPictureNames(const std::string& text, std::size_t limit) {
    // The cast is needed because isspace is undefined for negative char values, which UTF-8 bytes
    // can be.
    auto separates = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' ||
               c == '>';
    };
    std::vector<std::string> names;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* dot = begin;
         (dot = static_cast<const char*>(std::memchr(dot, '.', std::size_t(end - dot)))) != nullptr;
         ++dot) {
        for (const char* extension : kPictureExtensions) {
            const std::size_t n = std::strlen(extension);
            // The extension must end its run, so ".tif" does not match inside ".tiff", and the
            // ".png" of "a.png/b.tga" is passed over. The remaining length is tested first, which
            // keeps the comparison within the text.
            if (std::size_t(end - dot) < n || strncasecmp(dot, extension, n) != 0 ||
                (dot + n < end && !separates(dot[n])))
                continue;
            const char* start = dot;
            while (start > begin && !separates(start[-1]))
                --start;
            // The length includes the extension: "abc.png" has 7 characters and is listed for a
            // limit of 7, not of 8. A run that is just an extension is left out.
            if (dot > start && std::size_t(dot + n - start) >= limit)
                names.emplace_back(start, dot + n);
        }
    }
    return names;
}

std::vector<std::string> SplitSearchPath(const std::string& list) { return Split(list, ':'); }

} // namespace host
