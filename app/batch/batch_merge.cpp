// Merging the indexes of batches rendered apart (on several machines, or in
// several runs) into one.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <set>

#include "app/batch/batch.h"

namespace q5view {
namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// `target` as seen from the folder `from`; both absolute.
std::string RelativePath(const std::string& from, const std::string& target) {
    const std::vector<std::string> a = Components(from), b = Components(target);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::string path;
    for (std::size_t i = common; i < a.size(); ++i)
        path += "../";
    for (std::size_t i = common; i < b.size(); ++i)
        path += b[i] + (i + 1 < b.size() ? "/" : "");
    return path.empty() ? "." : path;
}

std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

} // namespace

int MergeBatchIndexes(const std::vector<std::string>& dirs, const std::string& outDir) {
    if (dirs.empty() || outDir.empty()) {
        std::fprintf(stderr, "q5view: --merge-index needs --out-dir DIR and the folders to "
                             "merge\n");
        return 2;
    }
    if (g_mkdir_with_parents(outDir.c_str(), 0755) != 0) {
        std::fprintf(stderr, "q5view: cannot make %s: %s\n", outDir.c_str(), std::strerror(errno));
        return 2;
    }
    const std::string out = Absolute(outDir);
    std::vector<BatchEntry> merged;
    std::set<std::string> seen;
    bool anyFailed = false;
    for (const std::string& dir : dirs) {
        std::vector<BatchEntry> entries;
        std::string error;
        const std::string from = Absolute(dir);
        if (from.empty() || !ReadBatchIndex(dir, &entries, &error)) {
            std::fprintf(stderr, "q5view: %s\n",
                         from.empty() ? (dir + ": no such folder").c_str() : error.c_str());
            return 2;
        }
        for (BatchEntry& e : entries) {
            if (!seen.insert(e.source).second)
                continue; // the same model rendered twice: the first is kept
            if (!e.picture.empty())
                e.picture = RelativePath(out, from + "/" + e.picture);
            anyFailed = anyFailed || !e.error.empty();
            merged.push_back(std::move(e));
        }
    }
    std::string error;
    if (!WriteBatchIndex(outDir, merged, &error)) {
        std::fprintf(stderr, "q5view: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "q5view: merged %zu files from %zu indexes into %s/index.html\n",
                 merged.size(), dirs.size(), outDir.c_str());
    return anyFailed ? 1 : 0;
}

} // namespace q5view
