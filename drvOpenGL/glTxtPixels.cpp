// Red-blue exchange of pixel blocks, for GL or GLU libraries that take only
// RGB(A) orders.
#include <cstdlib>
#include <cstring>

#include "drvOpenGL/Q5GL.h"

namespace {

bool ExchangeApplies(GLenum format, int32_t components, GLenum type) {
    if (type != GL_UNSIGNED_BYTE)
        return false;
    // RGBA is exchanged too: frame read-back on an old GL reads RGBA and
    // needs BGRA, as it reads RGB and needs BGR.
    return (components == 3 && (format == GL_BGR || format == GL_RGB)) ||
           (components == 4 && (format == GL_BGRA || format == GL_RGBA));
}

GLenum ExchangedFormat(GLenum format) {
    switch (format) {
    case GL_BGR:
        return GL_RGB;
    case GL_BGRA:
        return GL_RGBA;
    case GL_RGB:
        return GL_BGR;
    case GL_RGBA:
        return GL_BGRA;
    default:
        return format;
    }
}

} // namespace

// The caller frees the result with free(). Rows are taken as unpadded: the
// callers pass power-of-two widths of at least 8 or four-byte pixels.
void* Q5GL::InvertPixels(GLenum* format, const void* pixels, int32_t components, int32_t width,
                         int32_t height, GLenum type) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * std::size_t(components);
    auto* out = static_cast<uint8_t*>(std::malloc(bytes));
    if (out == nullptr)
        return nullptr;
    const auto* in = static_cast<const uint8_t*>(pixels);
    if (!ExchangeApplies(*format, components, type)) {
        std::memcpy(out, in, bytes);
        return out;
    }
    for (std::size_t p = 0; p < bytes; p += std::size_t(components)) {
        out[p] = in[p + 2];
        out[p + 1] = in[p + 1];
        out[p + 2] = in[p];
        if (components == 4)
            out[p + 3] = in[p + 3];
    }
    *format = ExchangedFormat(*format);
    return out;
}

// In place, rows padded to 4 bytes. The row length follows the view width:
// frame read-back only passes pictures of exactly that width.
void Q5GL::InvertPixelsWithPadding(GLenum* format, void* pixels, int32_t components, int32_t,
                                   int32_t height, GLenum type) {
    if (!ExchangeApplies(*format, components, type))
        return;
    const int32_t rowBytes = ((width * components * 8 + 31) / 32) * 4;
    auto* row = static_cast<uint8_t*>(pixels);
    for (int32_t y = 0; y < height; ++y, row += rowBytes)
        for (int32_t p = 0; p < rowBytes - 2; p += components) {
            const uint8_t red = row[p + 2];
            row[p + 2] = row[p];
            row[p] = red;
        }
    *format = ExchangedFormat(*format);
}
