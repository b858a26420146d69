// Where --out writes each model's frame.
#pragma once

#include <string>

namespace q5view {

// The base name of a model file without its folder and last extension:
// "/m/Duck.glb" -> "Duck".
std::string ModelBaseName(const std::string& modelPath);

// The PNG file for `modelPath` of `count` models: with "%n" in `out`, each
// "%n" replaced by the model's base name; an existing folder (or a name
// ending in '/') gets BASE.png inside it; otherwise `out` itself, which
// serves one model only. Empty with a message in `error` when several
// models would write one file.
std::string OutputPathFor(const std::string& out, const std::string& modelPath, std::size_t count,
                          std::string* error);

} // namespace q5view
