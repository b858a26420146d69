// Whether a picture a file gives as a bump map is really a tangent-space
// normal map. Tools write both under the same key (an MTL's "bump", an FBX's
// bump slot); heights are grey, a normal map is mostly the flat normal
// (128, 128, 255), light blue.
#pragma once

#include "host/picture.h"

namespace host {

// True when the picture's mean colour is bluish near the flat normal (blue
// above 0.7 and at least 0.2 over red and green, red and green within 0.2
// of 0.5) and at most a tenth of its texels are grey (all three channels
// within 8 of each other). Samples at most 64 x 64 texels.
bool LooksLikeNormalMap(const Picture& picture);

} // namespace host
