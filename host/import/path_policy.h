// Which files a model may make the viewer read: the files it names itself
// (material libraries, buffers, textures). Never anything but a regular file:
// a FIFO blocks the reader and a device never ends. Confined, only files of
// the model's folder tree, every symbolic link resolved first, so that "../",
// an absolute path or a link out of the folder reaches nothing else: for
// models from elsewhere (a thumbnailer's, a batch run's).
#pragma once

#include <string>

namespace host {

class PathPolicy {
public:
    // Any regular file.
    PathPolicy() = default;
    // Only regular files inside the folder of `modelPath` and its subfolders.
    static PathPolicy ConfinedToFolderOf(const std::string& modelPath);

    // "" when `path` may be read, else why not ("no such file", "not a regular
    // file (...)", "outside the model's folder"). `opened`, when given, is the
    // path to open: the resolved one when confined, so that what is read is
    // what was checked.
    std::string WhyRefused(const std::string& path, std::string* opened = nullptr) const;
    bool Confined() const { return confined_; }

private:
    bool confined_ = false;
    std::string root_; // resolved, with a trailing '/'; "" admits nothing
};

} // namespace host
