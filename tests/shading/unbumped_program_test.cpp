// The unbumped fragment program: whole texts worked out by hand from the
// generator's rules, the units, coordinate sets and parameters it assigns,
// and every text it can make compiled on Mesa.
#include "tests/shading/shading_fixture.h"

#include <GL/glx.h>
#include <sstream>

#include "drvOpenGL/glProgram.h"

namespace shadetest {
namespace {

// Lines as they stand in the text; each ends in CR LF.
std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Spells CR and LF as visible escapes, so that a line that lacks its CR or ends in a bare LF can
// be told from a correct one in a failure message.
std::string Visible(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Cuts the text after each LF and leaves the ending on its piece, so joining the pieces gives the
// text back and a wrong line ending counts as a difference. Empty text gives no pieces; text
// without a final LF gives a last piece without one.
std::vector<std::string> SplitKeepingEnds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // npos has to be caught before 1 is added: npos + 1 wraps to 0, which would set start back
        // to the beginning and keep the loop running.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Equal texts, or the lines side by side from the first that differs.
::testing::AssertionResult SameText(const std::string& expected, const char* actual) {
    // A null text is compared as an empty one, because building a std::string from a null pointer
    // is undefined.
    const std::string got = actual != nullptr ? actual : "";
    if (got == expected)
        return ::testing::AssertionSuccess();
    const auto want = SplitKeepingEnds(expected);
    const auto have = SplitKeepingEnds(got);
    std::ostringstream diff;
    std::size_t first = 0;
    // Stops at the first unequal piece or at the end of the shorter list. When one text is a
    // prefix of the other, first equals the shorter length and the listing below starts with
    // "(none)" on that side.
    while (first < want.size() && first < have.size() && want[first] == have[first])
        ++first;
    diff << "texts differ from line " << first + 1 << "\n";
    // Lists each remaining line of both texts by position, without lining them up again, so one
    // inserted line makes the lines after it appear shifted. The first pair shown is the one to
    // look at.
    for (std::size_t i = first; i < want.size() || i < have.size(); ++i) {
        diff << "  " << i + 1
             << "  expected: " << (i < want.size() ? Visible(want[i]) : std::string("(none)"))
             << "\n"
             << "  " << i + 1
             << "  got:      " << (i < have.size() ? Visible(have[i]) : std::string("(none)"))
             << "\n";
    }
    return ::testing::AssertionFailure() << diff.str();
}

// The declarations that Lines puts before a body. cnt1 is the constant one that inverted maps are
// subtracted from, as in "SUB map_d,cnt1,map_d;". A change to the generator's header has to be
// made here and in ADiffuseMapWithTransparentAlpha, which spells the header out itself.
const std::vector<std::string> kHead = {
    "!!ARBfp1.0",  "TEMP map_d;", "TEMP tmp;",
    "TEMP map_s;", "TEMP color;", "PARAM  cnt1={1,1,1,1};",
};

// Puts the header and END around a body, so a case states just the lines that depend on its maps.
// The entries carry no line endings; Text adds them.
std::vector<std::string> Lines(std::vector<std::string> body) {
    std::vector<std::string> lines = kHead;
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("END");
    return lines;
}

// One map to put on a material. With the defaults a case such as {kMapOpacity} means full amount,
// no flags and default placement, and a case names only what it changes.
struct MapSpec {
    int kind;
    float amount = 1.0f;
    uint32_t flags = 0;
    host::Placement placement = {};
    bool alphaIsTransparency = false;
};

// Turns a list of MapSpec into a material whose passes have been generated, and keeps a Ref to
// each material it makes. Tests read the result from passes[0] of the cache that Build returns.
class UnbumpedProgram : public ShadingTest {
protected:
    // A material with these maps, its cache brought up to date.
    MATERIAL_DATA& Build(const std::vector<MapSpec>& maps) {
        auto material = NewMaterial();
        for (const MapSpec& m : maps) {
            // The Ref from MapPicture is a temporary that ends with this statement; the test keeps
            // no Ref of its own to the picture.
            material->SetMap(m.kind, MapPicture(m.alphaIsTransparency).get(), m.amount, m.flags);
            material->SetPlacement(m.kind, m.placement);
        }
        materials.push_back(material);
        MATERIAL_DATA& md = Cache(*material);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a reference.
        EXPECT_EQ(gl().UpdateMTLInfo(&md), 1);
        return md;
    }
    // Held until the fixture object is destroyed, which GoogleTest does after TearDown has run.
    std::vector<host::Ref<host::Material>> materials;
};

// The picture's alpha reaches the result through map_d.a times the opacity in env[1]. Without the
// transparent alpha the last line would be a plain MOV of the opacity, as in the WholeTexts cases
// that have no opacity map.
TEST_F(UnbumpedProgram, ADiffuseMapWithTransparentAlpha) {
    MATERIAL_DATA& md = Build({{kMapDiffuse, 1.0f, 0, {}, true}});
    const MTLPASS& p = md.passes[0];
    ASSERT_NE(p.fragmentProgram, nullptr);
    EXPECT_TRUE(SameText(
        Text({"!!ARBfp1.0", "TEMP map_d;", "TEMP tmp;", "TEMP map_s;", "TEMP color;",
              "PARAM  cnt1={1,1,1,1};", "#diffuse MAP start;",
              "TEX map_d, fragment.texcoord[0],texture[0],2D;",
              "MUL color,map_d,fragment.color.primary;", "#diffuse MAP end;",
              "ADD color,color,fragment.color.secondary;", "ADD color,color,program.env[0];",
              "MOV result.color,color;", "MUL result.color.a,map_d.a,program.env[1];", "END"}),
        p.fragmentProgram->text));
    EXPECT_EQ(p.type, 7);
    EXPECT_EQ(p.textures, 1);
    EXPECT_EQ(p.coordSets, 1);
    EXPECT_EQ(p.matrices, 1);
    EXPECT_EQ(p.unitMap[0], kMapDiffuse);
    // fpParams[i] names the value to upload to program.env[i], so its order must match the indices
    // in the text: env[0] is added to the colour and env[1] scales the alpha.
    EXPECT_EQ(p.fpCount, 2);
    EXPECT_EQ(p.fpParams[0], FP_AMBIENT_EMISSIVE);
    EXPECT_EQ(p.fpParams[1], FP_OPACITY);
    // Compares the whole flag word, so this also checks that kAlphaFromOpacityMap stays clear when
    // the alpha comes from the diffuse picture.
    EXPECT_EQ(p.flags, MTLPASS::kLitForPrograms);
    EXPECT_EQ(p.vertexProgram, nullptr);
    EXPECT_EQ(p.fragmentProgram->target, GLenum(GL_FRAGMENT_PROGRAM_ARB));
}

// Each case is compared as a whole text, so the order of the instructions counts as well as their
// content. Texture units do not follow the order in which the text reads the maps: in the last
// case opacity is read last but has unit 0, and ambient is read before emission although they have
// units 4 and 3. Parameters are numbered as the text first needs them, so a leading diffuse
// parameter moves the ambient and opacity entries up.
TEST_F(UnbumpedProgram, WholeTexts) {
    const host::Placement wider{2.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        std::vector<MapSpec> maps;
        std::vector<std::string> body;
        std::vector<FPPARAM> params;
    } cases[] = {
        {"opacity and diffuse: opacity on unit 0, one shared set",
         {{kMapDiffuse}, {kMapOpacity}},
         {"#diffuse MAP start;", "TEX map_d, fragment.texcoord[0],texture[1],2D;",
          "MUL color,map_d,fragment.color.primary;", "#diffuse MAP end;",
          "ADD color,color,fragment.color.secondary;", "ADD color,color,program.env[0];",
          "MOV result.color,color;", "#opacity maps;",
          "TEX color, fragment.texcoord[0],texture[0],2D;",
          "MUL result.color.a,color.a,program.env[1];"},
         {FP_AMBIENT_EMISSIVE, FP_OPACITY}},
        {"diffuse at 0.5 puts code 8 first; specular shares set 0",
         {{kMapDiffuse, 0.5f}, {kMapSpecular}},
         {"#diffuse MAP start;", "TEX map_d, fragment.texcoord[0],texture[0],2D;",
          "MUL color,map_d,fragment.color.primary;", "MUL color,color,program.env[0].a;",
          "MAD color, fragment.color.primary,program.env[0],color;", "#diffuse MAP end;",
          "#specular;", "TEX map_s, fragment.texcoord[0],texture[1],2D;",
          "MUL map_s,map_s,fragment.color.secondary;", "MAD color,map_s,program.env[1].a,color;",
          "MAD color, fragment.color.secondary,program.env[1],color;", "#specular;",
          "ADD color,color,program.env[2];", "MOV result.color,color;",
          "MOV result.color.a,program.env[3];"},
         {FP_DIFFUSE_BLEND, FP_SPECULAR_MAP, FP_AMBIENT_EMISSIVE, FP_OPACITY}},
        {"a specular map scaled otherwise reads set 1",
         {{kMapDiffuse, 0.5f}, {kMapSpecular, 1.0f, 0, wider}},
         {"#diffuse MAP start;", "TEX map_d, fragment.texcoord[0],texture[0],2D;",
          "MUL color,map_d,fragment.color.primary;", "MUL color,color,program.env[0].a;",
          "MAD color, fragment.color.primary,program.env[0],color;", "#diffuse MAP end;",
          "#specular;", "TEX map_s, fragment.texcoord[1],texture[1],2D;",
          "MUL map_s,map_s,fragment.color.secondary;", "MAD color,map_s,program.env[1].a,color;",
          "MAD color, fragment.color.secondary,program.env[1],color;", "#specular;",
          "ADD color,color,program.env[2];", "MOV result.color,color;",
          "MOV result.color.a,program.env[3];"},
         {FP_DIFFUSE_BLEND, FP_SPECULAR_MAP, FP_AMBIENT_EMISSIVE, FP_OPACITY}},
        {"ambient occlusion renames the lighting for the maps after it",
         {{kMapDiffuse, 1.0f, MAP3D::kDiffuseModulatesSpecular}, {kMapOcclusion}},
         {"#ambient occlusion start;", "TEMP map_ao_primary;", "TEMP map_ao_secondary;",
          "TEX color, fragment.texcoord[0],texture[1],2D;", "MUL color,program.env[0].a,color;",
          "MUL map_ao_secondary,fragment.color.secondary,color;",
          // prim x ((1 - a') + a x texel): occlusion only darkens the light
          "ADD tmp,program.env[0].x,color;", "MUL map_ao_primary,fragment.color.primary,tmp;",
          "#ambient occlusion end;", "#diffuse MAP start;",
          "TEX map_d, fragment.texcoord[0],texture[0],2D;", "MUL color,map_d,map_ao_primary;",
          "#diffuse MAP end;", "MAD color,map_d,map_ao_secondary,color;",
          "ADD color,color,program.env[1];", "MOV result.color,color;",
          "MOV result.color.a,program.env[2];"},
         {FP_OCCLUSION, FP_AMBIENT_EMISSIVE, FP_OPACITY}},
        {"inverted multiplying occlusion before a specular map, no diffuse map",
         {{kMapOcclusion, 1.0f, MAP3D::kMultiplyColour | MAP3D::kInvert}, {kMapSpecular}},
         {"#ambient occlusion start;", "TEMP map_ao_primary;", "TEMP map_ao_secondary;",
          "TEX color, fragment.texcoord[0],texture[0],2D;", "SUB color,cnt1,color;",
          "MUL color,program.env[0].a,color;",
          "MUL map_ao_secondary,fragment.color.secondary,color;",
          "MUL map_ao_primary,fragment.color.primary,color;", "#ambient occlusion end;",
          "MOV color,map_ao_primary;", "#specular;",
          "TEX map_s, fragment.texcoord[0],texture[1],2D;", "MUL map_s,map_s,map_ao_secondary;",
          "MAD color,map_s,program.env[1].a,color;",
          "MAD color, map_ao_secondary,program.env[1],color;", "#specular;",
          "ADD color,color,program.env[2];", "MOV result.color,color;",
          "MOV result.color.a,program.env[3];"},
         {FP_OCCLUSION, FP_SPECULAR_MAP, FP_AMBIENT_EMISSIVE, FP_OPACITY}},
        {"a full multiplying diffuse map takes the diffuse colour",
         {{kMapDiffuse, 1.0f, MAP3D::kMultiplyColour}},
         {"#diffuse MAP start;", "TEX map_d, fragment.texcoord[0],texture[0],2D;",
          "MUL color,map_d,fragment.color.primary;", "MUL color,color,program.env[0];",
          "#diffuse MAP end;", "ADD color,color,fragment.color.secondary;",
          "ADD color,color,program.env[1];", "MOV result.color,color;",
          "MOV result.color.a,program.env[2];"},
         {FP_DIFFUSE, FP_AMBIENT_EMISSIVE, FP_OPACITY}},
        {"every map inverted, multiplying where it can",
         {{kMapDiffuse, 0.5f, MAP3D::kMultiplyColour | MAP3D::kInvert},
          {kMapSpecular, 1.0f, MAP3D::kMultiplyColour | MAP3D::kInvert},
          {kMapAmbient, 1.0f, MAP3D::kInvert},
          {kMapEmission},
          {kMapOpacity, 1.0f, MAP3D::kInvert}},
         {"#diffuse MAP start;",
          "TEX map_d, fragment.texcoord[0],texture[1],2D;",
          "SUB map_d,cnt1,map_d;",
          "MUL color,map_d,fragment.color.primary;",
          "MUL color,color,program.env[0];",
          "#diffuse MAP end;",
          "#specular;",
          "TEX map_s, fragment.texcoord[0],texture[2],2D;",
          "SUB map_s,cnt1,map_s;",
          "MUL map_s,map_s,fragment.color.secondary;",
          "MAD color,map_s,program.env[1],color;",
          "#specular;",
          "#ambient;",
          "TEX tmp, fragment.texcoord[0],texture[4],2D;",
          "SUB tmp,cnt1,tmp;",
          "MAD color,tmp,program.env[2],color;",
          "#emission;",
          "TEX tmp, fragment.texcoord[0],texture[3],2D;",
          "MAD color,tmp,program.env[3],color;",
          "ADD color,color,program.env[4];",
          "MOV result.color,color;",
          "#opacity maps;",
          "TEX color, fragment.texcoord[0],texture[0],2D;",
          "SUB color,cnt1,color;",
          "MUL result.color.a,color.a,program.env[5];"},
         {FP_DIFFUSE_MIX, FP_SPECULAR, FP_AMBIENT_MAP, FP_EMISSION_MAP, FP_AMBIENT_EMISSIVE,
          FP_OPACITY}},
    };
    for (const Case& c : cases) {
        MATERIAL_DATA& md = Build(c.maps);
        const MTLPASS& p = md.passes[0];
        // The checks below dereference the program, so a case without one has to end the test
        // here.
        ASSERT_NE(p.fragmentProgram, nullptr) << c.what;
        EXPECT_TRUE(SameText(Text(Lines(c.body)), p.fragmentProgram->text)) << c.what;
        // Must be an ASSERT: the loop below runs to fpCount and indexes c.params with it, and a
        // longer list would read past its end.
        ASSERT_EQ(p.fpCount, int(c.params.size())) << c.what;
        for (int i = 0; i < p.fpCount; ++i)
            EXPECT_EQ(p.fpParams[i], c.params[std::size_t(i)]) << c.what << ", parameter " << i;
        // True when the case lists an opacity map, which here is the first and the last case. The
        // pass flag has to agree in both directions, set for those two and clear for the others.
        const bool opacity = c.maps.size() > 0 && [&] {
            for (const MapSpec& m : c.maps)
                if (m.kind == kMapOpacity)
                    return true;
            return false;
        }();
        EXPECT_EQ((p.flags & MTLPASS::kAlphaFromOpacityMap) != 0, opacity) << c.what;
    }
}

TEST_F(UnbumpedProgram, WithTexturesOffOnlyTheLightingAndConstantsRemain) {
    // Has to be set before Build, because the program text is generated during the update that
    // Build runs.
    spec.textureFlags = 0;
    MATERIAL_DATA& md = Build({{kMapDiffuse, 1.0f, 0, {}, true}, {kMapSpecular}});
    const MTLPASS& p = md.passes[0];
    ASSERT_NE(p.fragmentProgram, nullptr);
    // Both maps are on the material, yet no TEX line appears and the diffuse picture's transparent
    // alpha has no effect: the alpha is env[1] alone.
    EXPECT_TRUE(SameText(
        Text(Lines({"MOV color,fragment.color.primary;",
                    "ADD color,color,fragment.color.secondary;", "ADD color,color,program.env[0];",
                    "MOV result.color,color;", "MOV result.color.a,program.env[1];"})),
        p.fragmentProgram->text));
    EXPECT_EQ(p.textures, 0);
    EXPECT_EQ(p.coordSets, 0);
    EXPECT_EQ(p.fpParams[0], FP_AMBIENT_EMISSIVE);
    EXPECT_EQ(p.fpParams[1], FP_OPACITY);
}

// Each row changes one property of the specular map against a diffuse map on channel 1. A
// difference that moves the coordinates, or a differing 0x4 flag, costs a second set; kInvert
// alters just the colour, so set 0 is still shared.
TEST_F(UnbumpedProgram, CoordinateSetsAreSharedOnlyByEqualPlacements) {
    struct Case {
        const char* what;
        std::function<void(MapSpec&)> specular; // the diffuse map keeps the defaults
        uint16_t channel;
        int specularSet;
    } cases[] = {
        {"same placement", [](MapSpec&) {}, 1, 0},
        {"uscale", [](MapSpec& m) { m.placement.uscale = 2.0f; }, 1, 1},
        {"vscale", [](MapSpec& m) { m.placement.vscale = 2.0f; }, 1, 1},
        {"uoffset", [](MapSpec& m) { m.placement.uoffset = 0.25f; }, 1, 1},
        {"voffset", [](MapSpec& m) { m.placement.voffset = 0.25f; }, 1, 1},
        {"angle", [](MapSpec& m) { m.placement.angle = 0.5f; }, 1, 1},
        {"flag 0x4", [](MapSpec& m) { m.flags |= MAP3D::kSharedPlacement; }, 1, 1},
        {"flag 0x20 only", [](MapSpec& m) { m.flags |= MAP3D::kInvert; }, 1, 0},
        {"channel", [](MapSpec&) {}, 3, 1},
    };
    for (const Case& c : cases) {
        MapSpec specular{kMapSpecular};
        // Applies the row's one change to a fresh MapSpec, so no change carries over into the next
        // row.
        c.specular(specular);
        auto material = NewMaterial();
        material->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
        material->SetMap(kMapSpecular, MapPicture().get(), specular.amount, specular.flags);
        material->SetPlacement(kMapSpecular, specular.placement);
        // Both channels are set explicitly, so that they differ in the "channel" row alone (3
        // against 1).
        material->SetChannel(kMapDiffuse, 1);
        material->SetChannel(kMapSpecular, c.channel);
        materials.push_back(material);
        MATERIAL_DATA& md = Cache(*material);
        ASSERT_EQ(gl().UpdateMTLInfo(&md), 1) << c.what;
        const MTLPASS& p = md.passes[0];
        // The unit is 1 in each row: two maps that share a coordinate set still need a texture
        // unit each. For the "uscale" row the line is "TEX map_s,
        // fragment.texcoord[1],texture[1],2D;".
        const std::string line = "TEX map_s, fragment.texcoord[" + std::to_string(c.specularSet) +
                                 "],texture[1],2D;\r\n";
        ASSERT_NE(p.fragmentProgram, nullptr) << c.what;
        EXPECT_NE(std::string(p.fragmentProgram->text).find(line), std::string::npos) << c.what;
        // Sets are numbered from 0 without gaps, so the count is the specular map's index plus
        // one: 1 when shared, 2 when separate.
        EXPECT_EQ(p.coordSets, c.specularSet + 1) << c.what;
        EXPECT_EQ(p.matrices, p.coordSets) << c.what;
        EXPECT_EQ(p.matrixMap[0], kMapDiffuse) << c.what;
        EXPECT_EQ(p.coordChannel[0], 1) << c.what;
        // Entry 1 of the two maps means something only when a second set was assigned, so it is
        // not looked at in the shared rows.
        if (c.specularSet == 1) {
            EXPECT_EQ(p.matrixMap[1], kMapSpecular) << c.what;
            EXPECT_EQ(p.coordChannel[1], c.channel) << c.what;
        }
        EXPECT_EQ(p.unitMap[0], kMapDiffuse) << c.what;
        EXPECT_EQ(p.unitMap[1], kMapSpecular) << c.what;
    }
}

// Every layout the generator can meet: all subsets of the six maps with the
// flags and amounts that change the text, straight from the snapshot.
TEST_F(UnbumpedProgram, EveryTextCompilesOnMesa) {
    // Bit i of subset selects candidates[i]; subset 5, bits 0 and 2, is opacity with occlusion. 64
    // subsets, 5 flag variants, 2 diffuse amounts and 2 alpha choices make 1280 rounds.
    const int candidates[] = {kMapOpacity,  kMapDiffuse,  kMapOcclusion,
                              kMapSpecular, kMapEmission, kMapAmbient};
    const uint32_t flagVariants[] = {0, MAP3D::kInvert, MAP3D::kMultiplyColour,
                                     MAP3D::kMultiplyColour | MAP3D::kInvert,
                                     MAP3D::kDiffuseModulatesSpecular};
    // Made once and held here for the whole loop, because the map records below point at them
    // round after round.
    auto plain = MapPicture(false);
    auto transparent = MapPicture(true);
    auto material = NewMaterial();
    MATERIAL_DATA& md = Cache(*material);
    for (int subset = 0; subset < 64; ++subset)
        for (uint32_t flags : flagVariants)
            for (float diffuseAmount : {1.0f, 0.5f})
                for (bool alpha : {false, true}) {
                    // Lets go of the previous round's program before the maps are rewritten.
                    // Without it programs would still be listed when the count is checked at the
                    // end.
                    md.ReleasePasses();
                    // Clears maps left from the previous round, so that those outside the subset
                    // have hasPicture false. The cast tells the compiler that overwriting the raw
                    // bytes is intended.
                    std::memset(static_cast<void*>(md.maps), 0, sizeof md.maps);
                    for (int i = 0; i < 6; ++i) {
                        if (!(subset & (1 << i)))
                            continue;
                        MAPSTATE& map = md.maps[candidates[i]];
                        map.hasPicture = true;
                        map.picture = (alpha ? transparent : plain)->Record();
                        // The amount is varied for the diffuse map alone; the others stay at 1, so
                        // subsets without a diffuse map give the same text for both amounts.
                        map.amount = candidates[i] == kMapDiffuse ? diffuseAmount : 1.0f;
                        map.flags = flags;
                        // The memset left the scales at 0. The selected maps all get the same
                        // placement here, so they differ in kind, not in coordinates.
                        map.uscale = map.vscale = 1.0f;
                    }
                    // Calls the generator directly, not through UpdateMTLInfo, so it works from
                    // the map states just written and not from the material, which has no maps
                    // set.
                    gl().GenerateProgramForUnBumpPass(&md);
                    const MTLPASS& p = md.passes[0];
                    ASSERT_NE(p.fragmentProgram, nullptr)
                        << "subset " << subset << ", flags " << flags << ", amount "
                        << diffuseAmount << ": " << gl().mProgramText;
                    // One texture read per map of the subset.
                    const std::string text = p.fragmentProgram->text;
                    int reads = 0;
                    // The search starts with the line break, so just lines that begin with TEX are
                    // counted, not a TEX elsewhere in a line. The text's first line is the
                    // "!!ARBfp1.0" header, so no read can be missed there.
                    for (std::size_t at = text.find("\r\nTEX "); at != std::string::npos;
                         at = text.find("\r\nTEX ", at + 1))
                        ++reads;
                    // The number of set bits is the number of maps: subset 5 must give two reads
                    // and, in the next check, two texture units.
                    EXPECT_EQ(reads, __builtin_popcount(unsigned(subset))) << text;
                    EXPECT_EQ(p.textures, reads);
                }
    // Releases the last round's program, which no later round does, so that the count below can
    // reach zero.
    md.ReleasePasses();
    EXPECT_TRUE(HostMessages().empty());
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_EQ(ProgramCount(), 0u);
}

// The program drawn as a pass would draw it: fixed-function colours in,
// parameters uploaded, the occlusion map on unit 0.
TEST_F(UnbumpedProgram, OcclusionDarkensOnlyTheLight) {
    auto envParameter = reinterpret_cast<PFNGLPROGRAMENVPARAMETER4FVARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glProgramEnvParameter4fvARB")));
    auto bindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glBindProgramARB")));
    // The entry points are looked up at run time, so they are checked before the first call
    // through them.
    ASSERT_NE(envParameter, nullptr);
    ASSERT_NE(bindProgram, nullptr);
    GLuint texel = 0; // one grey texel of 0.5 (128)
    const GLubyte grey[4] = {128, 128, 128, 255};
    glGenTextures(1, &texel);
    glBindTexture(GL_TEXTURE_2D, texel);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    struct Case {
        const char* what;
        float light; // the primary colour: the fixed pipeline's diffuse light
        float amount;
        // Half lit at half amount gives 0.5 x (0.5 + 0.5 x 0.5) = 0.375, which is 96 of 255. Fully
        // lit at full amount leaves the texel itself, 128.
        int expected; // light x ((1 - a') + a x 0.5)
    } cases[] = {
        {"unlit", 0.0f, 1.0f, 0},
        {"fully lit", 1.0f, 1.0f, 128},
        {"half lit at half amount", 0.5f, 0.5f, 96},
        {"unlit at half amount", 0.0f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        auto material = NewMaterial({0, 0, 0});
        material->SetMap(kMapOcclusion, MapPicture().get(), c.amount);
        materials.push_back(material);
        MATERIAL_DATA& md = Cache(*material);
        ASSERT_EQ(gl().UpdateMTLInfo(&md), 1);
        const MTLPASS& p = md.passes[0];
        ASSERT_NE(p.fragmentProgram, nullptr);

        glViewport(0, 0, 64, 64);
        // Only the colour buffer is cleared below, so a depth test could reject the quad because
        // of old depth values.
        glDisable(GL_DEPTH_TEST);
        // With fixed-function lighting off, the colour given to glColor4f reaches the program
        // unchanged as the primary colour.
        glDisable(GL_LIGHTING);
        // With both matrices at identity, the corners at -1 and 1 cover the whole viewport, and
        // pixel (32, 32) lies well inside the quad.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The background is 51 in each channel, away from the expected 0, 96 and 128, so a quad
        // that was not drawn fails even in the unlit rows.
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Occlusion is the material's only map and so reads unit 0; the grey texel is bound there
        // in place of the material's own picture.
        glBindTexture(GL_TEXTURE_2D, texel);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        bindProgram(GL_FRAGMENT_PROGRAM_ARB, p.fragmentProgram->id);
        // Uploads parameter i to env[i], the index the generated text uses for it. A shifted index
        // would feed the opacity or the ambient colour into the occlusion terms.
        for (int i = 0; i < p.fpCount; ++i) {
            GLfloat value[4];
            gl().FPParamValue(p.fpParams[i], material->Record(), p, value);
            envParameter(GL_FRAGMENT_PROGRAM_ARB, GLuint(i), value);
        }
        glColor4f(c.light, c.light, c.light, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        const int e = c.expected;
        // Alpha is ignored, so the 255 plays no part. The tolerance of 2 takes in rounding, such
        // as 128/255 being slightly more than 0.5.
        EXPECT_TRUE(q5test::PixelNearRgb(32, 32, {e, e, e, 255}, 2)) << c.what;
    }
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
    glDeleteTextures(1, &texel);
}

// GL sets the error position on each program load, to -1 when the text is accepted, so this speaks
// for the last program loaded. Four maps and a partial diffuse amount make that text a long one.
TEST_F(UnbumpedProgram, TheLastCompileLeavesNoErrorPosition) {
    Build({{kMapDiffuse, 0.5f}, {kMapOcclusion}, {kMapSpecular}, {kMapOpacity}});
    EXPECT_EQ(q5test::GetInteger(GL_PROGRAM_ERROR_POSITION_ARB), -1);
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
}

} // namespace
} // namespace shadetest
