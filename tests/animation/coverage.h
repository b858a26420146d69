// The pixels a flat pose covers in a frame looking straight down z, worked
// out from the shapes' corners and the viewer's framing rule.
#pragma once

#include <string>
#include <vector>

#include "host/picture.h"

namespace animtest {

struct Point2 {
    double x, y;
};
using Polygon = std::vector<Point2>; // convex, counter-clockwise

Polygon Square(double x0, double y0, double x1, double y1);
// Turned about the origin, counter-clockwise.
Polygon Turned(const Polygon& p, double degrees);

// The view's framing: the bounding box's centre, and 1.05 times the
// farthest corner's distance from it to each side of the view's shorter
// side (a wider view shows more to the sides).
struct Framing {
    Point2 centre;
    double half;
};
Framing FrameOf(const std::vector<Polygon>& shapes);

// Every pixel of the frame clearly inside a shape is lit, every one
// clearly outside all of them is the black background; those within 1.5
// pixels of an edge are left alone. The count of pixels that disagree, with
// the first one's place in `first`.
int Disagreements(const host::Picture& frame, const std::vector<Polygon>& shapes, const Framing& f,
                  std::string* first);

} // namespace animtest
