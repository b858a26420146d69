// The fragment program of a material without a bump map: up to six maps
// combined with the fixed-function lighting (primary colour: diffuse light,
// secondary colour: specular light) in one pass.
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glProgram.h"

namespace {

// Builds a fragment program as text, map by map, and stores it in the material's first pass.
// Texture units and coordinate sets are settled first, because the TEX lines quote their numbers.
// The register color then gathers the lit diffuse, specular, ambient and emission terms and a
// constant one, and alpha is written separately at the end. Parameters are registered in the pass
// as the lines that read them are written, so text and pass data must change together.
constexpr int kCandidates[] = {kMapOpacity,  kMapDiffuse,  kMapOcclusion,
                               kMapSpecular, kMapEmission, kMapAmbient};
constexpr int kTrackedMaps = 16;
// Diffuse amounts this close to 1 count as full.
constexpr double kFullDiffuse = 0.9999;

constexpr char kHeader[] = "!!ARBfp1.0\r\n";
constexpr char kDeclarations[] =
    "TEMP map_d;\r\nTEMP tmp;\r\nTEMP map_s;\r\nTEMP color;\r\nPARAM  cnt1={1,1,1,1};\r\n";
constexpr char kEnd[] = "END\r\n";
constexpr char kOcclusionPrimary[] = "map_ao_primary";
constexpr char kOcclusionSecondary[] = "map_ao_secondary";

bool Has(const MAPSTATE& map, uint32_t flag) { return (map.flags & flag) != 0; }

// The comparison is exact, because maps sharing a set also share its one texture matrix; the
// slightest difference in offset or angle needs a new set.
bool SameCoordinates(const MAPSTATE& a, const MAPSTATE& b) {
    return a.channel == b.channel && a.angle == b.angle && a.uscale == b.uscale &&
           a.vscale == b.vscale && a.uoffset == b.uoffset && a.voffset == b.voffset &&
           Has(a, MAP3D::kSharedPlacement) == Has(b, MAP3D::kSharedPlacement);
}

// Which unit and coordinate set each map of the pass reads.
struct Layout {
    // -1 marks a map without a picture; its entry in set stays 0 and means nothing, so test unit
    // first.
    int unit[kTrackedMaps];
    int set[kTrackedMaps];
};

// Units go out in kCandidates order, one per picture, while sets are reused. With a pass that
// starts empty, opacity and diffuse placed alike and specular placed differently get units 0, 1, 2
// and sets 0, 0, 1.
Layout AssignUnitsAndSets(const MATERIAL_DATA& md, MTLPASS& p) {
    Layout layout{};
    for (int k = 0; k < kTrackedMaps; ++k)
        layout.unit[k] = -1;
    for (int k : kCandidates) {
        const MAPSTATE& map = md.maps[k];
        if (!map.hasPicture)
            continue;
        layout.unit[k] = p.textures;
        p.unitMap[p.textures++] = uint8_t(k);
        int found = -1;
        // matrixMap[s] names the map that opened set s, so comparing with that one map stands for
        // all the set's members.
        for (int s = 0; s < p.coordSets && found < 0; ++s)
            if (SameCoordinates(md.maps[p.matrixMap[s]], map))
                found = s;
        if (found < 0) {
            found = p.coordSets;
            p.matrixMap[found] = uint8_t(k);
            p.coordChannel[found] = uint8_t(map.channel & 0xFF);
            ++p.coordSets;
            ++p.matrices;
        }
        layout.set[k] = found;
    }
    return layout;
}

} // namespace

// The steps depend on each other through registers: occlusion chooses the light that diffuse and
// specular read, and map_d must still hold the diffuse texel for the specular and opacity steps.
void Q5GL::GenerateProgramForUnBumpPass(MATERIAL_DATA* md) {
    MTLPASS& p = md->passes[0];
    const MAPSTATE* maps = md->maps;
    const Layout layout = AssignUnitsAndSets(*md, p);
    const int* unit = layout.unit;
    const int* set = layout.set;
    const char* prim = "fragment.color.primary";
    const char* sec = "fragment.color.secondary";

    BeginProgramText(kHeader);
    AppendProgramText(kDeclarations);

    if (unit[kMapOcclusion] != -1) {
        const MAPSTATE& ao = maps[kMapOcclusion];
        write("#ambient occlusion start");
        // Later steps print these names instead of the fragment colours, so occlusion reaches them
        // without any test of their own.
        prim = kOcclusionPrimary;
        sec = kOcclusionSecondary;
        write("TEMP %s", kOcclusionPrimary);
        write("TEMP %s", kOcclusionSecondary);
        write("TEX color, fragment.texcoord[%d],texture[%d],2D", set[kMapOcclusion],
              unit[kMapOcclusion]);
        if (Has(ao, MAP3D::kInvert))
            write("SUB color,cnt1,color");
        const int q = p.AddFPparam(FP_OCCLUSION);
        write("MUL color,program.env[%d].a,color", q);
        write("MUL %s,fragment.color.secondary,color", kOcclusionSecondary);
        // Here color already holds a x texel. Multiplying uses it alone; otherwise env.x is added
        // first: with env.x = 0.25, a = 0.75 and a texel of 0.4, the light is scaled by 0.25 + 0.3
        // = 0.55.
        if (Has(ao, MAP3D::kMultiplyColour)) {
            write("MUL %s,fragment.color.primary,color", kOcclusionPrimary);
        } else {
            // Occlusion darkens the light: prim x ((1 - a') + a x texel). The
            // texel term must not be added unlit.
            write("ADD tmp,program.env[%d].x,color", q);
            write("MUL %s,fragment.color.primary,tmp", kOcclusionPrimary);
        }
        write("#ambient occlusion end");
    }

    if (unit[kMapDiffuse] != -1) {
        const MAPSTATE& diffuse = maps[kMapDiffuse];
        write("#diffuse MAP start");
        write("TEX map_d, fragment.texcoord[%d],texture[%d],2D", set[kMapDiffuse],
              unit[kMapDiffuse]);
        if (Has(diffuse, MAP3D::kInvert))
            write("SUB map_d,cnt1,map_d");
        write("MUL color,map_d,%s", prim);
        if (Has(diffuse, MAP3D::kMultiplyColour)) {
            const FPPARAM code =
                double(diffuse.amount) >= kFullDiffuse ? FP_DIFFUSE : FP_DIFFUSE_MIX;
            write("MUL color,color,program.env[%d]", p.AddFPparam(code));
        } else if (double(diffuse.amount) < kFullDiffuse) {
            // Gives prim x (texel x env.a + env): the alpha weights the texel and the colour is
            // the untextured share. At full amount neither line is written and color stays texel x
            // prim.
            const int q = p.AddFPparam(FP_DIFFUSE_BLEND);
            write("MUL color,color,program.env[%d].a", q);
            write("MAD color, %s,program.env[%d],color", prim, q);
        }
        write("#diffuse MAP end");
    } else {
        write("MOV color,%s", prim);
    }

    if (unit[kMapSpecular] != -1) {
        const MAPSTATE& specular = maps[kMapSpecular];
        write("#specular");
        write("TEX map_s, fragment.texcoord[%d],texture[%d],2D", set[kMapSpecular],
              unit[kMapSpecular]);
        if (Has(specular, MAP3D::kInvert))
            write("SUB map_s,cnt1,map_s");
        write("MUL map_s,map_s,%s", sec);
        if (Has(specular, MAP3D::kMultiplyColour)) {
            write("MAD color,map_s,program.env[%d],color", p.AddFPparam(FP_SPECULAR));
        } else {
            // The same blend for specular light, added to the diffuse result: alpha weights the
            // textured part, and the colour scales the plain highlight.
            const int q = p.AddFPparam(FP_SPECULAR_MAP);
            write("MAD color,map_s,program.env[%d].a,color", q);
            write("MAD color, %s,program.env[%d],color", sec, q);
        }
        write("#specular");
    } else if (unit[kMapDiffuse] != -1 &&
               Has(maps[kMapDiffuse], MAP3D::kDiffuseModulatesSpecular)) {
        // Without a specular map, the diffuse texel, already inverted if the map asks for it,
        // tints the highlight.
        write("MAD color,map_d,%s,color", sec);
    } else {
        write("ADD color,color,%s", sec);
    }

    // Ambient and emission texels are scaled by their parameters only, never by prim or sec, so
    // occlusion does not darken them.
    if (unit[kMapAmbient] != -1) {
        write("#ambient");
        write("TEX tmp, fragment.texcoord[%d],texture[%d],2D", set[kMapAmbient], unit[kMapAmbient]);
        if (Has(maps[kMapAmbient], MAP3D::kInvert))
            write("SUB tmp,cnt1,tmp");
        write("MAD color,tmp,program.env[%d],color", p.AddFPparam(FP_AMBIENT_MAP));
    }
    if (unit[kMapEmission] != -1) {
        write("#emission");
        write("TEX tmp, fragment.texcoord[%d],texture[%d],2D", set[kMapEmission],
              unit[kMapEmission]);
        if (Has(maps[kMapEmission], MAP3D::kInvert))
            write("SUB tmp,cnt1,tmp");
        write("MAD color,tmp,program.env[%d],color", p.AddFPparam(FP_EMISSION_MAP));
    }

    write("ADD color,color,program.env[%d]", p.AddFPparam(FP_AMBIENT_EMISSIVE));
    // This also writes alpha, which one of the three branches below then replaces. From here on
    // color is free, and the opacity step reuses it for its texel.
    write("MOV result.color,color");

    const TPicture* diffusePicture = maps[kMapDiffuse].picture;
    if (unit[kMapOpacity] != -1) {
        write("#opacity maps");
        p.flags |= MTLPASS::kAlphaFromOpacityMap;
        write("TEX color, fragment.texcoord[%d],texture[%d],2D", set[kMapOpacity],
              unit[kMapOpacity]);
        if (Has(maps[kMapOpacity], MAP3D::kInvert))
            write("SUB color,cnt1,color");
        write("MUL result.color.a,color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else if (unit[kMapDiffuse] != -1 && diffusePicture != nullptr &&
               (diffusePicture->flags & TPicture::kAlphaIsTransparency)) {
        write("MUL result.color.a,map_d.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    } else {
        write("MOV result.color.a,program.env[%d]", p.AddFPparam(FP_OPACITY));
    }
    AppendProgramText(kEnd);

    p.type = MTLPASS::kUnbumped;
    p.flags |= MTLPASS::kLitForPrograms;
    // The text must be complete, END included, before it is turned into a program.
    p.fragmentProgram = GetProgramFromText(GL_FRAGMENT_PROGRAM_ARB);
    md->numPasses = 1;
    CHKGL("*", 353, q5gl::kFilePrograms);
}
