// The optics of a COLLADA file's cameras as the file writes them. assimp's
// COLLADA reader keeps xfov and an aspect ratio, but makes the ratio of a
// camera given by xfov and yfov from the tangents of the whole angles
// (tan 60 / tan 45 for a view whose ratio is tan 30 / tan 22.5) and keeps
// nothing of a camera given by yfov alone.
#pragma once

#include <map>
#include <string>

namespace host {

struct ColladaOptics {
    // Degrees, whole angles; 0 where the file gives none.
    double xfov = 0, yfov = 0;
    double aspect = 0; // width / height; 0: none
    bool orthographic = false;
    double xmag = 0, ymag = 0; // half widths of an orthographic view; 0: none
};

// By the name assimp gives a camera: the id of the node instancing it (its
// sid without one). Empty when the file cannot be read or parsed.
std::map<std::string, ColladaOptics> ReadColladaOptics(const std::string& path);

} // namespace host
