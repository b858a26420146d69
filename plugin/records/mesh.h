// Host objects (TOBJ3D): meshes split into triangular faces, with edges,
// normals, lines and points. Array pointers are read as aligned words; the
// elements of the packed arrays are read without assuming alignment.
#pragma once

#include <cstdint>

#include "geometry/point3d.h"
#include "common/host_call.h"
#include "plugin/layout.h"

struct MATERIAL3D;

#pragma pack(push, 1)

// One triangle: its polygon, a flag byte, and the normal-entry index of each
// corner.
struct FaceRecord {
    enum Flag : uint8_t { kMarked = 0x20 };

    uint32_t polygon;
    uint8_t flags;
    uint32_t normal[3];
};

// An edge between two faces (second face kNoFace on a border). Flag bits 2-3
// visible, bits 4-5 the first face's corner where the edge starts, bits 6-7
// the corner where it ends.
struct EdgeRecord {
    static constexpr uint32_t kNoFace = 0xFFFFFFFFu;
    enum Flag : uint8_t { kVisible = 0x0C };

    uint32_t face[2];
    uint8_t flags;

    int StartCorner() const { return (flags >> 4) & 3; }
    int EndCorner() const { return (flags >> 6) & 3; }
};

struct NormalEntry {
    POINT3D* normal;
    uint32_t vertex;
};

// Colour of a normal entry: red, green, blue in bytes 7 to 9.
struct NormalEntryColour {
    uint8_t hostReserved0[7];
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t hostReserved1;
};

// Two RGB byte triples per face; the wireframe uses the second.
struct FaceColour {
    uint8_t first[3];
    uint8_t second[3];
};

struct TangentRecord {
    POINT3D a;
    POINT3D b;
};

struct TOBJ3D {
    enum Slot { kMakeTangents = 81, kTexCoordChannel = 99 };
    enum DisplayFlag : uint32_t { kHighlighted = 0x20000000 };

    const void* const* vtable;
    uint8_t hostReserved0[80];
    MATERIAL3D* defaultMaterial;
    POINT3D* vertices;
    uint32_t vertexCount;
    uint8_t hostReserved1[20];
    POINT3D* colours;
    uint8_t hostReserved2[8];
    POINT3D* polygonColours;
    uint8_t hostReserved3[12];
    MATERIAL3D** polygonMaterials;
    uint32_t** polygonVertices;
    uint8_t hostReserved4[8];
    uint32_t** colourIndices;
    uint8_t hostReserved5[8];
    uint32_t commonLineLength;
    uint8_t hostReserved6[4];
    uint32_t lineCount;
    POINT3D* lineColours;
    uint16_t* lineLengths;
    uint32_t** lineVertices;
    uint8_t hostReserved7[4];
    MATERIAL3D** lineMaterials;
    uint8_t hostReserved8[32];
    NormalEntry* normalEntries;
    NormalEntryColour* normalEntryColours;
    uint8_t hostReserved9[4];
    FaceRecord* faces;
    FaceColour* faceColours;
    uint16_t* cornerOrder; // three polygon-local corners per face, or null
    uint8_t hostReserved10[4];
    POINT3D* faceNormals;
    TangentRecord* tangents;
    EdgeRecord* edges;
    uint8_t hostReserved11[12];
    uint32_t edgeCount;
    uint32_t normalEntryCount;
    uint8_t hostReserved12[4];
    uint32_t displayFlags;

    void MakeTangents() { q5::CallSlot<void>(this, kMakeTangents, 0, 0, 0); }
    // Index table (one pointer per polygon to coordinate indices by corner)
    // and (u, v) float pairs of a texture-coordinate channel; either may stay
    // null.
    void TexCoordChannel(int32_t channel, uint32_t*** indices, float** coords) {
        q5::CallSlot<void>(this, kTexCoordChannel, channel, indices, coords);
    }
};

#pragma pack(pop)

static_assert(sizeof(FaceRecord) == 17, "face record");
static_assert(sizeof(EdgeRecord) == 9, "edge record");
static_assert(sizeof(NormalEntry) == Q5_OFF(8, 1), "normal entry");
static_assert(sizeof(NormalEntryColour) == 11, "normal-entry colour");
static_assert(sizeof(FaceColour) == 6, "face colour");
static_assert(sizeof(TangentRecord) == 24, "tangent record");

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(FaceRecord, flags, 4, 0);
Q5_CHECK_OFFSET(FaceRecord, normal, 5, 0);
Q5_CHECK_OFFSET(EdgeRecord, flags, 8, 0);
Q5_CHECK_OFFSET(NormalEntry, vertex, 4, 1);
Q5_CHECK_OFFSET(NormalEntryColour, red, 7, 0);
Q5_CHECK_OFFSET(TOBJ3D, defaultMaterial, 84, 1);
Q5_CHECK_OFFSET(TOBJ3D, vertices, 88, 2);
Q5_CHECK_OFFSET(TOBJ3D, vertexCount, 92, 3);
Q5_CHECK_OFFSET(TOBJ3D, colours, 116, 3);
Q5_CHECK_OFFSET(TOBJ3D, polygonColours, 128, 4);
Q5_CHECK_OFFSET(TOBJ3D, polygonMaterials, 144, 5);
Q5_CHECK_OFFSET(TOBJ3D, polygonVertices, 148, 6);
Q5_CHECK_OFFSET(TOBJ3D, colourIndices, 160, 7);
Q5_CHECK_OFFSET(TOBJ3D, commonLineLength, 172, 8);
Q5_CHECK_OFFSET(TOBJ3D, lineCount, 180, 8);
Q5_CHECK_OFFSET(TOBJ3D, lineColours, 184, 8);
Q5_CHECK_OFFSET(TOBJ3D, lineLengths, 188, 9);
Q5_CHECK_OFFSET(TOBJ3D, lineVertices, 192, 10);
Q5_CHECK_OFFSET(TOBJ3D, lineMaterials, 200, 11);
Q5_CHECK_OFFSET(TOBJ3D, normalEntries, 236, 12);
Q5_CHECK_OFFSET(TOBJ3D, normalEntryColours, 240, 13);
Q5_CHECK_OFFSET(TOBJ3D, faces, 248, 14);
Q5_CHECK_OFFSET(TOBJ3D, faceColours, 252, 15);
Q5_CHECK_OFFSET(TOBJ3D, cornerOrder, 256, 16);
Q5_CHECK_OFFSET(TOBJ3D, faceNormals, 264, 17);
Q5_CHECK_OFFSET(TOBJ3D, tangents, 268, 18);
Q5_CHECK_OFFSET(TOBJ3D, edges, 272, 19);
Q5_CHECK_OFFSET(TOBJ3D, edgeCount, 288, 20);
Q5_CHECK_OFFSET(TOBJ3D, normalEntryCount, 292, 20);
Q5_CHECK_OFFSET(TOBJ3D, displayFlags, 300, 20);
Q5_LAYOUT_CHECKS_END
