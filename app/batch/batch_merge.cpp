// Merging the indexes of batches rendered apart (on several machines, or in
// several runs) into one.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <map>

#include "app/batch/batch.h"
#include "app/batch/batch_lock.h"

namespace q5view {
namespace {

// The parts between the slashes, empty ones left out: "/a//b/" gives a and b. "." and ".." are
// kept as ordinary parts.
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
    // Climbs out of what `from` does not share and then descends: from /data/all to
    // /data/m1/car.png one part is common, which gives "../m1/car.png". Two equal folders give
    // ".".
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

// Symbolic links are resolved, so that RelativePath compares real folders. realpath needs the path
// to exist; the result is empty when it fails.
std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

} // namespace

namespace {

// Of two results of one source the newer; of two as new, the later folder's.
void Keep(std::map<std::string, BatchEntry>* merged, BatchEntry entry) {
    // emplace gets a copy because `entry` is needed again when the source is already there.
    auto [at, added] = merged->emplace(entry.source, entry);
    if (!added && entry.finished >= at->second.finished)
        at->second = std::move(entry);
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
    std::string error;
    std::unique_ptr<FolderLock> lock =
        FolderLock::Take(outDir, "q5view --merge-index", false, &error);
    if (lock == nullptr) {
        std::fprintf(stderr, "q5view: merge: %s\n", error.c_str());
        return 2;
    }
    // Only after the folder was made, as realpath fails on one that does not exist.
    const std::string out = Absolute(outDir);
    std::map<std::string, BatchEntry> merged; // by source: sorted
    std::map<std::string, BatchSettingsSet> settings;
    for (const std::string& dir : dirs) {
        BatchIndex index;
        const std::string from = Absolute(dir);
        // One folder that cannot be read ends the merge before any index is written, so a partial
        // result does not replace an earlier one.
        if (from.empty() || !ReadBatchIndex(dir, &index, &error)) {
            std::fprintf(stderr, "q5view: %s\n",
                         from.empty() ? (dir + ": no such folder").c_str() : error.c_str());
            return 2;
        }
        for (BatchEntry& e : index.entries) {
            // Pictures stay where they are and are only named anew. An empty name must stay empty:
            // made relative it would name the folder and look like a picture.
            if (!e.picture.empty())
                e.picture = RelativePath(out, from + "/" + e.picture);
            Keep(&merged, std::move(e));
        }
        // Equal digests stand for equal settings, so the first set is kept.
        for (BatchSettingsSet& set : index.settings)
            settings.emplace(set.digest, std::move(set));
    }
    BatchIndex all;
    bool anyFailed = false;
    for (auto& [source, e] : merged) {
        // Read before the entry is moved from.
        anyFailed = anyFailed || !e.error.empty();
        all.entries.push_back(std::move(e));
    }
    for (auto& [digest, set] : settings)
        all.settings.push_back(std::move(set));
    // All indexes have been read by now, so `outDir` may be one of `dirs`.
    if (!WriteBatchIndex(outDir, all, &error)) {
        std::fprintf(stderr, "q5view: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "q5view: merged %zu files from %zu indexes into %s/index.html\n",
                 all.entries.size(), dirs.size(), outDir.c_str());
    return anyFailed ? 1 : 0;
}

} // namespace q5view
