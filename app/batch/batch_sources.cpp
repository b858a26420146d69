// Finding the model files of a batch.
#include <set>
#include <sys/stat.h>

#include "app/batch/batch.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

void Walk(const std::string& dir, const std::string& relative,
          const std::set<std::string>& extensions, std::vector<BatchSource>* found) {
    for (const std::string& name : host::FolderEntries(dir)) {
        const std::string path = dir + "/" + name;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        // lstat: a link to a folder could lead back up the tree.
        if (lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            Walk(path, rel, extensions, found);
            continue;
        }
        if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)))
            continue;
        if (S_ISREG(info.st_mode) && host::HasExtensionIn(name, extensions))
            found->push_back({path, rel});
    }
}

// A file given by name keeps its relative path in the output tree (so that
// files rendered one by one, on several machines, land where a folder run
// would put them); an absolute path or one that climbs out keeps its name.
std::string OutputName(const std::string& given) {
    std::string path = given;
    while (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    const bool climbs = path == ".." || path.rfind("../", 0) == 0 ||
                        path.find("/../") != std::string::npos ||
                        (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
    if (path.empty() || path[0] == '/' || climbs)
        return host::NameOf(given);
    return path;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::vector<BatchSource> FindModelFiles(const std::vector<std::string>& inputs,
                                        const std::string& extensions,
                                        std::vector<std::string>* problems) {
    const std::set<std::string> known = host::ExtensionSet(extensions);
    std::vector<BatchSource> found;
    for (const std::string& given : inputs) {
        const std::string input = WithoutTrailingSlashes(given);
        struct stat info {};
        if (stat(input.c_str(), &info) != 0) {
            problems->push_back(given + ": no such file or folder");
        } else if (S_ISDIR(info.st_mode)) {
            Walk(input, std::string(), known, &found);
        } else if (S_ISREG(info.st_mode)) {
            found.push_back({input, OutputName(input)});
        } else {
            problems->push_back(given + ": not a regular file or folder");
        }
    }
    return found;
}

} // namespace q5view
