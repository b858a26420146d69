// The lights a model file carries, placed in the host's z-up world.
#pragma once

#include <vector>

#include "host/import/up_axis.h"
#include "plugin/records/light.h"

struct aiScene;

namespace host {

// Every directional, point and spot light of `scene` in file order, through
// its node's transform; `up` is the file's up axis as for the model. Ambient
// and area lights have no record of their own and are left out. A colour
// brighter than 1 (files give watts or candela) keeps its hue at 1.
std::vector<LIGHT3D> ImportLights(const aiScene& scene, UpAxis up);

} // namespace host
