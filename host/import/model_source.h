// Where a model comes from, as both sides of the import child see it: the
// child reads it (import_in_child.h), the viewer reads the pictures its
// materials name beside it (import_result.h).
#pragma once

#include <cstddef>
#include <string>

#include "host/import/model_import.h"
#include "host/import/path_policy.h"

namespace host {

// A file, or bytes in memory named `name`.
struct ModelSource {
    std::string name;
    const void* bytes = nullptr;
    std::size_t size = 0;
    bool FromFile() const { return bytes == nullptr; }
};

// The files the model may make the import read.
inline PathPolicy PolicyFor(const std::string& model, const ImportOptions& options) {
    return options.confine ? PathPolicy::ConfinedToFolderOf(model) : PathPolicy();
}

} // namespace host
