// The physically based material mapping's formulas, with values worked out
// by hand from the sRGB encoding, 128^(1 - roughness) and (s + 8) / 8.
#include <gtest/gtest.h>

#include <cmath>

#include "host/import/material_mapping.h"

namespace {

// The tolerance leaves room for expected values rounded to five decimals; the label tells which
// colour of which material failed.
void ExpectColour(const POINT3D& actual, const POINT3D& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

TEST(MaterialMapping, LinearToDisplayIsTheSrgbEncoding) {
    const struct {
        float linear, display;
    } cases[] = {
        {0.0f, 0.0f},           {1.0f, 1.0f},     {0.002f, 0.02584f}, // the straight part: 12.92 c
        {0.0031308f, 0.04045f},                                       // where the two parts meet
        {0.2f, 0.48453f},       {0.5f, 0.73536f}, {-1.0f, 0.0f},      {2.0f, 1.0f}, // clamped first
    };
    for (const auto& c : cases)
        EXPECT_NEAR(host::LinearToDisplay(c.linear), c.display, 1e-4) << c.linear;
}

TEST(MaterialMapping, HighlightsNarrowAndBrightenAsRoughnessFalls) {
    EXPECT_FLOAT_EQ(host::ShininessFromRoughness(1.0f), 1.0f);
    EXPECT_NEAR(host::ShininessFromRoughness(0.5f), 11.3137f, 1e-3); // sqrt(128)
    EXPECT_FLOAT_EQ(host::ShininessFromRoughness(0.0f), 128.0f);
    // A roughness below 0 counts as 0; unclamped, the formula would give 128^4 here.
    EXPECT_FLOAT_EQ(host::ShininessFromRoughness(-3.0f), 128.0f);
    // (1 + 8) / 8 = 1.125 and (128 + 8) / 8 = 17.
    EXPECT_FLOAT_EQ(host::SpecularStrength(1.0f), 1.125f);
    EXPECT_FLOAT_EQ(host::SpecularStrength(128.0f), 17.0f);
    float lastShininess = 0.0f, lastStrength = 0.0f;
    // Roughness goes down from 1.0 to 0.0 in tenths, and both values must rise strictly at every
    // step.
    for (int i = 10; i >= 0; --i) {
        const float s = host::ShininessFromRoughness(float(i) / 10.0f);
        EXPECT_GT(s, lastShininess) << i;
        EXPECT_GT(host::SpecularStrength(s), lastStrength) << i;
        lastShininess = s;
        lastStrength = host::SpecularStrength(s);
    }
}

TEST(MaterialMapping, MetallicRoughness) {
    host::MetallicRoughness blue; // a half-rough blue dielectric
    blue.baseColour = {0.2f, 0.5f, 1.0f};
    blue.metallic = 0.0f;
    blue.roughness = 0.5f;
    blue.emissive = {0.5f, 0.0f, 0.0f};
    const host::DriverMaterial b = host::MapMetallicRoughness(blue);
    ExpectColour(b.diffuse, {0.48453f, 0.73536f, 1.0f}, "blue diffuse");
    // 0.04 (11.3137 + 8) / 8
    ExpectColour(b.specular, {0.09657f, 0.09657f, 0.09657f}, "blue specular");
    ExpectColour(b.emissive, {0.73536f, 0.0f, 0.0f}, "blue emission");
    EXPECT_NEAR(b.shininess, 11.3137f, 1e-3);
    // Reflection is F0 times the square of (1 - roughness): 0.04 * 0.5 * 0.5 = 0.01.
    EXPECT_NEAR(b.reflection, 0.04f * 0.25f, 1e-6);

    host::MetallicRoughness gold; // a smooth metal
    gold.baseColour = {1.0f, 0.5f, 0.05f};
    gold.metallic = 1.0f;
    gold.roughness = 0.0f;
    const host::DriverMaterial g = host::MapMetallicRoughness(gold);
    // A quarter of the display colour stays; F0 = base, times 17, held at 1.
    ExpectColour(g.diffuse, {0.25f, 0.25f * 0.73536f, 0.25f * 0.24860f}, "gold diffuse");
    // Base times 17 gives 17, 8.5 and 0.85, so the first two channels are cut to 1 and the third
    // stays below it.
    ExpectColour(g.specular, {1.0f, 1.0f, 0.85f}, "gold specular");
    EXPECT_FLOAT_EQ(g.shininess, 128.0f);
    EXPECT_FLOAT_EQ(g.reflection, 1.0f);

    // Half metallic and rough, the base given as display values.
    host::MetallicRoughness half;
    half.baseColour = {0.5f, 0.5f, 0.5f};
    half.metallic = 0.5f;
    half.roughness = 1.0f;
    // The base is already a display value, so the diffuse colour uses 0.5 unencoded, while F0
    // needs it linear and takes 0.5^2.2, about 0.2176.
    half.linear = false;
    const host::DriverMaterial h = host::MapMetallicRoughness(half);
    // The diffuse share falls evenly from 1 for a dielectric to 0.25 for a metal, so half metallic
    // keeps 1 - 0.75 * 0.5 = 0.625.
    ExpectColour(h.diffuse, {0.5f * 0.625f, 0.5f * 0.625f, 0.5f * 0.625f}, "half diffuse");
    // F0 is halfway between the dielectric's 0.04 and the base: (0.04 + 0.2176) / 2.
    const float f0 = 0.5f * (0.04f + std::pow(0.5f, 2.2f)); // 0.12882
    ExpectColour(h.specular, {f0 * 1.125f, f0 * 1.125f, f0 * 1.125f}, "half specular");
    // Full roughness makes (1 - roughness) zero, and the mirror reflection goes with it.
    EXPECT_FLOAT_EQ(h.reflection, 0.0f);
}

// Glossiness is one minus roughness, and the given specular colour serves directly as F0. With k
// about 2.414 the channels become 0.048, 0.097 and 1.207, the last held at 1.
TEST(MaterialMapping, SpecularGlossiness) {
    host::SpecularGlossiness m;
    m.diffuse = {0.2f, 0.2f, 0.2f};
    m.specular = {0.02f, 0.04f, 0.5f};
    m.glossiness = 0.5f;
    const host::DriverMaterial d = host::MapSpecularGlossiness(m);
    ExpectColour(d.diffuse, {0.48453f, 0.48453f, 0.48453f}, "diffuse");
    const float k = (11.3137f + 8.0f) / 8.0f; // roughness 0.5
    ExpectColour(d.specular, {0.02f * k, 0.04f * k, std::min(0.5f * k, 1.0f)}, "specular");
    EXPECT_NEAR(d.shininess, 11.3137f, 1e-3);
    // The largest specular channel, 0.5, sets the reflection, multiplied by the glossiness
    // squared.
    EXPECT_NEAR(d.reflection, 0.5f * 0.25f, 1e-6);
}

} // namespace
