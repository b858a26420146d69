// The file system assimp opens a model's files through. The files a model
// names (materials, buffers) pass the path policy (path_policy.h): a pipe or
// a device among them would block the import or never end, and a confined
// model reads nothing outside its folder. assimp only logs a named file it
// cannot open (an OBJ's material library) and goes on without it, so each
// such file is kept as a problem of the model; so is a texture whose name is
// too long for the importer to keep.
#pragma once

#include <assimp/DefaultIOSystem.h>
#include <set>
#include <string>
#include <vector>

#include "host/import/path_policy.h"

namespace host {

class PolicyFileSystem : public Assimp::DefaultIOSystem {
public:
    // `problems` outlives the importer that owns this file system.
    PolicyFileSystem(const std::string& model, const PathPolicy& policy,
                     std::vector<std::string>* problems);

    bool Exists(const char* file) const override;
    // The model itself was checked before the import.
    Assimp::IOStream* Open(const char* file, const char* mode) override;

private:
    void NoteOverlongNames(const std::string& file);
    void Note(const std::string& problem);
    void NoteUnopened(const std::string& file, const std::string& why);

    const std::string model_, directory_;
    const PathPolicy policy_;
    std::vector<std::string>& problems_;
    std::set<std::string> scanned_;
};

} // namespace host
