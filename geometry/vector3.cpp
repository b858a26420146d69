// The Vector3 helpers of the decomposition code, in double precision.
#include <cmath>

#include "geometry/point3d.h"

// Computes lengths, products and weighted sums of vectors; vector results go through a caller's
// pointer that is also returned, so calls nest.
double V3SquaredLength(Vector3* a) { return a->x * a->x + a->y * a->y + a->z * a->z; }

double V3Length(Vector3* a) { return std::sqrt(V3SquaredLength(a)); }

// (3, 4, 0) with newlen 10 gets factor 2 and becomes (6, 8, 0); a zero vector keeps its value.
Vector3* V3Scale(Vector3* v, double newlen) {
    const double length = V3Length(v);
    if (length != 0.0) {
        const double factor = newlen / length;
        v->x *= factor;
        v->y *= factor;
        v->z *= factor;
    }
    return v;
}

double V3Dot(Vector3* a, Vector3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

Vector3* V3Combine(Vector3* a, Vector3* b, Vector3* result, double ascl, double bscl) {
    result->x = ascl * a->x + bscl * b->x;
    result->y = ascl * a->y + bscl * b->y;
    result->z = ascl * a->z + bscl * b->z;
    return result;
}

// c must differ from a and b, whose x is read after c->x is written.
Vector3* V3Cross(Vector3* a, Vector3* b, Vector3* c) {
    c->x = a->y * b->z - a->z * b->y;
    c->y = a->z * b->x - a->x * b->z;
    c->z = a->x * b->y - a->y * b->x;
    return c;
}
