// The programs of the bump passes: one pass per light, with the light and
// half vectors moved into tangent space by the vertex program and lit per
// pixel through the phong lookup texture, and the bump-reflection pass that
// looks a cube map up with the reflected view of the perturbed normal.
//
// Colours, amounts and light data are environment parameters, so the texts
// depend only on the map layout and the light type; identical texts share
// one GL program through the program cache.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glOptimize.h"
#include "drvOpenGL/glProgram.h"
#include "common/host_call.h"

namespace {

constexpr int kBumpPassCheckLine = 499;

// Maps a bump pass samples, in unit order; later lights skip ambient and
// emission, which only the first pass adds.
constexpr int kFirstLightMaps[] = {kMapBump,    kMapDiffuse, kMapSpecular,
                                   kMapOpacity, kMapAmbient, kMapEmission};
constexpr int kLaterLightMaps[] = {kMapBump, kMapDiffuse, kMapSpecular, kMapOpacity};

// "#" and, in the Windows-1251 code page, "here we multiply by the light
// source". Kept as bytes: the program text is not UTF-8.
constexpr char kLightComment[] = "\x23\xe7\xe4\xe5\xf1\xfc\x20\xf3\xec\xed\xee\xe6\xe0\xe5"
                                 "\xec\x20\xed\xe0\x20\xe8\xf1\xf2\xee\xf7\xed\xe8\xea\x20"
                                 "\xf1\xe2\xe5\xf2\xe0";
static_assert(sizeof(kLightComment) - 1 == 33, "the comment line is 33 bytes");

constexpr char kVertexHeader[] = "!!ARBvp1.0\r\n"
                                 "PARAM   CameraPos= {0,0,0,1};\r\n"
                                 "PARAM   c1 = {0.5, 1.0, 2.0, 0.0};\r\n"
                                 "TEMP    Temp;\r\n"
                                 "TEMP    V;\r\n"
                                 "TEMP    L;\r\n"
                                 "TEMP    H;\r\n";
static_assert(sizeof(kVertexHeader) - 1 == 130, "the vertex header is 130 characters");

constexpr char kTransformPosition[] = "ATTRIB  pos = vertex.position;\r\n"
                                      "DP4     Temp.x, state.matrix.mvp.row[0], pos;\r\n"
                                      "DP4     Temp.y, state.matrix.mvp.row[1], pos;\r\n"
                                      "DP4     Temp.z, state.matrix.mvp.row[2], pos;\r\n"
                                      "DP4     Temp.w, state.matrix.mvp.row[3], pos;\r\n"
                                      "MOV     result.position,Temp;\r\n";

constexpr char kLightVectorFromPosition[] = "ADD   L.xyz, LightPos, -pos;\r\n"
                                            "DP3   L.w, L, L;\r\n"
                                            "RSQ   L.w, L.w;\r\n"
                                            "MUL   L.xyz, L, L.w;\r\n";

constexpr char kEyeVector[] = "DP4 Temp.x,state.matrix.modelview.inverse.row[0], CameraPos;\r\n"
                              "DP4 Temp.y,state.matrix.modelview.inverse.row[1], CameraPos;\r\n"
                              "DP4 Temp.z,state.matrix.modelview.inverse.row[2], CameraPos;\r\n"
                              "ADD Temp.xyz,Temp,-pos;\r\n";

constexpr char kHalfVector[] = "ADD   H.xyz, V, L;\r\n"
                               "DP3   H.w, H, H;\r\n"
                               "RSQ   H.w, H.w;\r\n"
                               "MUL   H.xyz, H, H.w;\r\n";

constexpr char kLightToTangent[] = "DP3   Temp.x, vertex.attrib[6], L;\r\n"
                                   "DP3   Temp.y, vertex.attrib[7], L;\r\n"
                                   "DP3   Temp.z, vertex.normal, L;\r\n";

constexpr char kHalfToTangent[] = "DP3   Temp.x, vertex.attrib[6], H;\r\n"
                                  "DP3   Temp.y, vertex.attrib[7], H;\r\n"
                                  "DP3   Temp.z, vertex.normal, H;\r\n";

constexpr char kFragmentTemps[] = "TEMP L;\r\n"
                                  "TEMP H;\r\n"
                                  "TEMP bump;\r\n"
                                  "TEMP color;\r\n"
                                  "TEMP map_d;\r\n"
                                  "TEMP map_s;\r\n"
                                  "PARAM  cnt1={1,1,1,1};\r\n"
                                  "PARAM  cnt2={2,2,2,2};\r\n";

constexpr char kReflectionPosition[] =
    "ATTRIB  pos = vertex.position;\r\n"
    "TEMP    wPos;\r\n"
    "DP4     Temp.x, state.matrix.mvp.row[0], pos;\r\n"
    "DP4     Temp.y, state.matrix.mvp.row[1], pos;\r\n"
    "DP4     Temp.z, state.matrix.mvp.row[2], pos;\r\n"
    "DP4     Temp.w, state.matrix.mvp.row[3], pos;\r\n"
    "DP4   result.texcoord[0].x, state.matrix.texture[0].row[0], vertex.texcoord[0];\r\n"
    "DP4   result.texcoord[0].y, state.matrix.texture[0].row[1], vertex.texcoord[0];\r\n"
    "MOV     result.position,Temp;\r\n";

// Object-to-world columns, loaded by the pass set-up.
constexpr const char* kWorld[3] = {"program.env[90]", "program.env[91]", "program.env[92]"};

// Light types as the programs tell them apart.
enum class LightKind { kPoint, kSpot, kDirectional };

LightKind KindOf(const LIGHT3D* light) {
    if (light == nullptr)
        return LightKind::kPoint;
    switch (q5::LoadField<int32_t>(&light->type)) {
    case LIGHT3D::kSpot:
        return LightKind::kSpot;
    case LIGHT3D::kDirectional:
    case LIGHT3D::kDirectional2:
        return LightKind::kDirectional;
    default:
        return LightKind::kPoint;
    }
}

bool Has(uint32_t flags, uint32_t flag) { return (flags & flag) != 0; }

// Whether a pass sampling `units` texture units and writing `outputs`
// texture-coordinate sets can run on this GL. Programs past its limits do
// not compile; the pass then gets none, and the material is drawn by the
// fixed-function passes.
bool FitsLimits(const Q5GL& gl, int units, int outputs) {
    return units <= gl.mMaxTextureImageUnits && outputs <= gl.mMaxTextureCoords;
}

// The bump-reflection programs sample units 0 and 1 and write texture
// coordinates 0 to 4 and 6.
constexpr int kReflectionUnits = 2;
constexpr int kReflectionOutputs = 7;

// Appends one formatted piece of text as it is (lines carry their own
// terminators).
void AppendFormatted(Q5GL& gl, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormatted(Q5GL& gl, const char* format, ...) {
    char piece[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (length < 0 || std::size_t(length) >= sizeof piece) {
        gl.mProgramTextOverflow = true;
        return;
    }
    gl.AppendProgramText(piece);
}

// The maps of one bump pass on their texture units, and the coordinate
// outputs they sample.
struct BumpUnits {
    TOPTIMIZE sets;
    int unit[kMapCount];

    bool Takes(int k) const { return unit[k] != -1; }
    int Out(int k) const { return sets.entries[unit[k]].output; }
};

// Puts the maps that take part on units in map order and copies the sets,
// matrices and units the pass draws with into its record.
void PlaceMaps(MATERIAL_DATA& md, bool firstLight, MTLPASS& p, BumpUnits& u) {
    for (int& k : u.unit)
        k = -1;
    const int* maps = firstLight ? kFirstLightMaps : kLaterLightMaps;
    const int count =
        firstLight ? int(std::size(kFirstLightMaps)) : int(std::size(kLaterLightMaps));
    for (int i = 0; i < count; ++i) {
        const int k = maps[i];
        if (!md.maps[k].hasPicture)
            continue;
        u.unit[k] = u.sets.count;
        u.sets.Add(md.mtl, k);
    }
    const TOPTIMIZE& sets = u.sets;
    p.coordSets = sets.uvCount;
    p.textures = sets.count;
    p.matrices = sets.matrixCount;
    for (int i = 0; i < sets.uvCount; ++i)
        p.coordChannel[i] = uint8_t(sets.uvChannels[i] & 0xFF);
    for (int i = 0; i < sets.matrixCount; ++i)
        p.matrixMap[i] = uint8_t(sets.matrixMaps[i]);
    for (int e = 0; e < sets.count; ++e)
        p.unitMap[e] = uint8_t(sets.entries[e].map);
}

void WriteLightParameters(Q5GL& gl, MTLPASS& p, LightKind kind) {
    switch (kind) {
    case LightKind::kDirectional:
        gl.write("PARAM   LightDir = program.env[%d]", p.AddVPparam(VP_LIGHT_DIR));
        break;
    case LightKind::kSpot:
        gl.write("PARAM   SpotCos = program.env[%d]", p.AddVPparam(VP_SPOT));
        gl.write("PARAM   LightPos = program.env[%d]", p.AddVPparam(VP_LIGHT_POS));
        gl.write("PARAM   LightDir = program.env[%d]", p.AddVPparam(VP_LIGHT_DIR));
        break;
    case LightKind::kPoint:
        gl.write("PARAM   LightPos = program.env[%d]", p.AddVPparam(VP_LIGHT_POS));
        break;
    }
}

// One output per owner entry: copied, or through the texture matrix of its
// placement.
void WriteCoordinateOutputs(Q5GL& gl, const TOPTIMIZE& sets) {
    for (int e = 0; e < sets.count; ++e) {
        const TOPTIMIZE::ENTRY& entry = sets.entries[e];
        if (entry.owner != 1)
            continue;
        if (entry.matrix == -1) {
            AppendFormatted(gl, "MOV     result.texcoord[%d],vertex.texcoord[%d];\r\n",
                            entry.output, entry.uv);
            continue;
        }
        AppendFormatted(gl,
                        "DP4   result.texcoord[%d].x, state.matrix.texture[%d].row[0], "
                        "vertex.texcoord[%d];\r\n",
                        entry.output, entry.matrix, entry.uv);
        AppendFormatted(gl,
                        "DP4   result.texcoord[%d].y, state.matrix.texture[%d].row[1], "
                        "vertex.texcoord[%d];\r\n",
                        entry.output, entry.matrix, entry.uv);
    }
}

// Where a bump vertex program reads its light colour: the GL material's
// diffuse colour, which the pass set-up loads with it, or the vertex colour,
// which carries it times the range's corner colours.
constexpr char kMaterialColour[] = "state.material.diffuse";
constexpr char kVertexColour[] = "vertex.color";

// L towards the light and the light colour.
void WriteLightVector(Q5GL& gl, LightKind kind, const char* colour) {
    switch (kind) {
    case LightKind::kDirectional:
        gl.write("MOV L,LightDir");
        break;
    case LightKind::kSpot:
        gl.AppendProgramText(kLightVectorFromPosition);
        // The light colour fades from the inner to the outer cone.
        gl.write("DP3 Temp.y, L, LightDir");
        gl.write("ADD Temp.x, Temp.y, -SpotCos.y");
        gl.write("MUL Temp.x, Temp.x, SpotCos.z");
        gl.write("MAX Temp.x, Temp.x, c1.w");
        gl.write("MIN Temp.x, Temp.x, c1.y");
        gl.write("MUL result.color.primary, Temp.x,%s", colour);
        break;
    case LightKind::kPoint:
        gl.AppendProgramText(kLightVectorFromPosition);
        break;
    }
    if (kind != LightKind::kSpot)
        AppendFormatted(gl, "MOV  result.color, %s;\r\n", colour);
}

void WriteVertexProgram(Q5GL& gl, MTLPASS& p, LightKind kind, const TOPTIMIZE& sets,
                        const char* colour) {
    gl.BeginProgramText(kVertexHeader);
    WriteLightParameters(gl, p, kind);
    WriteCoordinateOutputs(gl, sets);
    gl.AppendProgramText(kTransformPosition);
    WriteLightVector(gl, kind, colour);
    gl.AppendProgramText(kEyeVector);
    gl.AddNormalize("V", "Temp");
    gl.AppendProgramText(kHalfVector);
    // Light and half vectors in tangent space, after the maps' outputs.
    const int n = sets.outputCount;
    gl.AppendProgramText(kLightToTangent);
    AppendFormatted(gl, "MOV result.texcoord[%d],Temp;\r\n", n);
    gl.AppendProgramText(kHalfToTangent);
    AppendFormatted(gl, "MOV result.texcoord[%d],Temp;\r\n", n + 1);
    gl.AppendProgramText("END\r\n");
}

// Diffuse term: the phong table's luminance, times the map or the colour.
void WriteDiffuse(Q5GL& gl, MTLPASS& p, const MAPSTATE& diffuse, const BumpUnits& u) {
    if (!u.Takes(kMapDiffuse)) {
        gl.write("MUL color,L,program.env[%d]", p.AddFPparam(FP_DIFFUSE));
        return;
    }
    gl.write("#diffuse map");
    gl.write("TEX map_d, fragment.texcoord[%d],texture[%d],2D", u.Out(kMapDiffuse),
             u.unit[kMapDiffuse]);
    if (Has(diffuse.flags, MAP3D::kInvert))
        gl.write("SUB map_d,cnt1,map_d");
    gl.AppendProgramText("MUL color,L,map_d;\r\n");
    if (Has(diffuse.flags, MAP3D::kMultiplyColour)) {
        const FPPARAM code = double(diffuse.amount) >= 0.9999 ? FP_DIFFUSE : FP_DIFFUSE_MIX;
        gl.write("MUL color,color,program.env[%d]", p.AddFPparam(code));
    } else if (diffuse.amount < 0.9999f) {
        const int q = p.AddFPparam(FP_DIFFUSE_BLEND);
        gl.write("MUL color,color,program.env[%d].a", q);
        gl.write("MAD color, L,program.env[%d],color", q);
    }
    gl.write("#diffuse maps");
}

// Specular term: the phong table's power squared, times the map or the
// colour (tinted by the diffuse texel when the diffuse map asks).
void WriteSpecular(Q5GL& gl, MTLPASS& p, const MATERIAL_DATA& md, const BumpUnits& u) {
    if (u.Takes(kMapSpecular)) {
        const MAPSTATE& specular = md.maps[kMapSpecular];
        gl.AppendProgramText("#specular maps\r\n");
        gl.write("TEX map_s, fragment.texcoord[%d],texture[%d],2D", u.Out(kMapSpecular),
                 u.unit[kMapSpecular]);
        if (Has(specular.flags, MAP3D::kInvert))
            gl.write("SUB map_s,cnt1,map_s");
        gl.write("MUL map_s,map_s,H");
        if (Has(specular.flags, MAP3D::kMultiplyColour)) {
            gl.write("MAD color,map_s,program.env[%d],color", p.AddFPparam(FP_SPECULAR));
        } else {
            const int q = p.AddFPparam(FP_SPECULAR_MAP);
            gl.write("MAD color,map_s,program.env[%d].a,color", q);
            gl.write("MAD color, H,program.env[%d],color", q);
        }
    } else if (u.Takes(kMapDiffuse) &&
               Has(md.maps[kMapDiffuse].flags, MAP3D::kDiffuseModulatesSpecular)) {
        gl.write("MUL H,H,program.env[%d]", p.AddFPparam(FP_SPECULAR));
        gl.AppendProgramText("MAD color,H,map_d,color;\r\n");
    } else {
        gl.write("MAD color,H,program.env[%d],color", p.AddFPparam(FP_SPECULAR));
    }
}

// An ambient or emission map's texel times its factor, added once.
void WriteAddedMap(Q5GL& gl, MTLPASS& p, const MATERIAL_DATA& md, const BumpUnits& u, int k,
                   const char* comment, FPPARAM factor) {
    if (!u.Takes(k))
        return;
    gl.write("%s", comment);
    gl.write("TEX bump, fragment.texcoord[%d],texture[%d],2D", u.Out(k), u.unit[k]);
    if (Has(md.maps[k].flags, MAP3D::kInvert))
        gl.write("SUB bump,cnt1,bump");
    gl.write("MAD color,bump,program.env[%d],color", p.AddFPparam(factor));
}

void WriteAlpha(Q5GL& gl, MTLPASS& p, const MATERIAL_DATA& md, const BumpUnits& u) {
    const TPicture* diffusePicture = md.maps[kMapDiffuse].picture;
    if (u.Takes(kMapOpacity)) {
        gl.AppendProgramText("#opacity maps\r\n");
        p.flags |= MTLPASS::kAlphaFromOpacityMap;
        gl.write("TEX color, fragment.texcoord[%d],texture[%d],2D", u.Out(kMapOpacity),
                 u.unit[kMapOpacity]);
        if (Has(md.maps[kMapOpacity].flags, MAP3D::kInvert))
            gl.write("SUB color,cnt1,color");
        gl.write("MUL result.color.a,color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else if (u.Takes(kMapDiffuse) && diffusePicture != nullptr &&
               Has(q5::LoadField<uint32_t>(&diffusePicture->flags),
                   TPicture::kAlphaIsTransparency)) {
        gl.write("MUL result.color.a,map_d.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else {
        gl.write("MOV result.color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    }
}

void WriteFragmentProgram(Q5GL& gl, MTLPASS& p, const MATERIAL_DATA& md, const BumpUnits& u,
                          bool firstLight) {
    const int n = u.sets.outputCount;
    gl.BeginProgramText("!!ARBfp1.0\r\n");
    gl.AppendProgramText(kFragmentTemps);
    AppendFormatted(gl, "MOV L,fragment.texcoord[%d];\r\nMOV H,fragment.texcoord[%d];\r\n", n,
                    n + 1);
    // The bump map comes first: unit 0, output 0.
    gl.AppendProgramText("TEX bump, fragment.texcoord[0],texture[0],2D;\r\n");
    gl.AppendProgramText("MAD bump,bump,cnt2,-cnt1;\r\n");
    gl.AppendProgramText("DP3 L.xyz,L,bump;\r\n");
    gl.AppendProgramText("DP3 H,H,bump;\r\n");
    gl.AppendProgramText("MOV H.x,L.x;\r\n");
    // (N.L, N.H) into the phong table, bound on the unit after the maps.
    gl.write("TEX L,H,texture[%d],2D", p.textures);
    gl.AppendProgramText("MUL H,L.a,L.a;\r\n");

    WriteDiffuse(gl, p, md.maps[kMapDiffuse], u);
    WriteSpecular(gl, p, md, u);
    gl.write("%s", kLightComment);
    gl.write("MUL color,color,fragment.color.primary");
    if (firstLight) {
        WriteAddedMap(gl, p, md, u, kMapAmbient, "#ambient", FP_AMBIENT_MAP);
        WriteAddedMap(gl, p, md, u, kMapEmission, "#emission", FP_EMISSION_MAP);
        gl.write("ADD result.color,color,program.env[%d]", p.AddFPparam(FP_AMBIENT_EMISSIVE));
    } else {
        // Later lights are added onto the first, which holds the constant.
        gl.AppendProgramText("MOV result.color,color;\r\n");
    }
    WriteAlpha(gl, p, md, u);
    gl.AppendProgramText("END\r\n");
}

} // namespace

void Q5GL::AddNormalize(const char* dst, const char* src) {
    write("DP3 %s.w,%s,%s", src, src, src);
    write("RSQ %s.w,%s.w", src, src);
    write("MUL %s.xyz,%s,%s.w", dst, src, src);
}

void Q5GL::WriteWorldBasisColumn(const char* vector, char column) {
    write("DP3  Temp.x, %s, %s", kWorld[0], vector);
    write("DP3  Temp.y, %s, %s", kWorld[1], vector);
    write("DP3  Temp.z, %s, %s", kWorld[2], vector);
    AddNormalize("Temp", "Temp");
    write("MOV     result.texcoord[1].%c,Temp.x", column);
    write("MOV     result.texcoord[2].%c,Temp.y", column);
    write("MOV     result.texcoord[3].%c,Temp.z", column);
}

void Q5GL::GenerateProgramForBumpPass(MATERIAL_DATA* md, int light) {
    if (light < 0 || light >= MATERIAL_DATA::kMaxPasses)
        return;
    MTLPASS& p = md->passes[light];
    p.light = light;
    const LightKind kind = KindOf(PassLight(p));
    BumpUnits units;
    PlaceMaps(*md, light == 0, p, units);
    // The maps and the phong table; the maps' outputs and the light and
    // half vectors.
    if (!FitsLimits(*this, p.textures + 1, units.sets.outputCount + 2))
        return;

    WriteVertexProgram(*this, p, kind, units.sets, kMaterialColour);
    p.vertexProgram = GetProgramFromText(GL_VERTEX_PROGRAM_ARB);
    WriteFragmentProgram(*this, p, *md, units, light == 0);
    p.fragmentProgram = GetProgramFromText(GL_FRAGMENT_PROGRAM_ARB);

    CHKGL("GenerateProgramForBumpPass", kBumpPassCheckLine, q5gl::kFileProgramsBump);
}

q5_PROGRAM* Q5GL::CornerColourProgram(MATERIAL_DATA* md, int light) {
    if (light < 0 || light >= md->numPasses)
        return nullptr;
    MTLPASS& p = md->passes[light];
    if (p.type != MTLPASS::kBump || p.vertexProgram == nullptr)
        return nullptr;
    if (p.cornerColourProgram != nullptr)
        return p.cornerColourProgram;
    // The pass's own layout and parameters, worked out again from the same
    // snapshot: only the colour line differs from its vertex program.
    BumpUnits units;
    PlaceMaps(*md, light == 0, p, units);
    WriteVertexProgram(*this, p, KindOf(PassLight(p)), units.sets, kVertexColour);
    p.cornerColourProgram = GetProgramFromText(GL_VERTEX_PROGRAM_ARB);
    CHKGL("CornerColourProgram", kBumpPassCheckLine, q5gl::kFileProgramsBump);
    return p.cornerColourProgram;
}

void Q5GL::GenerateProgramForBumpPassReflection(MATERIAL_DATA* md, int n) {
    if (n < 0 || n >= MATERIAL_DATA::kMaxPasses)
        return;
    MTLPASS& p = md->passes[n];
    p.type = MTLPASS::kBumpReflection;
    p.light = -1;
    p.textures = 2;
    p.unitMap[0] = kMapBump;
    p.unitMap[1] = kMapReflection;
    p.coordSets = 1;
    // The bump map's own channel, so the reflection's bumps lie where the
    // light passes draw them (and the mesh need not have a channel 1).
    p.coordChannel[0] = uint8_t(md->maps[kMapBump].channel & 0xFF);
    p.matrices = 1;
    p.matrixMap[0] = kMapBump;
    if (!FitsLimits(*this, kReflectionUnits, kReflectionOutputs))
        return;

    // Vertex program: a tangent-to-world basis in texture coordinates 1 to 3
    // (one row each) and the direction to the camera in 4.
    BeginProgramText("!!ARBvp1.0\r\n");
    write("TEMP    Temp");
    AppendProgramText(kReflectionPosition);
    write("DP4  wPos.x, %s, pos", kWorld[0]);
    write("DP4  wPos.y, %s, pos", kWorld[1]);
    write("DP4  wPos.z, %s, pos", kWorld[2]);

    // The tangent-to-world basis goes out in texture coordinates 1 to 3, one
    // column (x, y, z) for each of attribute 6, attribute 7 and the normal:
    // the light passes' tangent frame, so the texel's x turns along
    // attribute 6 here as it does there.
    WriteWorldBasisColumn("vertex.normal", 'z');
    write("MOV     result.texcoord[6],Temp");
    WriteWorldBasisColumn("vertex.attrib[6]", 'x');
    WriteWorldBasisColumn("vertex.attrib[7]", 'y');

    write("PARAM   CamPos = program.env[%d]", p.AddVPparam(VP_CAMERA_POS));
    write("ADD Temp.xyz,CamPos,-wPos");
    AddNormalize("result.texcoord[4]", "Temp");
    AppendProgramText("END\r\n");
    p.vertexProgram = GetProgramFromText(GL_VERTEX_PROGRAM_ARB);

    // Fragment program: R = 2 (N.E) / (N.N) N - E, looked up with the cube
    // map's axes (R.x, -R.z, R.y).
    BeginProgramText("!!ARBfp1.0\r\n");
    write("TEMP bump");
    write("TEMP N");
    write("TEMP Temp");
    write("PARAM  cnt1={1,1,1,2}");
    write("TEX bump, fragment.texcoord[0],texture[0],2D");
    write("MAD bump,bump,cnt1.w,-cnt1.x");
    write("DP3 N.x, fragment.texcoord[1],bump");
    write("DP3 N.y, fragment.texcoord[2],bump");
    write("DP3 N.z, fragment.texcoord[3],bump");
    write("DP3 Temp.x, N,fragment.texcoord[4]");
    write("DP3 Temp.y, N,N");
    write("RCP Temp.y,Temp.y");
    write("MUL Temp,Temp.x,Temp.y");
    write("MUL Temp,Temp,N");
    write("MAD Temp,Temp,cnt1.w,-fragment.texcoord[4]");
    write("MOV N.x,Temp.x");
    write("MOV N.y,-Temp.z");
    write("MOV N.z,Temp.y");
    write("TEX result.color, N,texture[1],CUBE");
    write("MOV result.color.a,program.env[%d]", p.AddFPparam(FP_REFLECTION));
    AppendProgramText("END\r\n");
    p.fragmentProgram = GetProgramFromText(GL_FRAGMENT_PROGRAM_ARB);
}
