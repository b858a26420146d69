// The driver's texture record, hung on a host picture (TPicture::textureData),
// and the normal-map builder of bump pictures.
#pragma once

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>

struct TPicture;
using q5_PICTURE = TPicture;

// Texture slots of MAP(kind).
enum TextureSlot : int32_t {
    kSlotColour = 0,      // 2-D colour texture
    kSlotHeightField = 1, // no texture: the bump picture's height field
    kSlotOpacity = 2,     // 2-D GL_ALPHA8 texture
    kSlotCube = 3,        // cube map
    kSlotNone = -1,
};

struct TEXTURE_DATA {
    struct Slot {
        GLuint name;  // 0 = none
        int32_t refs; // loads not yet unloaded
    };

    Slot texture[26];
    int32_t totalRefs;
    q5_PICTURE* heightField; // slot 1: owned 8-bit copy of the bump picture
    GLenum format;           // of the pending upload
    int32_t components;      // internal format: 3, 4 or GL_ALPHA8
    int32_t width;
    int32_t height;
    void* pixels;     // pending upload, null between loads
    TPicture* source; // the picture `pixels` belongs to, when not a separate buffer
};

// The flat normal (0, 0, 1) as one BGRA texel.
constexpr uint8_t kFlatNormalTexel[4] = {255, 128, 128, 255};

// The bump amount a material's normal map is made with: its map's amount, or
// 0 (flat) for one that is not finite, as a NaN shininess or line width
// falls back to a neutral value. Scaled into texel bytes a NaN or an
// infinity would be undefined, and a NaN never equals the amount a map was
// made with, which would make the map again on every bind.
float NormalMapAmount(float amount);

// Turns a height field (0..255 per texel, rows wrapWidth floats apart) into
// width x height BGRA normal-map texels. Neighbours wrap: the right one of the
// last column is column 0, the upper one of the last row is row 0. Null when
// the buffer cannot be had or a size is not positive; the caller frees the
// result with free().
void* convertHeightFieldToNormalMap(const float* heights, int width, int height, int wrapWidth,
                                    int wrapHeight, float scale);

// A ready tangent-space normal map (memory order blue, green, red: z, y, x;
// x along u, y along v or, with `greenDown`, along -v; 0..255 for -1..1) in
// the layout of convertHeightFieldToNormalMap's texels, as BGR rows padded to
// 4 bytes: red y, green -x, blue z. `amount` scales x and y before the
// vector is made unit again; at 1 the bytes are only moved. Rows of `bits`
// are `stride` bytes apart, pixels `pixelBytes` (3 or 4). Null when the
// buffer cannot be had; the caller frees the result with free().
void* RemapReadyNormalMap(const uint8_t* bits, int width, int height, int pixelBytes,
                          std::size_t stride, float amount, bool greenDown);

// Bytes of one pixel of unsigned-byte components in `format` (glMipmaps.cpp).
int32_t PixelBytes(GLenum format);

// gluBuild2DMipmaps with every level read as GLU wrote it (glMipmaps.cpp);
// `pixels` has rows padded to the current unpack alignment, as for
// glTexImage2D. The unpack alignment is the caller's again afterwards.
GLint BuildMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height, GLenum format,
                   GLenum type, const void* pixels);
