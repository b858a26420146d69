#include "app/model_files.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

#include "host/import/model_import.h"

namespace q5view {
namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "*.obj;*.3ds;..." as the set {".obj", ".3ds", ...}.
std::set<std::string> ModelExtensions() {
    std::set<std::string> extensions;
    const std::string list = host::ImportableExtensions();
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string pattern = list.substr(start, end - start);
        if (pattern.size() > 1 && pattern[0] == '*')
            extensions.insert(Lower(pattern.substr(1)));
        start = end + 1;
    }
    return extensions;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder == ".")
        return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// One spelling per file: "./a.obj" and "a.obj" are one file.
std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

} // namespace

std::vector<std::string> ModelFilesIn(const std::string& folder) {
    static const std::set<std::string> kExtensions = ModelExtensions();
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t dot = name.find_last_of('.');
        if (dot == std::string::npos || dot == 0 || !kExtensions.count(Lower(name.substr(dot))))
            continue;
        if (IsRegularFile(Join(folder, name)))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(Join(folder, name));
    return paths;
}

ModelFiles::ModelFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}

std::string ModelFiles::Current() const { return paths_.empty() ? "" : paths_[current_]; }

std::string ModelFiles::Step(int step) {
    if (paths_.empty())
        return {};
    if (!folderListed_)
        ListFolder();
    const long n = long(paths_.size());
    current_ = std::size_t(((long(current_) + step) % n + n) % n);
    return paths_[current_];
}

void ModelFiles::Open(const std::string& path) {
    const auto known = std::find(paths_.begin(), paths_.end(), path);
    if (known != paths_.end()) {
        current_ = std::size_t(known - paths_.begin());
        return;
    }
    if (paths_.empty()) {
        paths_.push_back(path);
        current_ = 0;
        return;
    }
    paths_.insert(paths_.begin() + long(current_) + 1, path);
    ++current_;
}

// The first file's folder mates, after the given files, each once.
void ModelFiles::ListFolder() {
    folderListed_ = true;
    std::set<std::string> given;
    for (const std::string& path : paths_)
        given.insert(Canonical(path));
    for (const std::string& path : ModelFilesIn(FolderOf(paths_[0])))
        if (given.insert(Canonical(path)).second)
            paths_.push_back(path);
}

} // namespace q5view
