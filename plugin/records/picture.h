// Host pictures (TPicture, seen by the driver also as q5_PICTURE): a bitmap
// information block and pixel rows bottom row first, rows padded to 4 bytes,
// blue-green-red(-alpha). Fields at their interface offsets; the unnamed gaps
// belong to the host.
#pragma once

#include <cstdint>

#include "common/host_call.h"
#include "plugin/layout.h"
#include "common/q5_export.h"
#include "text/q5string.h"

struct TEXTURE_DATA;

#pragma pack(push, 1)

// Laid out like the device-independent bitmap information header.
struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};

struct PictureRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct Q5_EXPORT TPicture {
    enum Slot {
        kAddRef = 1,
        kRelease = 2,
        kRow = 23,
        kTo24Bit = 25,
        kFaces = 33,
        kCubeProjection = 34,
        kResizedCopy = 45,
    };
    enum Flag : uint32_t {
        kHasAlpha = 1u << 31,
        kAlphaIsTransparency = 1u << 27,
        kAlwaysDirect = 1u << 25,
        kPremultiplied = 1u << 24,
    };
    enum CopyMode { kTrueColour = 1, kGrey = 5 };
    static constexpr uint32_t kAllCubeFaces = 0x3F;

    const void* const* vtable;
    uint8_t hostReserved0[20];
    TEXTURE_DATA* textureData;
    uint8_t hostReserved1[4];
    BitmapInfoHeader* header;
    uint8_t* bits;
    TPicture* next;
    uint8_t hostReserved2[4];
    q5_STRING name;
    uint8_t hostReserved3[36];
    int32_t width;
    int32_t height;
    uint8_t hostReserved4[12];
    int32_t texWidth;
    int32_t texHeight;
    uint8_t hostReserved5[28];
    PictureRect changed;
    uint8_t hostReserved6[8];
    int32_t driverUseCount;
    uint8_t hostReserved7[216];
    uint32_t flags;

    int32_t AddRef() { return q5::CallSlot<int32_t>(this, kAddRef); }
    int32_t Release() { return q5::CallSlot<int32_t>(this, kRelease); }
    // Row `row` counted from the top of the picture: row 0 is the last row in
    // memory, row height - 1 is the first (`bits`). The driver asks for row
    // height - 1 - i for the i-th row from the bottom, which is therefore the
    // i-th row in memory, and GL's row order.
    uint8_t* Row(int32_t row) { return q5::CallSlot<uint8_t*>(this, kRow, row); }
    TPicture* To24Bit() { return q5::CallSlot<TPicture*>(this, kTo24Bit); }
    // Bit mask of the cube faces present in the chain that starts here (bit 0
    // "posx", 1 "negx", 2 "posy", 3 "negy", 4 "posz", 5 "negz"); the count
    // receives the number of face pictures.
    uint32_t Faces(int32_t* count) { return q5::CallSlot<uint32_t>(this, kFaces, count); }
    // A new chain of six faces projected from this equirectangular picture.
    TPicture* CubeProjection(int32_t edge) {
        return q5::CallSlot<TPicture*>(this, kCubeProjection, edge);
    }
    TPicture* ResizedCopy(int32_t width, int32_t height, int32_t mode) {
        return q5::CallSlot<TPicture*>(this, kResizedCopy, width, height, mode, 0);
    }
    uint16_t BitCount() const { return header ? header->bitCount : 0; }

    // Portability stub of the host class: no native bitmap on this platform.
    void* GetBitmap(bool create);
};

#pragma pack(pop)

using q5_PICTURE = TPicture;

static_assert(sizeof(BitmapInfoHeader) == 40, "bitmap information block");

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(BitmapInfoHeader, width, 4, 0);
Q5_CHECK_OFFSET(BitmapInfoHeader, height, 8, 0);
Q5_CHECK_OFFSET(BitmapInfoHeader, bitCount, 14, 0);
Q5_CHECK_OFFSET(TPicture, textureData, 24, 1);
Q5_CHECK_OFFSET(TPicture, header, 32, 2);
Q5_CHECK_OFFSET(TPicture, bits, 36, 3);
Q5_CHECK_OFFSET(TPicture, next, 40, 4);
Q5_CHECK_OFFSET(TPicture, name, 48, 5);
Q5_CHECK_OFFSET(TPicture, width, 88, 6);
Q5_CHECK_OFFSET(TPicture, height, 92, 6);
Q5_CHECK_OFFSET(TPicture, texWidth, 108, 6);
Q5_CHECK_OFFSET(TPicture, texHeight, 112, 6);
Q5_CHECK_OFFSET(TPicture, changed, 144, 6);
Q5_CHECK_OFFSET(TPicture, driverUseCount, 168, 6);
Q5_CHECK_OFFSET(TPicture, flags, 388, 6);
Q5_LAYOUT_CHECKS_END
