// Finding the model files of a batch.
#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

#include "app/batch/batch.h"

namespace q5view {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "*.obj;*.3DS" -> {".obj", ".3ds"}
std::set<std::string> ExtensionSet(const std::string& list) {
    std::set<std::string> set;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        if (item.rfind("*", 0) == 0)
            item.erase(0, 1);
        if (!item.empty())
            set.insert(Lower(item));
        start = end + 1;
    }
    return set;
}

bool HasExtension(const std::string& name, const std::set<std::string>& extensions) {
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string::npos && dot != 0 && extensions.count(Lower(name.substr(dot))) != 0;
}

std::vector<std::string> SortedNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr)
        return names;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(stream);
    std::sort(names.begin(), names.end());
    return names;
}

void Walk(const std::string& dir, const std::string& relative,
          const std::set<std::string>& extensions, std::vector<BatchSource>* found) {
    for (const std::string& name : SortedNames(dir)) {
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
        if (S_ISREG(info.st_mode) && HasExtension(name, extensions))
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
    if (path.empty() || path[0] == '/' || climbs) {
        const std::size_t slash = given.find_last_of('/');
        return slash == std::string::npos ? given : given.substr(slash + 1);
    }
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
    const std::set<std::string> known = ExtensionSet(extensions);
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
