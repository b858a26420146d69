#include "app/output_path.h"

#include <sys/stat.h>

#include "host/platform/paths.h"

namespace q5view {
namespace {

constexpr char kBaseName[] = "%n";

bool IsFolder(const std::string& path) {
    struct stat info {};
    return (!path.empty() && path.back() == '/') ||
           (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

} // namespace

std::string ModelBaseName(const std::string& modelPath) {
    std::string name = host::NameOf(modelPath);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name.empty() ? "frame" : name;
}

std::string OutputPathFor(const std::string& out, const std::string& modelPath, std::size_t count,
                          std::string* error) {
    const std::string base = modelPath.empty() ? "demo" : ModelBaseName(modelPath);
    if (out.find(kBaseName) != std::string::npos) {
        std::string path = out;
        for (std::size_t at = path.find(kBaseName); at != std::string::npos;
             at = path.find(kBaseName, at + base.size()))
            path.replace(at, 2, base);
        return path;
    }
    if (IsFolder(out))
        return out + (out.back() == '/' ? "" : "/") + base + ".png";
    if (count > 1) {
        *error = "bad output file '" + out +
                 "' (expected a folder or a pattern with %n for several models)";
        return {};
    }
    return out;
}

} // namespace q5view
