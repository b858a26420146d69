// 4x4 double matrices in GL's column-major order (element (row r, column c)
// at index 4c + r), as glLoadMatrixd takes them, with the matrices of
// glFrustum, glOrtho and glScale. For the host's own view arithmetic (the
// camera's screen-to-raster conversion); the driver issues the GL calls.
#pragma once

#include <array>

namespace host {

using GlMatrix = std::array<double, 16>;

GlMatrix GlIdentity();
// a x b, the matrix GL has after loading a and multiplying by b.
GlMatrix GlMultiply(const GlMatrix& a, const GlMatrix& b);
// False (and `out` untouched) when m is singular.
bool GlInvert(const GlMatrix& m, GlMatrix* out);
GlMatrix GlFrustum(double left, double right, double bottom, double top, double zNear, double zFar);
GlMatrix GlOrtho(double left, double right, double bottom, double top, double zNear, double zFar);
GlMatrix GlScale(double x, double y, double z);
// m x (x, y, z, w).
std::array<double, 4> GlTransform(const GlMatrix& m, const std::array<double, 4>& v);

} // namespace host
