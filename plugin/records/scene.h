// The host scene (TSCENE3D) with its settings records, section object and
// selection record. Pointer fields of the scene are read as aligned words;
// the colours are read without assuming alignment.
#pragma once

#include <cstdint>

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "common/host_call.h"
#include "plugin/layout.h"

struct q5_LIST;
struct MATERIAL3D;
struct TOBJ3D;
class q5_DRIVER;

#pragma pack(push, 1)

// The scene settings record, answered by code through getDataProc.
struct SceneSettings {
    enum Flag : uint32_t {
        kSceneLightsForced = 1u << 31,
        kSmoothShading = 1u << 28,
        kReflectionWithoutTextures = 1u << 21,
        kSpecularHighlights = 1u << 20,
    };

    uint8_t hostReserved0[8];
    uint8_t code4;   // answered for scene-data code 4
    uint8_t options; // code 8; bit 0 two-sided lighting
    uint8_t code9;   // answered for code 9
    uint8_t hostReserved1[1];
    uint32_t maxTextureSize;   // code 1
    uint8_t textureSmoothing;  // code 2
    uint8_t nicestPerspective; // non-zero: GL_NICEST perspective correction
    uint8_t hostReserved2[10];
    int32_t lightingMode; // negative: scene lights only with kSceneLightsForced
    uint8_t hostReserved3[8];
    uint32_t flags;
    uint8_t hostReserved4[48];
    uint8_t backgroundLayout; // used when the viewport's layout is negative
    uint8_t hostReserved5[47];
    float wideLineWidth; // wireframes drawn with the wide-line flag
};

struct SecondSceneSettings {
    uint8_t hostReserved0[80];
    uint32_t code3; // answered for scene-data code 3
    uint8_t hostReserved1[44];
    uint32_t secondBackground; // 0x00BBGGRR, bottom colour of the gradient
};

// The clipping section: position 39 fills its matrix; `mesh` holds the
// section's points, the first three of which lie in the section plane.
struct SectionObject {
    enum Slot { kMatrix = 39 };

    const void* const* vtable;
    uint8_t hostReserved0[96];
    TOBJ3D* mesh;

    void GetMatrix(MATRIX3D* matrix) { q5::CallSlot<void>(this, kMatrix, matrix, 1); }
};

// The selection record: the material whose diffuse map gets a transparent
// border.
struct SelectionRecord {
    uint8_t hostReserved0[4];
    MATERIAL3D* material;
};

struct TSCENE3D {
    enum Slot { kColourByNumber = 86, kDriverChanged = 205 };
    static constexpr int32_t kHighlightColour = 33;

    const void* const* vtable;
    uint8_t hostReserved0[192];
    q5_LIST* lights;
    q5_LIST* materials;
    uint8_t hostReserved1[124];
    SceneSettings* settings;
    SecondSceneSettings* settings2;
    uint8_t hostReserved2[16];
    q5_DRIVER* driver;
    uint8_t hostReserved3[228];
    POINT3D ambientLight;
    POINT3D baseColour;
    uint8_t hostReserved4[20];
    SectionObject* section;
    uint8_t hostReserved5[16];
    SelectionRecord* selection;

    // Packed 0x00BBGGRR colour of a colour number.
    uint32_t ColourByNumber(int32_t number) {
        return q5::CallSlot<uint32_t>(this, kColourByNumber, number);
    }
    void DriverChanged() { q5::CallSlot<void>(this, kDriverChanged, 0, 0); }
};

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(SceneSettings, code4, 8, 0);
Q5_CHECK_OFFSET(SceneSettings, options, 9, 0);
Q5_CHECK_OFFSET(SceneSettings, code9, 10, 0);
Q5_CHECK_OFFSET(SceneSettings, maxTextureSize, 12, 0);
Q5_CHECK_OFFSET(SceneSettings, textureSmoothing, 16, 0);
Q5_CHECK_OFFSET(SceneSettings, nicestPerspective, 17, 0);
Q5_CHECK_OFFSET(SceneSettings, lightingMode, 28, 0);
Q5_CHECK_OFFSET(SceneSettings, flags, 40, 0);
Q5_CHECK_OFFSET(SceneSettings, backgroundLayout, 92, 0);
Q5_CHECK_OFFSET(SceneSettings, wideLineWidth, 140, 0);
Q5_CHECK_OFFSET(SecondSceneSettings, code3, 80, 0);
Q5_CHECK_OFFSET(SecondSceneSettings, secondBackground, 128, 0);
Q5_CHECK_OFFSET(SectionObject, mesh, 100, 1);
Q5_CHECK_OFFSET(SelectionRecord, material, 4, 0);
Q5_CHECK_OFFSET(TSCENE3D, lights, 196, 1);
Q5_CHECK_OFFSET(TSCENE3D, materials, 200, 2);
Q5_CHECK_OFFSET(TSCENE3D, settings, 328, 3);
Q5_CHECK_OFFSET(TSCENE3D, settings2, 332, 4);
Q5_CHECK_OFFSET(TSCENE3D, driver, 352, 5);
Q5_CHECK_OFFSET(TSCENE3D, ambientLight, 584, 6);
Q5_CHECK_OFFSET(TSCENE3D, baseColour, 596, 6);
Q5_CHECK_OFFSET(TSCENE3D, section, 628, 6);
Q5_CHECK_OFFSET(TSCENE3D, selection, 648, 7);
Q5_LAYOUT_CHECKS_END
