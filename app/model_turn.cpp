#include "app/model_turn.h"

#include <cmath>

#include "host/vec_math.h"

namespace q5view {
namespace {

// The unit world axis nearest `v`, with its sign.
POINT3D NearestAxis(POINT3D v, std::string* name) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az) {
        *name = v.x < 0 ? "-x" : "+x";
        return {v.x < 0 ? -1.0f : 1.0f, 0, 0};
    }
    if (ay >= az) {
        *name = v.y < 0 ? "-y" : "+y";
        return {0, v.y < 0 ? -1.0f : 1.0f, 0};
    }
    *name = v.z < 0 ? "-z" : "+z";
    return {0, 0, v.z < 0 ? -1.0f : 1.0f};
}

} // namespace

std::string ModelTurn::QuarterTurn(POINT3D towardsEye, POINT3D centre) {
    std::string name;
    const POINT3D a = NearestAxis(towardsEye, &name);
    // A quarter turn about the unit axis a: v -> (a.v) a + a x v, exact for
    // an axis of the world. Row i is where the turn takes axis i (points
    // are rows, p' = p x M); the centre stays where it is.
    MATRIX3D turn;
    turn.IdentityMatrix();
    const POINT3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const POINT3D r = host::Add(host::Scale(a, host::Dot(a, axes[i])), host::Cross(a, axes[i]));
        turn.m[i][0] = r.x;
        turn.m[i][1] = r.y;
        turn.m[i][2] = r.z;
    }
    const POINT3D c = host::Add(host::Scale(a, host::Dot(a, centre)), host::Cross(a, centre));
    turn.m[3][0] = double(centre.x) - c.x;
    turn.m[3][1] = double(centre.y) - c.y;
    turn.m[3][2] = double(centre.z) - c.z;
    matrix_.Transform(turn);
    return name;
}

} // namespace q5view
