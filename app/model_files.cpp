/*
 * Builds the list of model files to step through and keeps the position in it. The constructor
 * takes the given files as they are and replaces folders by the model files in them; the first
 * file's folder is read only when Step first needs it. Open puts a new file into the same list, so
 * later steps go on from there.
 */
#include "app/model_files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "host/import/model_import.h"
#include "host/platform/file_kind.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

bool IsRegularFile(const std::string& path) {
    return host::KindOfFile(path) == host::FileKind::kRegular;
}

bool IsDirectory(const std::string& path) {
    return host::KindOfFile(path) == host::FileKind::kDirectory;
}

// `folder` must not be empty, since its last character is read. "models" and "models/" both give
// "models/a.obj"; "." gives plain "a.obj", as a user would type it.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder == ".")
        return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// One spelling per file: "./a.obj" and "a.obj" are one file.
std::string Canonical(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist; the path then stands for itself.
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

} // namespace

std::vector<std::string> ModelFilesIn(const std::string& folder) {
    static const std::set<std::string> kExtensions =
        host::ExtensionSet(host::ImportableExtensions());
    std::vector<std::string> paths;
    // The extension is tested first, so only names that could be models have their file kind
    // looked up.
    for (const std::string& name : host::FolderEntries(folder))
        if (host::HasExtensionIn(name, kExtensions) && IsRegularFile(Join(folder, name)))
            paths.push_back(Join(folder, name));
    return paths;
}

ModelFiles::ModelFiles(std::vector<std::string> paths) {
    for (const std::string& path : paths) {
        if (!IsDirectory(path)) {
            paths_.push_back(path);
            continue;
        }
        const std::vector<std::string> inside = ModelFilesIn(path);
        if (inside.empty())
            emptyFolders_.push_back(path);
        // A folder first: its files are the folder to step through.
        folderListed_ = folderListed_ || paths_.empty();
        // Added after the flag is set, because the flag asks whether anything came before this
        // folder. With "x.obj dir" it stays false, and the first Step still lists the folder of
        // x.obj.
        paths_.insert(paths_.end(), inside.begin(), inside.end());
    }
}

std::string ModelFiles::Current() const { return paths_.empty() ? "" : paths_[current_]; }

std::string ModelFiles::Step(int step) {
    if (paths_.empty())
        return {};
    // Done before the move in either direction, so a step of -1 from the first file lands on the
    // last of its folder mates.
    if (!folderListed_)
        ListFolder();
    const long n = long(paths_.size());
    // % keeps the sign of a negative number, hence the + n and the second %: of 3 files, -1 from
    // index 0 gives -1, then 2.
    current_ = std::size_t(((long(current_) + step) % n + n) % n);
    return paths_[current_];
}

void ModelFiles::Open(const std::string& path) {
    const auto known = std::find(paths_.begin(), paths_.end(), path);
    if (known != paths_.end()) {
        current_ = std::size_t(known - paths_.begin());
        return;
    }
    // An empty list has no current file to insert after.
    if (paths_.empty()) {
        paths_.push_back(path);
        current_ = 0;
        return;
    }
    // With a, b, c and b current, opening d gives a, b, d, c with d current, so the next step goes
    // on to c.
    paths_.insert(paths_.begin() + long(current_) + 1, path);
    ++current_;
}

// The first file's folder mates, after the given files, each once.
void ModelFiles::ListFolder() {
    // Set first and never cleared, so the folder is read once even when it adds nothing.
    folderListed_ = true;
    std::set<std::string> given;
    for (const std::string& path : paths_)
        given.insert(Canonical(path));
    // Needs at least one path, which Step has checked. A given file keeps its place, as its
    // canonical name is already in the set and insert reports false for it.
    for (const std::string& path : ModelFilesIn(host::FolderOf(paths_[0])))
        if (given.insert(Canonical(path)).second)
            paths_.push_back(path);
}

} // namespace q5view
