// Where --out writes each model's frame.
#pragma once

#include <string>
#include <vector>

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

// The PNG files of all `models` (empty for the demo scene), as
// OutputPathFor names them; two models that would share a file (a.stl and
// a.obj into frames/) keep their extensions (frames/a.stl.png,
// frames/a.obj.png). Empty with a message naming both when they still
// would.
std::vector<std::string> OutputPathsFor(const std::string& out,
                                        const std::vector<std::string>& models, std::string* error);

// `path` with each "%f" replaced by `frame`, written with as many digits as
// the last of `frames` needs (frame 7 of 30: "07"); unchanged without one.
std::string FramePath(const std::string& path, int frame, int frames);
bool HasFrameNumber(const std::string& path);

} // namespace q5view
