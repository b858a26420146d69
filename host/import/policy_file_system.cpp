#include "host/import/policy_file_system.h"

#include <algorithm>
#include <assimp/types.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "host/import/texture_lookup.h"
#include "host/platform/paths.h"

namespace host {
namespace {

// Larger files are not scanned for overlong names: their text is geometry,
// and reading it twice would slow the import.
constexpr off_t kScannedSize = off_t(64) << 20;

} // namespace

PolicyFileSystem::PolicyFileSystem(const std::string& model, const PathPolicy& policy,
                                   std::vector<std::string>* problems)
    : model_(model), directory_(FolderPrefixOf(model)), policy_(policy), problems_(*problems) {}

bool PolicyFileSystem::Exists(const char* file) const {
    return file == model_ || policy_.WhyRefused(file).empty();
}

Assimp::IOStream* PolicyFileSystem::Open(const char* file, const char* mode) {
    if (file == model_) {
        NoteOverlongNames(file);
        return DefaultIOSystem::Open(file, mode);
    }
    std::string opened;
    const std::string why = policy_.WhyRefused(file, &opened);
    if (!why.empty()) {
        NoteUnopened(file, why);
        return nullptr;
    }
    NoteOverlongNames(opened);
    return DefaultIOSystem::Open(opened.c_str(), mode);
}

// The importer leaves out a texture whose name it cannot hold, without a
// word; the text names it.
void PolicyFileSystem::NoteOverlongNames(const std::string& file) {
    if (!scanned_.insert(file).second)
        return;
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || info.st_size > kScannedSize)
        return;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& name : OverlongPictureNames(text, MAXLEN))
        Note("texture " + name + ": name too long to look up (" + std::to_string(name.size()) +
             " characters)");
}

void PolicyFileSystem::Note(const std::string& problem) {
    if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end())
        problems_.push_back(problem);
}

void PolicyFileSystem::NoteUnopened(const std::string& file, const std::string& why) {
    std::string name = file;
    if (!directory_.empty() && name.rfind(directory_, 0) == 0)
        name.erase(0, directory_.size());
    // Without its named library, the OBJ reader guesses MODEL.mtl; the named
    // one is the problem, not the guess.
    if (!problems_.empty() && file == WithoutExtension(model_) + ".mtl")
        return;
    Note("file " + name + ": " + why);
}

} // namespace host
