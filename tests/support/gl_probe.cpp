/*
 * Reads pixels and state back from the current GL context for test assertions. The pixel checks
 * share one comparison, which reads the pixel, holds each channel against the tolerance and on a
 * miss reports both colours. They see the buffer as it is at the call, so the drawing must come
 * first.
 */
#include "tests/support/gl_probe.h"

#include <cstdlib>
#include <sstream>

namespace q5test {

Rgba ReadPixel(int x, int y) {
    GLubyte p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

std::string Describe(const Rgba& c) {
    std::ostringstream out;
    out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    return out.str();
}

namespace {
::testing::AssertionResult Compare(int x, int y, Rgba expected, int tolerance, bool withAlpha) {
    const Rgba seen = ReadPixel(x, y);
    const bool ok = std::abs(seen.r - expected.r) <= tolerance &&
                    std::abs(seen.g - expected.g) <= tolerance &&
                    std::abs(seen.b - expected.b) <= tolerance &&
                    (!withAlpha || std::abs(seen.a - expected.a) <= tolerance);
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << "): expected " << Describe(expected) << " +/- "
           << tolerance << (withAlpha ? "" : " (alpha ignored)") << ", observed " << Describe(seen);
}
} // namespace

::testing::AssertionResult PixelNear(int x, int y, Rgba expected, int tolerance) {
    return Compare(x, y, expected, tolerance, true);
}

::testing::AssertionResult PixelNearRgb(int x, int y, Rgba expected, int tolerance) {
    return Compare(x, y, expected, tolerance, false);
}

int ChannelTolerance() {
    GLint bits = 8;
    glGetIntegerv(GL_RED_BITS, &bits);
    // A depth of zero or above 8 counts as 8 bits, since pixels are read back as bytes.
    if (bits <= 0 || bits > 8)
        bits = 8;
    // 8 bits give 2 * (256 >> 8) = 2, and 5 bits give 2 * 8 = 16.
    return 2 * (256 >> bits);
}

::testing::AssertionResult PixelMatches(int x, int y, Rgba expected) {
    return PixelNearRgb(x, y, expected, ChannelTolerance());
}

GLint GetInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLfloat GetFloat(GLenum name) {
    GLfloat value = 0;
    glGetFloatv(name, &value);
    return value;
}

bool IsEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

std::array<GLdouble, 16> GetMatrix(GLenum name) {
    std::array<GLdouble, 16> m{};
    glGetDoublev(name, m.data());
    return m;
}

int DrainGlErrors() {
    int n = 0;
    // The cap ends the loop when glGetError keeps returning an error, as it can without a current
    // context.
    while (glGetError() != GL_NO_ERROR && n < 1000)
        ++n;
    return n;
}

} // namespace q5test
