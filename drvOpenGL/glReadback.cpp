// Frame read-back into a host picture, and text through glyph lists.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "drvOpenGL/Q5GL.h"

namespace {

// Glyph display lists: the list of character code c is kGlyphListBase + c.
constexpr GLuint kGlyphListBase = 968;

// RenderText hands the string to glCallLists as GL_UNSIGNED_INT, so each character must fill four
// bytes. Code 65 calls list 968 + 65 = 1033.
static_assert(sizeof(wchar_t) == 4, "glyph list names are 32-bit character codes");

int32_t PowerOfTwoAtLeast(int32_t n) {
    int32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// llvmpipe's glReadPixels of a multisample buffer gives one sample of each
// pixel, the edges as rough as without samples; a copy into a texture
// averages them, as the swap does. The texture is of powers of two (GL 1.x
// has no other); the frame fills its corner. False when the frame is larger
// than a texture may be.
bool ReadResolved(int32_t width, int32_t height, GLenum format, uint32_t bits, uint8_t* buffer) {
    const int32_t textureWidth = PowerOfTwoAtLeast(width);
    const int32_t textureHeight = PowerOfTwoAtLeast(height);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (textureWidth > maxSize || textureHeight > maxSize)
        return false;
    const int32_t textureStride = Q5GL::RowBytes(textureWidth, bits);
    auto* all =
        static_cast<uint8_t*>(std::malloc(std::size_t(textureStride) * std::size_t(textureHeight)));
    if (all == nullptr)
        return false;
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, all);
    glDeleteTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    const int32_t stride = Q5GL::RowBytes(width, bits);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(buffer + std::size_t(y) * std::size_t(stride),
                    all + std::size_t(y) * std::size_t(textureStride), std::size_t(stride));
    std::free(all);
    return true;
}

} // namespace

// Rounds a row up to whole 32-bit words, ignoring the top byte of bits: 5 pixels of 24 bits are
// 120 bits, giving 16 bytes.
int32_t Q5GL::RowBytes(int32_t rowWidth, uint32_t bits) {
    return ((rowWidth * int32_t(bits & 0x00FFFFFFu)) + 31) / 32 * 4;
}

int32_t Q5GL::SetImage(q5_PICTURE* picture) {
    mReadBack = picture; // replaces any earlier request
    return 1;
}

int32_t Q5GL::GetImage(q5_PICTURE* picture) {
    if (picture == nullptr || picture->width != width || picture->height != height)
        return 0;
    const uint16_t pictureBits = picture->BitCount();
    const uint32_t bits = pictureBits == 32 || pictureBits == 64 || pictureBits == 128 ? 32 : 24;
    const int32_t stride = RowBytes(width, bits);
    auto* buffer = static_cast<uint8_t*>(std::malloc(std::size_t(stride) * std::size_t(height)));
    if (buffer == nullptr)
        return 1;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const bool bgrReadable = mGLVersion >= 1.2 && mGLUVersion >= 1.3;
    GLenum format =
        bits == 32 ? (bgrReadable ? GL_BGRA : GL_RGBA) : (bgrReadable ? GL_BGR : GL_RGB);
    if (mVisualSamples == 0 || !ReadResolved(width, height, format, bits, buffer))
        glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, buffer);
    if (!bgrReadable)
        InvertPixelsWithPadding(&format, buffer, int32_t(bits / 8), width, height,
                                GL_UNSIGNED_BYTE);
    if (glGetError() != GL_NO_ERROR) {
        std::free(buffer);
        return 0;
    }
    // GL's bottom row lands in the picture's row height - 1: upright.
    for (int32_t i = 0; i < height; ++i)
        std::memcpy(picture->Row(height - 1 - i), buffer + std::size_t(i) * std::size_t(stride),
                    std::size_t(stride));
    std::free(buffer);
    return 1;
}

int32_t Q5GL::RenderText(tagRECT& rect, const wchar_t* text, uint32_t colour) {
    // Red is the lowest byte. The colour must precede glRasterPos3f, which latches the current
    // colour for the bitmaps that follow.
    glColor3f(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
              float((colour >> 16) & 0xFF) / 255.0f);
    // Only the top left corner counts: left 20 and top 30 give 21.5 and 40.5.
    POINT3D p{float(rect.left + 1 + 0.5), float(rect.top + 10 + 0.5), 0.1f};
    if (viewport != nullptr && viewport->camera != nullptr)
        viewport->camera->ScreenToRaster(&p);
    glRasterPos3f(p.x, p.y, p.z);
    glListBase(kGlyphListBase);
    const std::size_t n = text != nullptr ? std::wcslen(text) : 0;
    if (n > 0)
        glCallLists(GLsizei(n), GL_UNSIGNED_INT, text);
    return 1;
}
