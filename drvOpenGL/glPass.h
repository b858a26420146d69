// What a solid paint draws (SHADEINFO) and how one pass of a face range is
// drawn (GLPASS).
#pragma once

#include <GL/gl.h>
#include <cstdint>

struct TOBJ3D;
struct MATERIAL3D;
struct RENDER_SPEC;
struct MTLPASS;

struct SHADEINFO {
    TOBJ3D* obj;
    MATERIAL3D* mtl; // the material of the current range
    bool smooth;     // per-vertex normals; otherwise face normals
    const RENDER_SPEC* rs;
    bool lit; // set by InitPass: the pass is lit by the fixed pipeline
    // Texture record of a textured fixed-function pass for a material that
    // has no cache: owned by the paint call.
    MTLPASS* scratchPass;
};

struct GLPASS {
    static constexpr int kMaxPasses = 10;

    enum Kind : int32_t {
        kFixed = 1,         // fixed-function, untextured
        kFixedTextured = 3, // fixed-function, diffuse texture on unit 0
        kReflection = 4,    // reflection map added over the previous passes
        kBumpReflection = 5,
        kBump = 6, // bump program pass for one light
        kUnbumped = 7,
    };
    enum Flag : uint32_t {
        kLit = 1u << 31,
        kSelectMaterial = 1u << 30, // fixed-function material
        kAdded = 1u << 29,          // not the first pass
        kDiffuseColour = 1u << 28,  // keep the diffuse colour under the texture
        kTransparent = 1u << 27,
        kUniversal = 1u << 26, // drawn by Pass_UNI
        kTangents = 1u << 25,
    };

    int32_t kind;
    uint32_t flags;
    MTLPASS* mtlpass;
    GLuint vertexProgramId;
    GLuint fragmentProgramId;
};

// The drawing routine of a pass (Q5GL::Pass), which also decides what its
// corners send (Q5GL::PassLayout).
enum class PassRoutine {
    kPlain,      // Pass_01: normals and positions
    kTextured,   // Pass_02: and the diffuse map's coordinates
    kReflection, // Pass_03: normals and positions under reflection generation
    kUniversal,  // Pass_UNI
};
PassRoutine RoutineOf(const GLPASS& p);
// Whether the universal routine sends a pass's tangents.
bool SendsTangents(const GLPASS& p);

struct MAP3D;
// The map's placement is the identity (exact comparisons).
bool IsMatrixIdentity(MAP3D* map);
