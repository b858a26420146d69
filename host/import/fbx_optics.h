// The field of view of an FBX file's cameras as the file defines it.
// assimp's FBX reader gives FieldOfView as the whole horizontal angle and
// AspectWidth / AspectHeight as the ratio, whatever the camera's
// ApertureMode says: FieldOfView is the horizontal angle only in mode 1, the
// vertical one in mode 2 (the default), FieldOfViewX and FieldOfViewY hold
// both in mode 0, and in mode 3 (Blender's) the focal length and the film's
// size, fitted to the ratio as GateFit says, make it.
#pragma once

#include <map>
#include <string>

namespace host {

struct FbxOptics {
    // Tangents of the half angles across the width and the height.
    double tanHalfWidth = 0, tanHalfHeight = 0;
};

// By the name assimp gives a camera, its model's. Empty when the file
// cannot be read or parsed; a camera whose numbers make no field of view
// is left out.
std::map<std::string, FbxOptics> ReadFbxOptics(const std::string& path);

} // namespace host
