// Pixel probes and state queries for tests that run real GL.
#pragma once

#include <GL/gl.h>
#include <array>
#include <gtest/gtest.h>
#include <string>

namespace q5test {

struct Rgba {
    int r, g, b, a;
};

// The colour buffer's pixel at (x, y), y counted from the bottom as in GL.
Rgba ReadPixel(int x, int y);

// Passes when every channel is within `tolerance` of the expected value;
// the message names the coordinate, the expected and the observed colour.
::testing::AssertionResult PixelNear(int x, int y, Rgba expected, int tolerance = 1);
// Like PixelNear, ignoring alpha.
::testing::AssertionResult PixelNearRgb(int x, int y, Rgba expected, int tolerance = 1);

// Tolerance of one colour channel for values worked out from GL's rules:
// two steps of the framebuffer's red-channel precision (rounding of the
// result and of the arithmetic before it), in 0..255 units.
int ChannelTolerance();
// PixelNearRgb with ChannelTolerance.
::testing::AssertionResult PixelMatches(int x, int y, Rgba expected);

GLint GetInteger(GLenum name);
GLfloat GetFloat(GLenum name);
bool IsEnabled(GLenum capability);
std::array<GLdouble, 16> GetMatrix(GLenum name); // GL_MODELVIEW_MATRIX, ...

// Pops every queued GL error; returns how many there were.
int DrainGlErrors();

// Converts a channel value c in 0..1 to the byte an 8-bit buffer stores.
inline int ToByte(double c) { return int(c * 255.0 + 0.5); }

std::string Describe(const Rgba& c);

} // namespace q5test
