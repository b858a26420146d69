// Host materials (MATERIAL3D) and their 26 maps (MAP3D).
#pragma once

#include <cstdint>

#include "geometry/point3d.h"
#include "common/host_call.h"
#include "plugin/layout.h"
#include "plugin/records/picture.h"

// Mirrors the host's material record in memory, so the driver can read it in place. Each material
// embeds its maps by value in an array indexed by MapKind, and each map carries its own placement,
// amount, channel and picture pointer. The hostReserved gaps keep the named fields at their
// offsets and must keep their sizes. ColourMix goes the other way, calling into the host through
// the record's method table.
struct MATERIAL_DATA;

#pragma pack(push, 1)

struct MAP3D {
    enum Flag : uint32_t {
        kClampU = 0x01,
        kClampV = 0x02,
        kSharedPlacement = 0x04,
        kMultiplyColour = 0x08,
        kDiffuseModulatesSpecular = 0x10,
        kInvert = 0x20,
        // Opt-in, bump map (kind 1) only: the picture is a ready tangent-space
        // normal map (x along increasing u, y along increasing v, z out of the
        // surface, channels 0..255 for -1..1), not a height field.
        kReadyNormalMap = 0x40,
        // With kReadyNormalMap: the map's green channel points along
        // decreasing v (the "y down" convention of some tools).
        kNormalGreenDown = 0x80,
    };

    uint32_t flags;
    uint8_t hostReserved0[8];
    float uscale;
    float vscale;
    float uoffset;
    float voffset;
    float angle;
    float amount;
    uint16_t channel;
    uint8_t hostReserved1[2];
    // Row-major 3x3: the 2x2 part, then the translation in row 2.
    float matrix[3][3];
    uint8_t hostReserved2[8];
    TPicture* picture;
};

// Map kinds the driver draws.
enum MapKind : int32_t {
    kMapDiffuse = 0,
    kMapBump = 1,
    kMapOpacity = 2,
    kMapReflection = 3,
    kMapSpecular = 5,
    kMapAmbient = 6,
    kMapEmission = 7,
    kMapOcclusion = 10,
    // Sizes the `maps` array rather than counting the kinds named above, so changing it would move
    // every field from `ambient` on.
    kMapCount = 26,
};

struct MATERIAL3D {
    enum Slot { kColourMix = 39 };
    enum MaterialFlag : uint32_t { kTwoSided = 0x800 };
    enum RenderFlag : uint32_t { kWireframe = 0x2 };

    const void* const* vtable;
    uint8_t hostReserved0[48];
    MATERIAL_DATA* driverCache;
    uint8_t hostReserved1[4];
    uint32_t materialFlags;
    uint8_t hostReserved2[16];
    uint32_t renderFlags;
    uint8_t hostReserved3[4];
    MAP3D maps[kMapCount];
    POINT3D ambient;
    POINT3D diffuse;
    POINT3D specular;
    POINT3D emissive;
    POINT3D fixedEmission;
    uint8_t hostReserved4[12];
    POINT3D fixedSpecular;
    float shininess;
    uint8_t hostReserved5[56];
    float specularLevel;
    uint8_t hostReserved6[16];
    float opacity;
    uint8_t hostReserved7[52];
    uint32_t mapsInUse;

    // The colour the host derives for map `kind` from colours a and b.
    void ColourMix(int32_t kind, POINT3D* a, POINT3D* b, POINT3D* result) {
        // The result comes back through `result`, as the call itself returns nothing. The slot
        // number must match the host's method table, which the compiler cannot check.
        q5::CallSlot<void>(this, kColourMix, kind, a, b, result);
    }
};

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(MAP3D, flags, 0, 0);
Q5_CHECK_OFFSET(MAP3D, uscale, 12, 0);
Q5_CHECK_OFFSET(MAP3D, vscale, 16, 0);
Q5_CHECK_OFFSET(MAP3D, uoffset, 20, 0);
Q5_CHECK_OFFSET(MAP3D, voffset, 24, 0);
Q5_CHECK_OFFSET(MAP3D, angle, 28, 0);
Q5_CHECK_OFFSET(MAP3D, amount, 32, 0);
Q5_CHECK_OFFSET(MAP3D, channel, 36, 0);
Q5_CHECK_OFFSET(MAP3D, matrix, 40, 0);
Q5_CHECK_OFFSET(MAP3D, picture, 84, 0);
// This size is also the stride of `maps`: 88 bytes with 4-byte pointers, 92 with 8-byte ones.
static_assert(sizeof(MAP3D) == Q5_OFF(88, 1), "MAP3D size");
Q5_CHECK_OFFSET(MATERIAL3D, driverCache, 52, 1);
Q5_CHECK_OFFSET(MATERIAL3D, materialFlags, 60, 2);
Q5_CHECK_OFFSET(MATERIAL3D, renderFlags, 80, 2);
Q5_CHECK_OFFSET(MATERIAL3D, maps, 88, 2);
// The maps start at 88 and take 26 * 88 = 2288 bytes, which gives 2376. The 28 pointers in front
// are the method table, driverCache and one picture per map.
Q5_CHECK_OFFSET(MATERIAL3D, ambient, 2376, 28);
Q5_CHECK_OFFSET(MATERIAL3D, diffuse, 2388, 28);
Q5_CHECK_OFFSET(MATERIAL3D, specular, 2400, 28);
Q5_CHECK_OFFSET(MATERIAL3D, emissive, 2412, 28);
Q5_CHECK_OFFSET(MATERIAL3D, fixedEmission, 2424, 28);
Q5_CHECK_OFFSET(MATERIAL3D, fixedSpecular, 2448, 28);
Q5_CHECK_OFFSET(MATERIAL3D, shininess, 2460, 28);
Q5_CHECK_OFFSET(MATERIAL3D, specularLevel, 2520, 28);
Q5_CHECK_OFFSET(MATERIAL3D, opacity, 2540, 28);
Q5_CHECK_OFFSET(MATERIAL3D, mapsInUse, 2596, 28);
Q5_LAYOUT_CHECKS_END
