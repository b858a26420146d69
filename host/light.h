// Light records for a scene's light list. Directions are normalised; the
// direction fields follow the record's convention: `direction` and
// `spotDirection` the way the light shines, `programDirection` back towards
// the light.
#pragma once

#include "plugin/records/light.h"

namespace host {

LIGHT3D PointLight(POINT3D position, POINT3D colour);
// `outerCone` and `innerCone`: full opening angles in radians.
LIGHT3D SpotLight(POINT3D position, POINT3D direction, float outerCone, float innerCone,
                  POINT3D colour);
LIGHT3D DirectionalLight(POINT3D direction, POINT3D colour);

} // namespace host
