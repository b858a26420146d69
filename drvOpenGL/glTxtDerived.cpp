// Maps that are not the picture's colours: opacity maps as alpha textures,
// bump pictures as height fields that each material turns into its own
// normal map, or, flagged ready, normal maps whose channels only move.
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glTxt.h"
#include "plugin/host_list.h"

namespace {

// Derives two kinds of map from a grey resized copy of a picture. An opacity map goes out through
// the record's pending upload fields. A bump picture is only stored, as the record's height field,
// and the cached bump amounts of the materials that use it are overwritten. CreateNormalMap later
// flips such a height field into GL row order and passes it, with a slope scale, to
// convertHeightFieldToNormalMap.
constexpr float kInv255 = 0.003921569f;

// 128 + 127 c, rounded to nearest (halves to even), kept modulo 256.
uint8_t NormalByte(float c) { return uint8_t(128 + int(std::nearbyint(127.0f * c))); }

// The inverse of the programs' 2 t - 1, so that 255 - b is exactly -c.
uint8_t ReadyByte(float c) {
    const float b = std::nearbyint((c + 1.0f) * 127.5f);
    return uint8_t(b < 0.0f ? 0.0f : b > 255.0f ? 255.0f : b);
}

float ReadyComponent(uint8_t b) { return float(b) * (2.0f / 255.0f) - 1.0f; }

// Rows padded to 4 bytes, as GL unpacks them by default.
std::size_t PaddedRow(int width, int pixelBytes) {
    return (std::size_t(width) * std::size_t(pixelBytes) + 3) / 4 * 4;
}

// One authored texel (x, y, z) with x and y scaled by `amount`, made unit
// again (a zero vector becomes flat), into the derived layout.
void ScaledTexel(uint8_t* out, float x, float y, float z, float amount) {
    x *= amount;
    y *= amount;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    } else {
        z = 1.0f;
    }
    out[0] = ReadyByte(z);
    out[1] = ReadyByte(-x);
    out[2] = ReadyByte(y);
}

} // namespace

float NormalMapAmount(float amount) { return std::isfinite(amount) ? amount : 0.0f; }

void* convertHeightFieldToNormalMap(const float* heights, int width, int height, int wrapWidth,
                                    int wrapHeight, float scale) {
    if (width <= 0 || height <= 0 || wrapWidth <= 0 || wrapHeight <= 0)
        return nullptr;
    auto* out = static_cast<uint8_t*>(std::malloc(std::size_t(width) * std::size_t(height) * 4));
    if (out == nullptr)
        return nullptr;
    uint8_t* texel = out;
    const uint8_t* previous = nullptr;
    float previousDx = 0.0f, previousDy = 0.0f;
    for (int y = 0; y < height; ++y) {
        const float* row = heights + std::size_t(wrapWidth) * std::size_t(y);
        const float* up = heights + std::size_t(wrapWidth) * std::size_t((y + 1) % wrapHeight);
        for (int x = 0; x < width; ++x, texel += 4) {
            const float c = row[x] * kInv255;
            const float r = row[(x + 1) % wrapWidth] * kInv255;
            const float u = up[x] * kInv255;
            const float dx = c - r;
            const float dy = c - u;
            // Runs of equal slopes (flat areas, even ramps) are computed once.
            if (previous != nullptr && dx == previousDx && dy == previousDy) {
                // The four bytes equal the previous texel's, so previous can move on while
                // previousDx and previousDy stay valid. Runs carry on across row ends.
                std::memcpy(texel, previous, 4);
                previous = texel;
                continue;
            }
            const float sx = dx * scale;
            const float sy = dy * scale;
            const float sum = sx * sx + sy * sy + 1.0f;
            const float length = float(std::sqrt(double(sum)));
            const float inv = 1.0f / length;
            // The normal is (-sx, sy, 1) over its length, stored as blue, green, red. Flat ground
            // gives 255, 128, 128. A step down from 255 to 0 on the right at scale 1 has sx = 1
            // and inv = 0.707, which gives 218, 38, 128.
            texel[0] = NormalByte(inv);       // nz
            texel[1] = NormalByte(-sx * inv); // ny'
            texel[2] = NormalByte(sy * inv);  // nx'
            texel[3] = 255;
            previous = texel;
            previousDx = dx;
            previousDy = dy;
        }
    }
    return out;
}

namespace {

// The bytes only move: blue stays z, green takes -x (255 - b is exactly -c),
// red takes y (flipped by `greenFlip` 0xFF).
template <int kPixelBytes>
void MoveTexelsPlain(const uint8_t* in, uint8_t* out, std::size_t count, uint8_t greenFlip) {
    for (std::size_t i = 0; i < count; ++i, in += kPixelBytes, out += 3) {
        out[0] = in[0];
        out[1] = uint8_t(~in[2]);
        out[2] = uint8_t(in[1] ^ greenFlip);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same with one byte shuffle per 16 bytes read: 5 three-byte or 4
// four-byte pixels a step. Each store writes 16 bytes, the last of which the
// next step (or the plain tail) writes again; no step reads or writes past
// either end. A colour map uploads the picture's own bytes; with the plain loop this
// copy alone took a fifth of the ready map's upload.
template <int kPixelBytes>
__attribute__((target("ssse3"))) void MoveTexelsShuffled(const uint8_t* in, uint8_t* out,
                                                         std::size_t count, uint8_t greenFlip) {
    constexpr std::size_t kPerStep = kPixelBytes == 3 ? 5 : 4;
    alignas(16) int8_t order[16];
    alignas(16) uint8_t flip[16] = {};
    for (std::size_t j = 0; j < 16; ++j)
        order[j] = -128; // zero: bytes the next step overwrites
    for (std::size_t j = 0; j < kPerStep; ++j) {
        order[3 * j] = int8_t(kPixelBytes * j);
        order[3 * j + 1] = int8_t(kPixelBytes * j + 2);
        order[3 * j + 2] = int8_t(kPixelBytes * j + 1);
        flip[3 * j + 1] = 0xFF;
        flip[3 * j + 2] = greenFlip;
    }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m128i invert = _mm_load_si128(reinterpret_cast<const __m128i*>(flip));
    std::size_t done = 0;
    while (done * kPixelBytes + 16 <= count * kPixelBytes && done * 3 + 16 <= count * 3) {
        const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_xor_si128(_mm_shuffle_epi8(texels, shuffle), invert));
        in += kPerStep * kPixelBytes;
        out += kPerStep * 3;
        done += kPerStep;
    }
    MoveTexelsPlain<kPixelBytes>(in, out, count - done, greenFlip);
}
#endif

template <int kPixelBytes>
void MoveTexels(const uint8_t* in, uint8_t* out, std::size_t count, uint8_t greenFlip) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        MoveTexelsShuffled<kPixelBytes>(in, out, count, greenFlip);
        return;
    }
#endif
    MoveTexelsPlain<kPixelBytes>(in, out, count, greenFlip);
}

void ScaleTexels(const uint8_t* in, uint8_t* out, int count, int pixelBytes, uint8_t greenFlip,
                 float amount) {
    for (int i = 0; i < count; ++i, in += pixelBytes, out += 3)
        ScaledTexel(out, ReadyComponent(in[2]), ReadyComponent(uint8_t(in[1] ^ greenFlip)),
                    ReadyComponent(in[0]), amount);
}

} // namespace

void* RemapReadyNormalMap(const uint8_t* bits, int width, int height, int pixelBytes,
                          std::size_t stride, float amount, bool greenDown) {
    if (bits == nullptr || width <= 0 || height <= 0 || (pixelBytes != 3 && pixelBytes != 4))
        return nullptr;
    const std::size_t row = PaddedRow(width, 3);
    const std::size_t tight = std::size_t(width) * 3;
    auto* out = static_cast<uint8_t*>(row == tight ? std::malloc(row * std::size_t(height))
                                                   : std::calloc(row, std::size_t(height)));
    if (out == nullptr)
        return nullptr;
    const uint8_t greenFlip = greenDown ? 0xFF : 0x00;
    if (amount != 1.0f) {
        for (int y = 0; y < height; ++y)
            ScaleTexels(bits + stride * std::size_t(y), out + row * std::size_t(y), width,
                        pixelBytes, greenFlip, amount);
    } else if (pixelBytes == 3 && stride == tight && row == tight) {
        // Rows without padding on either side: one run.
        MoveTexels<3>(bits, out, std::size_t(width) * std::size_t(height), greenFlip);
    } else {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = bits + stride * std::size_t(y);
            uint8_t* texels = out + row * std::size_t(y);
            if (pixelBytes == 3)
                MoveTexels<3>(in, texels, std::size_t(width), greenFlip);
            else
                MoveTexels<4>(in, texels, std::size_t(width), greenFlip);
        }
    }
    return out;
}

bool Q5GL::LoadOpacityMap(TEXTURE_DATA& record, TPicture* picture, int32_t width, int32_t height) {
    record.width = width;
    record.height = height;
    TPicture* copy = picture->ResizedCopy(width, height, TPicture::kGrey);
    // The pixels belong to this copy, so it must outlive the upload. If the copy fails, source and
    // pixels are both null and the result is still true.
    record.source = copy;
    record.pixels = copy != nullptr ? copy->bits : nullptr;
    record.components = GL_ALPHA8;
    record.format = GL_ALPHA;
    return true;
}

bool Q5GL::LoadNormalMap(TEXTURE_DATA& record, TPicture* picture, int32_t width, int32_t height) {
    // The record owns one height field at a time, so a reload drops the old one before storing its
    // replacement.
    if (record.heightField != nullptr)
        record.heightField->Release();
    record.heightField = picture->ResizedCopy(width, height, TPicture::kGrey);
    record.width = width;
    record.height = height;
    record.pixels = nullptr; // slot 1 has no texture of its own

    // Every material drawn with this bump picture rebuilds its normal map.
    q5_LIST* materials = scene != nullptr ? scene->materials : nullptr;
    if (materials == nullptr)
        return true;
    for (uint32_t i = 0; i < materials->Count(); ++i) {
        auto* material = static_cast<MATERIAL3D*>(materials->Item(i));
        MATERIAL_DATA* cache = material != nullptr ? material->driverCache : nullptr;
        // Matched by the address of the original bump picture, not of the resized height field.
        if (cache != nullptr && cache->bumpPicture == picture)
            cache->normalBumpAmount = -1.0f;
    }
    return true;
}

void* Q5GL::CreateNormalMap(q5_PICTURE* heightField, float amount) {
    double k = double(mBumpFactor) / 100.0;
    if (k < 0.0)
        k = 0.0;
    if (k > 1.0)
        k = 1.0;
    // The bump factor is a percentage held to 0..1 and acts exponentially. At 50, k = 0.5 and
    // steep = 4.48, so scale is about 8.7 times amount; at 0 the scale is 0 and the map comes out
    // flat.
    const float steep = float(std::exp(3.0 * k));
    const float scale = (steep - 1.0f) * 2.5f * amount;

    const int32_t width = heightField->width;
    const int32_t height = heightField->height;
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* heights =
        static_cast<float*>(std::malloc(std::size_t(width) * std::size_t(height) * sizeof(float)));
    if (heights == nullptr)
        return nullptr;
    // Row height - 1 - i counted from the top is memory row i: GL's order.
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* row = heightField->Row(height - 1 - i);
        float* out = heights + std::size_t(i) * std::size_t(width);
        for (int32_t x = 0; x < width; ++x)
            out[x] = row != nullptr ? float(row[x]) : 0.0f;
    }
    // The wrap sizes equal the map sizes, so slopes at the right and last rows meet the opposite
    // edge and the map tiles. The caller frees the texels.
    void* texels = convertHeightFieldToNormalMap(heights, width, height, width, height, scale);
    std::free(heights);
    return texels;
}

// The texture takes the height field's size (the legal size of the load),
// or the picture's own for a picture loaded directly, which has none.
void Q5GL::UploadReadyNormalMap(TPicture* picture, const TEXTURE_DATA& record, const MAP3D& map,
                                float amount) {
    const TPicture* field = record.heightField;
    const int32_t width = field != nullptr ? field->width : picture->width;
    const int32_t height = field != nullptr ? field->height : picture->height;
    const uint16_t bits = picture->BitCount();
    TPicture* copy = nullptr;
    const TPicture* source = picture;
    if (width != picture->width || height != picture->height || (bits != 24 && bits != 32)) {
        copy = picture->ResizedCopy(width, height, TPicture::kTrueColour);
        source = copy;
    }
    void* texels = nullptr;
    if (source != nullptr && (source->BitCount() == 24 || source->BitCount() == 32)) {
        const int pixelBytes = source->BitCount() / 8;
        texels = RemapReadyNormalMap(source->bits, width, height, pixelBytes,
                                     PaddedRow(width, pixelBytes), amount,
                                     (map.flags & MAP3D::kNormalGreenDown) != 0);
    }
    if (copy != nullptr)
        copy->Release();
    picture->texWidth = width;
    picture->texHeight = height;
    if (texels != nullptr) {
        glTexImage2DMY(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, texels);
    } else {
        // No colours to read: flat, so the bump passes light it unbumped.
        glTexImage2DMY(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, kFlatNormalTexel);
    }
    std::free(texels);
}
