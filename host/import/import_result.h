// The viewer's side of the import: the sections the import child wrote
// (import_in_child.h) made into the model, its materials converted
// (material_conversion.h) and its mesh built (import_mesh.h).
#pragma once

#include <string>

#include "host/import/import_child.h"
#include "host/import/model_import.h"
#include "host/import/model_source.h"

namespace host {

// False with the reason in `error` when the result is damaged or its mesh
// cannot be built or framed. The mesh reads its triangles from `result`,
// which is let go once it is built.
bool TakeResult(SharedBytes&& result, const ModelSource& source, const ImportOptions& options,
                ImportedModel* model, std::string* error);

} // namespace host
