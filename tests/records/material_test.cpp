// The reference host's materials: maps with pictures and placement, and the
// colour mix the driver calls at position 39.
#include <cmath>
#include <gtest/gtest.h>

#include "host/material.h"

namespace {

using host::Material;
using host::Picture;
using host::Ref;

// For a kind in range the answer depends on that map alone. With the multiply flag, a is scaled by
// the amount: 0.5 x (0.8, 0.4, 0.2) = (0.4, 0.2, 0.1). Without it, all three channels become the
// amount. Either way an amount above 1 counts as 1. A kind outside the table hands a back
// unchanged.
TEST(Material, ColourMixAnswersEveryMapFromItsFlagAndAmount) {
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t flags;
        float amount;
        POINT3D expected; // for colour a = (0.8, 0.4, 0.2)
    };
    const Case cases[] = {
        {"diffuse, multiply, full", kMapDiffuse, MAP3D::kMultiplyColour, 1.0f, {0.8f, 0.4f, 0.2f}},
        {"diffuse, multiply, half", kMapDiffuse, MAP3D::kMultiplyColour, 0.5f, {0.4f, 0.2f, 0.1f}},
        {"ambient, multiply, above 1",
         kMapAmbient,
         MAP3D::kMultiplyColour,
         1.5f,
         {0.8f, 0.4f, 0.2f}},
        {"emission, blend, quarter", kMapEmission, 0, 0.25f, {0.25f, 0.25f, 0.25f}},
        {"ambient, blend, above 1", kMapAmbient, 0, 2.0f, {1, 1, 1}},
        {"unused kind 25, blend", 25, 0, 0.75f, {0.75f, 0.75f, 0.75f}},
        {"kind out of range", 26, 0, 0.0f, {0.8f, 0.4f, 0.2f}},
        {"negative kind", -1, 0, 0.0f, {0.8f, 0.4f, 0.2f}},
    };
    for (const Case& c : cases) {
        Ref<Material> m = Material::Create();
        // Out-of-range kinds must not reach Map(), so for them only the call below sees the bad
        // index.
        if (c.kind >= 0 && c.kind < kMapCount) {
            m->Map(c.kind).flags = c.flags;
            m->Map(c.kind).amount = c.amount;
        }
        POINT3D a{0.8f, 0.4f, 0.2f};
        POINT3D b{9, 9, 9}; // scratch colour of the driver: not read
        // No case expects a negative channel, so a call that writes nothing fails.
        POINT3D result{-1, -1, -1};
        m->Record()->ColourMix(c.kind, &a, &b, &result);
        EXPECT_FLOAT_EQ(result.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(result.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(result.z, c.expected.z) << c.what;
    }
}

TEST(Material, MapsHoldTheirPicturesAndMarkThemInUse) {
    // Counts are compared with this starting value, so pictures held elsewhere do not disturb the
    // test.
    const int live = Picture::LiveCount();
    {
        Ref<Material> m = Material::Create();
        EXPECT_EQ(m->Record()->mapsInUse, 0u);
        Ref<Picture> wood = Picture::Create(8, 8, 24);
        Ref<Picture> bumps = Picture::Create(8, 8, 8);
        m->SetMap(kMapDiffuse, wood.get(), 0.5f, MAP3D::kClampU);
        m->SetMap(kMapBump, bumps.get());
        // One bit per map kind: diffuse is bit 0 and bump is bit 1, so both together give 0x3.
        EXPECT_EQ(m->Record()->mapsInUse, 0x3u);
        EXPECT_EQ(m->Record()->maps[0].picture, wood->Record());
        EXPECT_EQ(m->Record()->maps[0].amount, 0.5f);
        EXPECT_EQ(m->Record()->maps[0].flags, uint32_t(MAP3D::kClampU));
        // One reference is the local handle's, the other the material's.
        EXPECT_EQ(wood->RefCount(), 2);

        // Setting a null picture clears the map's bit and gives the reference back, which leaves
        // the local handle as the only owner of bumps.
        m->SetMap(kMapBump, nullptr);
        EXPECT_EQ(m->Record()->mapsInUse, 0x1u);
        EXPECT_EQ(m->Record()->maps[1].picture, nullptr);
        EXPECT_EQ(bumps->RefCount(), 1);
        wood.Reset();
        bumps.Reset();
        EXPECT_EQ(Picture::LiveCount(), live + 1) << "the material keeps its diffuse picture";
    }
    EXPECT_EQ(Picture::LiveCount(), live);
}

// (u, v, 1) x the map's matrix, as the driver's texture matrix applies it.
void Place(const MAP3D& map, float u, float v, float* s, float* t) {
    *s = u * map.matrix[0][0] + v * map.matrix[1][0] + map.matrix[2][0];
    *t = u * map.matrix[0][1] + v * map.matrix[1][1] + map.matrix[2][1];
}

TEST(Material, PlacementSetsItsFieldsAndTheMatchingTextureMatrix) {
    Ref<Material> m = Material::Create();
    float s, t;
    Place(m->Map(kMapDiffuse), 0.3f, 0.7f, &s, &t);
    EXPECT_FLOAT_EQ(s, 0.3f) << "a new map's matrix is the identity";
    EXPECT_FLOAT_EQ(t, 0.7f);

    const float quarterTurn = float(M_PI / 2);
    // The unequal scales show the order of the steps. Turning before scaling would send u = 1 to
    // (0, 1), then (0, 3), and end at (0.5, 3.25) instead of (0.5, 2.25).
    m->SetPlacement(kMapSpecular, {2.0f, 3.0f, 0.5f, 0.25f, quarterTurn});
    const MAP3D& map = m->Map(kMapSpecular);
    EXPECT_EQ(map.uscale, 2.0f);
    EXPECT_EQ(map.vscale, 3.0f);
    EXPECT_EQ(map.uoffset, 0.5f);
    EXPECT_EQ(map.voffset, 0.25f);
    EXPECT_EQ(map.angle, quarterTurn);
    // u = 1: scaled to (2, 0), turned to (0, 2), offset to (0.5, 2.25).
    Place(map, 1.0f, 0.0f, &s, &t);
    // The cosine of a float quarter turn is not exactly zero, so the matrix results need a
    // tolerance, while the stored fields above are compared exactly.
    EXPECT_NEAR(s, 0.5f, 1e-6);
    EXPECT_NEAR(t, 2.25f, 1e-6);
    // v = 1: scaled to (0, 3), turned to (-3, 0), offset to (-2.5, 0.25).
    Place(map, 0.0f, 1.0f, &s, &t);
    EXPECT_NEAR(s, -2.5f, 1e-6);
    EXPECT_NEAR(t, 0.25f, 1e-6);
}

} // namespace
