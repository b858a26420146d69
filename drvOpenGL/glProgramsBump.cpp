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
#include "plugin/host_list.h"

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
    switch (light->type) {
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

} // namespace

void Q5GL::AddNormalize(const char* dst, const char* src) {
    write("DP3 %s.w,%s,%s", src, src, src);
    write("RSQ %s.w,%s.w", src, src);
    write("MUL %s.xyz,%s,%s.w", dst, src, src);
}

void Q5GL::GenerateProgramForBumpPass(MATERIAL_DATA* md, int light) {
    if (light < 0 || light >= MATERIAL_DATA::kMaxPasses)
        return;
    MTLPASS& p = md->passes[light];
    MATERIAL3D* m = md->mtl;
    const LIGHT3D* record = nullptr;
    if (mLightList != nullptr && uint32_t(light) < mLightList->Count())
        record = static_cast<const LIGHT3D*>(mLightList->Item(uint32_t(light)));
    const LightKind kind = KindOf(record);

    // Vertex program.
    p.light = light;
    BeginProgramText(kVertexHeader);
    switch (kind) {
    case LightKind::kDirectional:
        write("PARAM   LightDir = program.env[%d]", p.AddVPparam(VP_LIGHT_DIR));
        break;
    case LightKind::kSpot:
        write("PARAM   SpotCos = program.env[%d]", p.AddVPparam(VP_SPOT));
        write("PARAM   LightPos = program.env[%d]", p.AddVPparam(VP_LIGHT_POS));
        write("PARAM   LightDir = program.env[%d]", p.AddVPparam(VP_LIGHT_DIR));
        break;
    case LightKind::kPoint:
        write("PARAM   LightPos = program.env[%d]", p.AddVPparam(VP_LIGHT_POS));
        break;
    }

    // Units in map order; the table finds which maps share coordinates.
    int unit[kMapCount];
    for (int& u : unit)
        u = -1;
    TOPTIMIZE sets;
    const int* maps = light == 0 ? kFirstLightMaps : kLaterLightMaps;
    const int mapCount =
        light == 0 ? int(std::size(kFirstLightMaps)) : int(std::size(kLaterLightMaps));
    for (int i = 0; i < mapCount; ++i) {
        const int k = maps[i];
        if (!md->maps[k].hasPicture)
            continue;
        unit[k] = sets.count;
        sets.Add(m, k);
    }
    p.coordSets = sets.uvCount;
    p.textures = sets.count;
    p.matrices = sets.matrixCount;
    for (int i = 0; i < sets.uvCount; ++i)
        p.coordChannel[i] = uint8_t(sets.uvChannels[i] & 0xFF);
    for (int i = 0; i < sets.matrixCount; ++i)
        p.matrixMap[i] = uint8_t(sets.matrixMaps[i]);
    for (int e = 0; e < sets.count; ++e)
        p.unitMap[e] = uint8_t(sets.entries[e].map);
    auto out = [&sets, &unit](int k) { return sets.entries[unit[k]].output; };

    for (int e = 0; e < sets.count; ++e) {
        const TOPTIMIZE::ENTRY& entry = sets.entries[e];
        if (entry.owner != 1)
            continue;
        if (entry.matrix == -1) {
            AppendFormatted(*this, "MOV     result.texcoord[%d],vertex.texcoord[%d];\r\n",
                            entry.output, entry.uv);
        } else {
            AppendFormatted(*this,
                            "DP4   result.texcoord[%d].x, state.matrix.texture[%d].row[0], "
                            "vertex.texcoord[%d];\r\n",
                            entry.output, entry.matrix, entry.uv);
            AppendFormatted(*this,
                            "DP4   result.texcoord[%d].y, state.matrix.texture[%d].row[1], "
                            "vertex.texcoord[%d];\r\n",
                            entry.output, entry.matrix, entry.uv);
        }
    }
    AppendProgramText(kTransformPosition);

    switch (kind) {
    case LightKind::kDirectional:
        write("MOV L,LightDir");
        break;
    case LightKind::kSpot:
        AppendProgramText(kLightVectorFromPosition);
        // The light colour fades from the inner to the outer cone.
        write("DP3 Temp.y, L, LightDir");
        write("ADD Temp.x, Temp.y, -SpotCos.y");
        write("MUL Temp.x, Temp.x, SpotCos.z");
        write("MAX Temp.x, Temp.x, c1.w");
        write("MIN Temp.x, Temp.x, c1.y");
        write("MUL result.color.primary, Temp.x,state.material.diffuse");
        break;
    case LightKind::kPoint:
        AppendProgramText(kLightVectorFromPosition);
        break;
    }
    if (kind != LightKind::kSpot)
        AppendProgramText("MOV  result.color, state.material.diffuse;\r\n");

    AppendProgramText(kEyeVector);
    AddNormalize("V", "Temp");
    AppendProgramText(kHalfVector);

    const int n = sets.outputCount;
    AppendProgramText(kLightToTangent);
    AppendFormatted(*this, "MOV result.texcoord[%d],Temp;\r\n", n);
    AppendProgramText(kHalfToTangent);
    AppendFormatted(*this, "MOV result.texcoord[%d],Temp;\r\n", n + 1);
    AppendProgramText("END\r\n");
    p.vertexProgram = GetProgramFromText(GL_VERTEX_PROGRAM_ARB);

    // Fragment program.
    BeginProgramText("!!ARBfp1.0\r\n");
    AppendProgramText(kFragmentTemps);
    AppendFormatted(*this, "MOV L,fragment.texcoord[%d];\r\nMOV H,fragment.texcoord[%d];\r\n", n,
                    n + 1);
    // The bump map comes first: unit 0, output 0.
    AppendProgramText("TEX bump, fragment.texcoord[0],texture[0],2D;\r\n");
    AppendProgramText("MAD bump,bump,cnt2,-cnt1;\r\n");
    AppendProgramText("DP3 L.xyz,L,bump;\r\n");
    AppendProgramText("DP3 H,H,bump;\r\n");
    AppendProgramText("MOV H.x,L.x;\r\n");
    // (N.L, N.H) into the phong table, bound on the unit after the maps.
    write("TEX L,H,texture[%d],2D", p.textures);
    AppendProgramText("MUL H,L.a,L.a;\r\n");

    const MAP3D& diffuse = m->maps[kMapDiffuse];
    if (unit[kMapDiffuse] != -1) {
        write("#diffuse map");
        write("TEX map_d, fragment.texcoord[%d],texture[%d],2D", out(kMapDiffuse),
              unit[kMapDiffuse]);
        if (Has(diffuse.flags, MAP3D::kInvert))
            write("SUB map_d,cnt1,map_d");
        AppendProgramText("MUL color,L,map_d;\r\n");
        if (Has(diffuse.flags, MAP3D::kMultiplyColour)) {
            const FPPARAM code = double(diffuse.amount) >= 0.9999 ? FP_DIFFUSE : FP_DIFFUSE_MIX;
            write("MUL color,color,program.env[%d]", p.AddFPparam(code));
        } else if (diffuse.amount < 0.9999f) {
            const int q = p.AddFPparam(FP_DIFFUSE_BLEND);
            write("MUL color,color,program.env[%d].a", q);
            write("MAD color, L,program.env[%d],color", q);
        }
        write("#diffuse maps");
    } else {
        write("MUL color,L,program.env[%d]", p.AddFPparam(FP_DIFFUSE));
    }

    if (unit[kMapSpecular] != -1) {
        const MAP3D& specular = m->maps[kMapSpecular];
        AppendProgramText("#specular maps\r\n");
        write("TEX map_s, fragment.texcoord[%d],texture[%d],2D", out(kMapSpecular),
              unit[kMapSpecular]);
        if (Has(specular.flags, MAP3D::kInvert))
            write("SUB map_s,cnt1,map_s");
        write("MUL map_s,map_s,H");
        if (Has(specular.flags, MAP3D::kMultiplyColour)) {
            write("MAD color,map_s,program.env[%d],color", p.AddFPparam(FP_SPECULAR));
        } else {
            const int q = p.AddFPparam(FP_SPECULAR_MAP);
            write("MAD color,map_s,program.env[%d].a,color", q);
            write("MAD color, H,program.env[%d],color", q);
        }
    } else if (unit[kMapDiffuse] != -1 && Has(diffuse.flags, MAP3D::kDiffuseModulatesSpecular)) {
        write("MUL H,H,program.env[%d]", p.AddFPparam(FP_SPECULAR));
        AppendProgramText("MAD color,H,map_d,color;\r\n");
    } else {
        write("MAD color,H,program.env[%d],color", p.AddFPparam(FP_SPECULAR));
    }

    write("%s", kLightComment);
    write("MUL color,color,fragment.color.primary");

    if (light == 0) {
        if (unit[kMapAmbient] != -1) {
            write("#ambient");
            write("TEX bump, fragment.texcoord[%d],texture[%d],2D", out(kMapAmbient),
                  unit[kMapAmbient]);
            if (Has(m->maps[kMapAmbient].flags, MAP3D::kInvert))
                write("SUB bump,cnt1,bump");
            write("MAD color,bump,program.env[%d],color", p.AddFPparam(FP_AMBIENT_MAP));
        }
        if (unit[kMapEmission] != -1) {
            write("#emission");
            write("TEX bump, fragment.texcoord[%d],texture[%d],2D", out(kMapEmission),
                  unit[kMapEmission]);
            if (Has(m->maps[kMapEmission].flags, MAP3D::kInvert))
                write("SUB bump,cnt1,bump");
            write("MAD color,bump,program.env[%d],color", p.AddFPparam(FP_EMISSION_MAP));
        }
        write("ADD result.color,color,program.env[%d]", p.AddFPparam(FP_AMBIENT_EMISSIVE));
    } else {
        AppendProgramText("MOV result.color,color;\r\n");
    }

    const TPicture* diffusePicture = diffuse.picture;
    if (unit[kMapOpacity] != -1) {
        AppendProgramText("#opacity maps\r\n");
        p.flags |= MTLPASS::kAlphaFromOpacityMap;
        write("TEX color, fragment.texcoord[%d],texture[%d],2D", out(kMapOpacity),
              unit[kMapOpacity]);
        if (Has(m->maps[kMapOpacity].flags, MAP3D::kInvert))
            write("SUB color,cnt1,color");
        write("MUL result.color.a,color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else if (unit[kMapDiffuse] == -1) {
        write("MOV result.color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else if (diffusePicture != nullptr &&
               Has(diffusePicture->flags, TPicture::kAlphaIsTransparency)) {
        write("MUL result.color.a,map_d.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else {
        write("MOV result.color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    }
    AppendProgramText("END\r\n");
    p.fragmentProgram = GetProgramFromText(GL_FRAGMENT_PROGRAM_ARB);

    CHKGL("GenerateProgramForBumpPass", kBumpPassCheckLine, q5gl::kFileProgramsBump);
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

    // Vertex program: a tangent-to-world basis in texture coordinates 1 to 3
    // (one row each) and the direction to the camera in 4.
    BeginProgramText("!!ARBvp1.0\r\n");
    write("TEMP    Temp");
    AppendProgramText(kReflectionPosition);
    write("DP4  wPos.x, %s, pos", kWorld[0]);
    write("DP4  wPos.y, %s, pos", kWorld[1]);
    write("DP4  wPos.z, %s, pos", kWorld[2]);

    write("DP3  Temp.x, %s, vertex.normal", kWorld[0]);
    write("DP3  Temp.y, %s, vertex.normal", kWorld[1]);
    write("DP3  Temp.z, %s, vertex.normal", kWorld[2]);
    AddNormalize("Temp", "Temp");
    write("MOV     result.texcoord[1].z,Temp.x");
    write("MOV     result.texcoord[2].z,Temp.y");
    write("MOV     result.texcoord[3].z,Temp.z");
    write("MOV     result.texcoord[6],Temp");

    write("DP3  Temp.x, %s, vertex.attrib[6]", kWorld[0]);
    write("DP3  Temp.y, %s, vertex.attrib[6]", kWorld[1]);
    write("DP3  Temp.z, %s, vertex.attrib[6]", kWorld[2]);
    AddNormalize("Temp", "Temp");
    write("MOV     result.texcoord[1].y,Temp.x");
    write("MOV     result.texcoord[2].y,Temp.y");
    write("MOV     result.texcoord[3].y,Temp.z");

    write("DP3  Temp.x, %s, vertex.attrib[7]", kWorld[0]);
    write("DP3  Temp.y, %s, vertex.attrib[7]", kWorld[1]);
    write("DP3  Temp.z, %s, vertex.attrib[7]", kWorld[2]);
    AddNormalize("Temp", "Temp");
    write("MOV     result.texcoord[1].x,Temp.x");
    write("MOV     result.texcoord[2].x,Temp.y");
    write("MOV     result.texcoord[3].x,Temp.z");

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
