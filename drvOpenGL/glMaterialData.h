// The driver's per-material cache, hung on a host material
// (MATERIAL3D::driverCache).
#pragma once

#include <GL/gl.h>
#include <cstdint>

struct MATERIAL3D;
struct TPicture;
struct q5_PROGRAM;
class Q5GL;

// What a fragment-program environment parameter holds.
enum FPPARAM : int32_t {
    FP_NONE = 0,
    FP_LIGHT_COLOR = 1,
    FP_AMBIENT_EMISSIVE = 2,
    FP_AMBIENT_MAP = 3,
    FP_EMISSION_MAP = 4,
    FP_SPECULAR_MAP = 5,
    FP_DIFFUSE = 6,
    FP_SPECULAR = 7,
    FP_DIFFUSE_BLEND = 8,
    FP_DIFFUSE_MIX = 9,
    FP_OPACITY = 10,
    FP_OCCLUSION = 11,
    FP_REFLECTION = 12,
};

// What a vertex-program environment parameter (80 + index) holds.
enum VPPARAM : int32_t {
    VP_NONE = 0,
    VP_LIGHT_POS = 1,
    VP_LIGHT_DIR = 2,
    VP_SPOT = 3,
    VP_CAMERA_POS = 4,
};

// Snapshot of one map record, to tell when the cache must be rebuilt.
struct MAPSTATE {
    uint32_t flags;
    float amount;
    float angle;
    float uscale;
    float vscale;
    float uoffset;
    float voffset;
    uint16_t channel;
    bool hasPicture;
    // The picture itself and its alpha-transparency bit: the program texts
    // depend on the bit, so a replaced picture, or the bit changed in place,
    // rebuilds them.
    TPicture* picture;
    bool alphaIsTransparency;
};

struct MTLPASS {
    static constexpr int kMaxFPParams = 16;
    static constexpr int kMaxVPParams = 4;
    static constexpr int kMaxUnits = 8;

    int32_t type; // 4 reflection, 5 bump reflection, 6 bump, 7 unbumped
    int32_t light;
    int32_t coordSets;
    int32_t matrices;
    int32_t textures;
    int32_t fpCount;
    int32_t vpCount;
    uint8_t coordChannel[kMaxUnits];
    uint8_t matrixMap[kMaxUnits];
    uint8_t unitMap[kMaxUnits];
    FPPARAM fpParams[kMaxFPParams];
    VPPARAM vpParams[kMaxVPParams];
    q5_PROGRAM* vertexProgram;
    q5_PROGRAM* fragmentProgram;
    uint32_t flags;
    // A bump pass's vertex program for ranges with corner colours, which it
    // reads as the light colour's factor; made when such a range is first
    // painted, null until then.
    q5_PROGRAM* cornerColourProgram;

    enum Type : int32_t { kReflection = 4, kBumpReflection = 5, kBump = 6, kUnbumped = 7 };
    enum Flag : uint32_t { kAlphaFromOpacityMap = 1u << 31, kLitForPrograms = 1u << 30 };

    // Index of code in fpParams, appended when absent.
    int AddFPparam(FPPARAM code);
    // 80 plus the index of code in vpParams, appended when absent.
    int AddVPparam(VPPARAM code);
    // Whether the programs this kind of pass draws with were all made.
    bool HasItsPrograms() const;
};

struct MATERIAL_DATA {
    static constexpr int kMaxPasses = 10;
    static constexpr int kMaxLightTypes = 10;
    // IsChanged codes.
    enum Change : int32_t {
        kUnchanged = 0,
        kShininess = 1,
        kBumpGone = 2,
        kBumpNew = 4,
        kBumpReplaced = 8,
        kLightCount = 16,
    };

    MATERIAL_DATA(Q5GL* driver, MATERIAL3D* material);
    ~MATERIAL_DATA();
    MATERIAL_DATA(const MATERIAL_DATA&) = delete;
    MATERIAL_DATA& operator=(const MATERIAL_DATA&) = delete;

    // What changed since the last rebuild, as one of the Change codes, for
    // a paint by `painter` (whose frame's lights count); the owner's when
    // not given.
    int32_t IsChanged();
    int32_t IsChanged(Q5GL& painter);
    // Rebuilds the light-independent part when forced or changed.
    void Update(bool force);
    void Update(bool force, Q5GL& painter);
    // Releases the GL objects (the phong texture only with deletePhong).
    void Done(bool deletePhong);
    // Releases every pass's programs and empties the passes.
    void ReleasePasses();
    // A phong texture for the material's shininess (an older one is kept).
    void UpdatePhongTable();
    // Number of lights of the frame `painter` paints.
    static int32_t SceneLightCount(const Q5GL& painter);
    // The type of light i of that frame, -1 past its end.
    static int32_t SceneLightType(const Q5GL& painter, int32_t i);

    MATERIAL3D* mtl;
    TPicture* bumpPicture;
    Q5GL* gl; // owner of the GL objects
    GLuint phongTexture;
    GLuint normalTexture;
    float phongShininess;
    float normalBumpAmount;
    MAPSTATE maps[26];
    MTLPASS passes[kMaxPasses];
    int32_t numPasses;
    int32_t lightCount;
    // The bump vertex programs depend on each light's type.
    int32_t lightTypes[kMaxLightTypes];
};

// A 256 x 256 luminance-alpha texture: luminance s, alpha (t/255)^n; left
// bound on the active unit. n is clamped to 0..128.
GLuint make_phonglookup_texture(float n);

// Shininess as the fixed pipeline takes it: 0..128, a NaN as 0.
float ClampShininess(float shininess);
