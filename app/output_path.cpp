/*
 * Turns the --out argument into PNG paths, and a path with %f into the path of one numbered frame.
 * OutputPathOf applies the naming rules to a given base name. OutputPathFor passes it the name
 * without extension, and OutputPathsFor goes back to the full file name where different models
 * would collide. A refused request comes back as an empty path or list.
 */
#include "app/output_path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>

#include "host/platform/paths.h"

namespace q5view {
namespace {

constexpr char kBaseName[] = "%n";
constexpr char kFrameNumber[] = "%f";

bool IsFolder(const std::string& path) {
    struct stat info {};
    // The trailing slash is tested first, so "frames/" counts as a folder even before it exists.
    return (!path.empty() && path.back() == '/') ||
           (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

} // namespace

std::string ModelBaseName(const std::string& modelPath) {
    std::string name = host::NameOf(modelPath);
    const std::size_t dot = name.find_last_of('.');
    // A dot in front is part of the name: ".glb" stays whole, while "a.b.stl" becomes "a.b".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name.empty() ? "frame" : name;
}

namespace {

std::string OutputPathOf(const std::string& out, const std::string& base, std::size_t count,
                         std::string* error) {
    if (out.find(kBaseName) != std::string::npos) {
        std::string path = out;
        for (std::size_t at = path.find(kBaseName); at != std::string::npos;
             at = path.find(kBaseName, at + base.size()))
            path.replace(at, 2, base);
        return path;
    }
    // An empty `out` is no folder, so out.back() below has a character to read.
    if (IsFolder(out))
        return out + (out.back() == '/' ? "" : "/") + base + ".png";
    if (count > 1) {
        *error = "bad output file '" + out +
                 "' (expected a folder or a pattern with %n for several models)";
        return {};
    }
    return out;
}

// One file named twice is one model.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    // When either file cannot be examined, only identical spellings count as the same file.
    if (stat(a.c_str(), &x) != 0 || stat(b.c_str(), &y) != 0)
        return a == b;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

} // namespace

std::string OutputPathFor(const std::string& out, const std::string& modelPath, std::size_t count,
                          std::string* error) {
    return OutputPathOf(out, modelPath.empty() ? "demo" : ModelBaseName(modelPath), count, error);
}

std::vector<std::string>
OutputPathsFor(const std::string& out, const std::vector<std::string>& models, std::string* error) {
    std::vector<std::string> paths;
    const std::size_t count = std::max<std::size_t>(1, models.size());
    if (models.empty()) {
        paths.push_back(OutputPathFor(out, "", count, error));
        return paths[0].empty() ? std::vector<std::string>() : paths;
    }
    std::map<std::string, std::size_t> first; // by path: the first model writing it
    for (std::size_t i = 0; i < models.size(); ++i) {
        paths.push_back(OutputPathFor(out, models[i], count, error));
        if (paths.back().empty())
            return {};
        // emplace leaves an existing entry alone, so `at` leads to the first model with this path.
        // A repeat of that same file keeps the shared path.
        auto [at, added] = first.emplace(paths.back(), i);
        if (!added && !SameFile(models[at->second], models[i]))
            paths.back().clear(); // named again below
    }
    // The models of a shared name keep their extensions, the first one too.
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (!paths[i].empty())
            continue;
        const std::size_t other = first[OutputPathFor(out, models[i], count, error)];
        // For a.stl and a.obj in frames/, paths[0] changes from frames/a.png to frames/a.stl.png
        // and the cleared paths[1] becomes frames/a.obj.png. With x/a.stl and y/a.stl the full
        // names match too, which ends in the error.
        for (std::size_t k : {other, i}) {
            const std::string named = OutputPathOf(out, host::NameOf(models[k]), count, error);
            for (std::size_t j = 0; j < models.size(); ++j)
                if (j != k && paths[j] == named && !SameFile(models[j], models[k])) {
                    *error = models[j] + " and " + models[k] + " would both be written to " + named;
                    return {};
                }
            paths[k] = named;
        }
    }
    return paths;
}

bool HasFrameNumber(const std::string& path) {
    return path.find(kFrameNumber) != std::string::npos;
}

std::string FramePath(const std::string& path, int frame, int frames) {
    // Frames count from 0, so 10 frames need one digit and 11 need two. The max keeps a minus sign
    // from being counted when `frames` is 0.
    const int digits = int(std::to_string(std::max(frames - 1, 0)).size());
    char number[32];
    std::snprintf(number, sizeof number, "%0*d", digits, frame);
    std::string out = path;
    for (std::size_t at = out.find(kFrameNumber); at != std::string::npos;
         at = out.find(kFrameNumber, at + std::strlen(number)))
        out.replace(at, 2, number);
    return out;
}

} // namespace q5view
