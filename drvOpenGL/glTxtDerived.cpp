// Maps that are not the picture's colours: opacity maps as alpha textures,
// bump pictures as height fields that each material turns into its own
// normal map.
#include <cmath>
#include <cstdlib>
#include <cstring>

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

} // namespace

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
