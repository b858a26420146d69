/*
 * Decides whether a named file may be read: it must be a regular file and, when confined, its
 * resolved path must begin with the resolved model folder.
 */
#include "host/import/path_policy.h"

#include <climits>
#include <cstdlib>

#include "host/platform/file_kind.h"
#include "host/platform/paths.h"

namespace host {
namespace {

// The path with every link, "." and ".." resolved; "" when it cannot be.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

} // namespace

PathPolicy PathPolicy::ConfinedToFolderOf(const std::string& modelPath) {
    PathPolicy policy;
    policy.confined_ = true;
    const std::string root = Resolved(FolderOf(modelPath));
    // The closing slash keeps out siblings: /m/car/ does not match /m/car2/a.png.
    if (!root.empty())
        policy.root_ = root == "/" ? root : root + "/";
    return policy;
}

std::string PathPolicy::WhyRefused(const std::string& path, std::string* opened) const {
    const std::string why = WhyNotARegularFile(path);
    if (!why.empty())
        return why;
    std::string target = path;
    if (confined_) {
        target = Resolved(path);
        // An empty root needs its own test, since comparing zero characters matches every path.
        if (root_.empty() || target.compare(0, root_.size(), root_) != 0)
            return "outside the model's folder";
    }
    if (opened != nullptr)
        *opened = target;
    return "";
}

} // namespace host
