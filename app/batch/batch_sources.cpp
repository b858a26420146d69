// Finding the model files of a batch, naming their pictures apart, and
// cutting the list into shards.
#include <cstring>
#include <glib.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "app/batch/batch.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// What the walk has found, each file once.
struct Found {
    std::vector<BatchSource> sources;
    std::set<FileId> files;
    void Add(const struct stat& info, const std::string& path, const std::string& relative,
             const std::string& absolute) {
        if (files.insert({info.st_dev, info.st_ino}).second)
            sources.push_back({path, relative, absolute});
    }
};

// The path made absolute without resolving links: "a/../b" is "CWD/b".
std::string Canonical(const std::string& path) {
    gchar* canonical = g_canonicalize_filename(path.c_str(), nullptr);
    std::string result = canonical;
    g_free(canonical);
    return result;
}

void Walk(const std::string& dir, const std::string& relative, const std::string& absolute,
          const std::set<std::string>& extensions, Found* found) {
    for (const std::string& name : host::FolderEntries(dir)) {
        const std::string path = dir + "/" + name;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        // lstat: a link to a folder could lead back up the tree.
        if (lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            Walk(path, rel, absolute + "/" + name, extensions, found);
            continue;
        }
        if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)))
            continue;
        if (S_ISREG(info.st_mode) && host::HasExtensionIn(name, extensions))
            found->Add(info, path, rel, absolute + "/" + name);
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
    if (path.empty() || path[0] == '/' || climbs)
        return host::NameOf(given);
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
    const std::set<std::string> known = host::ExtensionSet(extensions);
    Found found;
    for (const std::string& given : inputs) {
        const std::string input = WithoutTrailingSlashes(given);
        struct stat info {};
        if (stat(input.c_str(), &info) != 0) {
            problems->push_back(given + ": no such file or folder");
        } else if (S_ISDIR(info.st_mode)) {
            Walk(input, std::string(), Canonical(input), known, &found);
        } else if (S_ISREG(info.st_mode)) {
            found.Add(info, input, OutputName(input), Canonical(input));
        } else {
            problems->push_back(given + ": not a regular file or folder");
        }
    }
    return std::move(found.sources);
}

namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    gchar** split = g_strsplit(path.c_str(), "/", -1);
    for (gchar** p = split; *p != nullptr; ++p)
        if (**p != 0)
            parts.push_back(*p);
    g_strfreev(split);
    return parts;
}

// The relative path one folder longer, from the absolute path's folders;
// false when it has none left.
bool Lengthen(BatchSource* source) {
    const std::vector<std::string> all = Components(source->absolute);
    const std::size_t now = Components(source->relative).size();
    if (now >= all.size())
        return false;
    std::string longer;
    for (std::size_t i = all.size() - now - 1; i < all.size(); ++i)
        longer += (longer.empty() ? "" : "/") + all[i];
    source->relative = longer;
    return true;
}

std::string Clash(const BatchSource& a, const BatchSource& b, const std::string& why) {
    return a.path + " and " + b.path + " " + why;
}

} // namespace

bool DistinctNames(std::vector<BatchSource>* sources, std::string* error) {
    for (;;) {
        std::map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < sources->size(); ++i)
            byName[(*sources)[i].relative].push_back(i);
        bool lengthened = false;
        for (const auto& [name, users] : byName) {
            if (users.size() < 2)
                continue;
            for (std::size_t i : users)
                if (!Lengthen(&(*sources)[i])) {
                    const std::size_t other = users[i == users[0] ? 1 : 0];
                    *error = Clash((*sources)[other], (*sources)[i],
                                   "would both be pictured as " + name + ".png");
                    return false;
                }
            lengthened = true;
        }
        if (!lengthened)
            break;
    }
    // A picture named like another's folder ("a.png" and "a.png/b.obj.png")
    // cannot be written beside it.
    std::map<std::string, std::size_t> folders;
    for (std::size_t i = 0; i < sources->size(); ++i)
        for (std::size_t at = (*sources)[i].relative.find('/'); at != std::string::npos;
             at = (*sources)[i].relative.find('/', at + 1))
            folders.emplace((*sources)[i].relative.substr(0, at), i);
    for (const BatchSource& s : *sources) {
        auto folder = folders.find(s.relative + ".png");
        if (folder != folders.end()) {
            *error =
                Clash(s, (*sources)[folder->second],
                      "cannot both be pictured: " + s.relative + ".png is a folder of the other");
            return false;
        }
    }
    return true;
}

bool InShard(const std::string& relative, int shard, int shards) {
    if (shards <= 1)
        return true;
    // The first 64 bits of a SHA-256: the same on every machine and in every
    // version, unlike std::hash.
    guint8 digest[32];
    gsize size = sizeof digest;
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(relative.data()),
                      gssize(relative.size()));
    g_checksum_get_digest(sum, digest, &size);
    g_checksum_free(sum);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | digest[i];
    return int(value % uint64_t(shards)) == shard - 1;
}

} // namespace q5view
