/*
 * Works out which pixels of a flat scene should be lit and compares a rendered frame with that.
 * FrameOf turns the shapes into the view's centre and half width; Disagreements maps each pixel
 * back through that framing and asks Inside how deep it lies. Corners must run counter-clockwise,
 * or Inside's signs turn round.
 */
#include "tests/animation/coverage.h"

#include <algorithm>
#include <cmath>

namespace animtest {
namespace {

// Distance from q to the polygon's outline, negative outside.
double Inside(const Polygon& p, const Point2& q) {
    // Each edge gives the distance to its line, positive on the left, and the smallest wins:
    // (0.25, 0.5) in the unit square gives 0.5, 0.75, 0.5, 0.25, so 0.25. Past a corner it is
    // still a line's distance.
    double nearest = 1e30;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % p.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double side = (ex * (q.y - a.y) - ey * (q.x - a.x)) / std::hypot(ex, ey);
        nearest = std::min(nearest, side);
    }
    return nearest;
}

} // namespace

Polygon Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Polygon Turned(const Polygon& p, double degrees) {
    const double a = degrees * M_PI / 180.0;
    Polygon out;
    for (const Point2& q : p)
        out.push_back(
            {q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)});
    return out;
}

Framing FrameOf(const std::vector<Polygon>& shapes) {
    Point2 lo{1e30, 1e30}, hi{-1e30, -1e30};
    for (const Polygon& p : shapes)
        for (const Point2& q : p) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
    const Point2 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    double radius = 0;
    for (const Polygon& p : shapes)
        for (const Point2& q : p)
            radius = std::max(radius, std::hypot(q.x - centre.x, q.y - centre.y));
    return {centre, radius * 1.05};
}

int Disagreements(const host::Picture& frame, const std::vector<Polygon>& shapes, const Framing& f,
                  std::string* first) {
    const int w = frame.Width(), h = frame.Height();
    // The half width is the framing's, or wider for a wide view: the
    // shorter side holds the framing.
    const double perPixel = 2 * f.half * std::max(1.0, double(w) / h) / w;
    int wrong = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // Pixel centres; y is subtracted because rows count downwards.
            const Point2 q{f.centre.x + (px + 0.5 - w / 2.0) * perPixel,
                           f.centre.y - (py + 0.5 - h / 2.0) * perPixel};
            double inside = -1e30;
            for (const Polygon& p : shapes)
                inside = std::max(inside, Inside(p, q));
            if (std::fabs(inside) < 1.5 * perPixel)
                continue;
            const host::Colour8 c = frame.Pixel(px, py);
            const bool lit = std::max({c.r, c.g, c.b}) > 40;
            // wrong goes up only on a mismatch; first is written at 0 and left alone when all
            // agree.
            if (lit != (inside > 0) && wrong++ == 0)
                *first = "pixel " + std::to_string(px) + "," + std::to_string(py) +
                         (lit ? " lit" : " dark");
        }
    return wrong;
}

} // namespace animtest
