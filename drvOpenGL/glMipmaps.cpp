// Mipmapped uploads through GLU. GLU builds each smaller level in a buffer of
// its own with rows packed tight, then uploads it under the caller's unpack
// alignment: with the default of 4, a level whose rows are not a multiple of
// 4 bytes long (a 2 x 2 RGB level) is read with the wrong row length, past
// the end of GLU's buffer, and its texels come out shifted. So the build
// runs with an alignment of 1, from a copy with tight rows where the
// caller's rows carry padding.
#include <cstdlib>
#include <cstring>

#include <GL/glu.h>

#include "drvOpenGL/glTxt.h"

int32_t PixelBytes(GLenum format) {
    switch (format) {
    case GL_BGR:
    case GL_RGB:
        return 3;
    case GL_BGRA:
    case GL_RGBA:
        return 4;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

GLint BuildMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format,
                   GLenum type, const void* pixels) {
    // Other component types are not uploaded by the driver; they go to GLU
    // as they are.
    if (type != GL_UNSIGNED_BYTE || pixels == nullptr || width <= 0 || height <= 0)
        return gluBuild2DMipmaps(target, components, width, height, format, type, pixels);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    if (alignment < 1)
        alignment = 1;
    const std::size_t row = std::size_t(width) * std::size_t(PixelBytes(format));
    const std::size_t stride =
        (row + std::size_t(alignment) - 1) / std::size_t(alignment) * std::size_t(alignment);
    void* tight = nullptr;
    const void* data = pixels;
    if (stride != row) {
        tight = std::malloc(row * std::size_t(height));
        if (tight == nullptr)
            return GLU_OUT_OF_MEMORY;
        for (GLsizei y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(tight) + row * std::size_t(y),
                        static_cast<const uint8_t*>(pixels) + stride * std::size_t(y), row);
        data = tight;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint result = gluBuild2DMipmaps(target, components, width, height, format, type, data);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    std::free(tight);
    return result;
}
