/*
 * Fills light records for the three kinds of light through one helper, which starts from a zeroed
 * record. Fields a kind does not set therefore stay zero, such as the cones of point and
 * directional lights.
 */
#include "host/light.h"

#include "host/vec_math.h"

namespace host {
namespace {
LIGHT3D Light(int32_t type, POINT3D position, POINT3D direction, POINT3D colour) {
    LIGHT3D light{};
    light.type = type;
    light.position = position;
    const POINT3D d = Normalized(direction);
    light.direction = d;
    light.spotDirection = d;
    light.programDirection = Scale(d, -1.0f);
    light.colour = colour;
    return light;
}
} // namespace

LIGHT3D PointLight(POINT3D position, POINT3D colour) {
    // The fixed direction only gives the direction fields unit vectors; programDirection becomes
    // (0, 0, 1).
    return Light(LIGHT3D::kPoint, position, {0, 0, -1}, colour);
}

LIGHT3D SpotLight(POINT3D position, POINT3D direction, float outerCone, float innerCone,
                  POINT3D colour) {
    LIGHT3D light = Light(LIGHT3D::kSpot, position, direction, colour);
    light.outerCone = outerCone;
    light.innerCone = innerCone;
    return light;
}

LIGHT3D DirectionalLight(POINT3D direction, POINT3D colour) {
    return Light(LIGHT3D::kDirectional, {0, 0, 0}, direction, colour);
}

} // namespace host
