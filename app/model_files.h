// The model files the window steps through: those of the command line, then
// the other model files of the first one's folder in name order.
#pragma once

#include <string>
#include <vector>

namespace q5view {

class ModelFiles {
public:
    // `paths` as given; empty: the demo scene, nothing to step through. A
    // folder among them stands for its model files in name order; when the
    // first one is a folder, those are the files to step through.
    explicit ModelFiles(std::vector<std::string> paths);

    // The folders given that hold no model file.
    const std::vector<std::string>& EmptyFolders() const { return emptyFolders_; }

    // The current file; empty for the demo scene.
    std::string Current() const;
    // Moves on by `step` (+1 next, -1 previous), round from the end to the
    // start; the folder is listed at the first step past the given files.
    std::string Step(int step);
    // Opens `path` (a dropped file): it becomes the current one, added after
    // the current one when it is not in the list.
    void Open(const std::string& path);
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    void ListFolder();

    std::vector<std::string> paths_;
    std::vector<std::string> emptyFolders_;
    std::size_t current_ = 0;
    bool folderListed_ = false;
};

// The model files of `folder` (by the extensions assimp reads, any case),
// sorted by name.
std::vector<std::string> ModelFilesIn(const std::string& folder);

} // namespace q5view
