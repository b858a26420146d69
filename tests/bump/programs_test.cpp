// The texts of the bump-pass and bump-reflection programs, the pass records
// they fill, and that every variant compiles on this GL.
#include "tests/bump/bump_fixture.h"

#include <functional>
#include <ostream>

namespace {

using bumptest::BumpProgramTest;
using bumptest::Diff;
using bumptest::FragmentText;
using bumptest::Lines;
using bumptest::Text;
using bumptest::VertexText;

// "#" and, in Windows-1251, "here we multiply by the light source".
const std::string kLightComment = "\x23\xe7\xe4\xe5\xf1\xfc\x20\xf3\xec\xed\xee\xe6\xe0\xe5\xec"
                                  "\x20\xed\xe0\x20\xe8\xf1\xf2\xee\xf7\xed\xe8\xea\x20\xf1\xe2"
                                  "\xe5\xf2\xe0";

// A white light five units up the z axis. The bump tests only need a valid light of this type,
// since its position reaches the program as a parameter and leaves no number in the text.
LIGHT3D Point() { return host::PointLight({0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f}); }
LIGHT3D Spot() {
    return host::SpotLight({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, 0.8f, 0.4f, {1, 1, 1});
}
// The type is overwritten after construction, so a test can ask for the other directional type
// value with the same direction and colour.
LIGHT3D Directional(int32_t type = LIGHT3D::kDirectional) {
    LIGHT3D light = host::DirectionalLight({0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    light.type = type;
    return light;
}

// Copies just the first fpCount entries, so one comparison checks the number, the values and the
// order of the codes. Order matters because entry i is the value the fragment program reads from
// program.env[i].
std::vector<int> FpCodes(const MTLPASS& p) { return {p.fpParams, p.fpParams + p.fpCount}; }
// The same for the vertex side, where entry i belongs to program.env[80 + i].
std::vector<int> VpCodes(const MTLPASS& p) { return {p.vpParams, p.vpParams + p.vpCount}; }
// Turns the first `count` elements into ints, whatever integer type the record stores, so they
// compare directly with the int lists in the tests. A count of 0 gives an empty vector.
template <typename T> std::vector<int> Bytes(const T* values, int count) {
    return std::vector<int>(values, values + count);
}

// The smallest light pass, compared as whole texts, so a changed space or line order shows up
// here. The table-driven cases further down check selected lines only.
TEST_F(BumpProgramTest, PointLightWithOnlyABumpMapWritesTheTwoKnownTexts) {
    UseMap(kMapBump);
    AddLight(Point());
    const MTLPASS& p = BumpPass(0);

    // The vertex program normalises L, the direction to the light, and V, the direction to the
    // camera, and makes H from their normalised sum. L and H are then projected on attrib[6],
    // attrib[7] and the normal, which puts them in the space of the bump map. They leave in
    // texcoord[1] and [2] because the one coordinate set takes texcoord[0].
    const std::string vertex = Text({
        "!!ARBvp1.0",
        "PARAM   CameraPos= {0,0,0,1};",
        "PARAM   c1 = {0.5, 1.0, 2.0, 0.0};",
        "TEMP    Temp;",
        "TEMP    V;",
        "TEMP    L;",
        "TEMP    H;",
        "PARAM   LightPos = program.env[80];",
        "MOV     result.texcoord[0],vertex.texcoord[0];",
        "ATTRIB  pos = vertex.position;",
        "DP4     Temp.x, state.matrix.mvp.row[0], pos;",
        "DP4     Temp.y, state.matrix.mvp.row[1], pos;",
        "DP4     Temp.z, state.matrix.mvp.row[2], pos;",
        "DP4     Temp.w, state.matrix.mvp.row[3], pos;",
        "MOV     result.position,Temp;",
        "ADD   L.xyz, LightPos, -pos;",
        "DP3   L.w, L, L;",
        "RSQ   L.w, L.w;",
        "MUL   L.xyz, L, L.w;",
        "MOV  result.color, state.material.diffuse;",
        "DP4 Temp.x,state.matrix.modelview.inverse.row[0], CameraPos;",
        "DP4 Temp.y,state.matrix.modelview.inverse.row[1], CameraPos;",
        "DP4 Temp.z,state.matrix.modelview.inverse.row[2], CameraPos;",
        "ADD Temp.xyz,Temp,-pos;",
        "DP3 Temp.w,Temp,Temp;",
        "RSQ Temp.w,Temp.w;",
        "MUL V.xyz,Temp,Temp.w;",
        "ADD   H.xyz, V, L;",
        "DP3   H.w, H, H;",
        "RSQ   H.w, H.w;",
        "MUL   H.xyz, H, H.w;",
        "DP3   Temp.x, vertex.attrib[6], L;",
        "DP3   Temp.y, vertex.attrib[7], L;",
        "DP3   Temp.z, vertex.normal, L;",
        "MOV result.texcoord[1],Temp;",
        "DP3   Temp.x, vertex.attrib[6], H;",
        "DP3   Temp.y, vertex.attrib[7], H;",
        "DP3   Temp.z, vertex.normal, H;",
        "MOV result.texcoord[2],Temp;",
        "END",
    });
    // The bump texel is widened from 0..1 to -1..1 by 2t - 1, so 0.5 becomes 0. Its dot products
    // with L and H become the x and y of a lookup in the table on the unit after the last map,
    // here unit 1. The table's rgb scales the diffuse term and its alpha, squared, the specular
    // one: an alpha of 0.5 gives 0.25. Ambient and emission are added after the multiplication by
    // the primary colour, so that colour does not scale them.
    const std::string fragment = Text({
        "!!ARBfp1.0",
        "TEMP L;",
        "TEMP H;",
        "TEMP bump;",
        "TEMP color;",
        "TEMP map_d;",
        "TEMP map_s;",
        "PARAM  cnt1={1,1,1,1};",
        "PARAM  cnt2={2,2,2,2};",
        "MOV L,fragment.texcoord[1];",
        "MOV H,fragment.texcoord[2];",
        "TEX bump, fragment.texcoord[0],texture[0],2D;",
        "MAD bump,bump,cnt2,-cnt1;",
        "DP3 L.xyz,L,bump;",
        "DP3 H,H,bump;",
        "MOV H.x,L.x;",
        "TEX L,H,texture[1],2D;",
        "MUL H,L.a,L.a;",
        "MUL color,L,program.env[0];",
        "MAD color,H,program.env[1],color;",
        kLightComment + ";",
        "MUL color,color,fragment.color.primary;",
        "ADD result.color,color,program.env[2];",
        "MOV result.color.a,program.env[3];",
        "END",
    });
    // The offset of 130 expected below is the length of the first seven vertex lines, counting CR
    // LF: 12 + 31 + 36 + 15 + 12 + 12 + 12.
    EXPECT_EQ(VertexText(p), vertex) << Diff(vertex, VertexText(p));
    EXPECT_EQ(FragmentText(p), fragment) << Diff(fragment, FragmentText(p));
    // The header as one piece, and the comment line as its bytes.
    EXPECT_EQ(VertexText(p).find("TEMP    H;\r\n") + 12, 130u);
    // In these programs "#" starts a comment that runs to the end of the line, so the semicolon
    // after the text belongs to the comment and the CR LF has to follow it.
    EXPECT_NE(FragmentText(p).find("\r\n" + kLightComment + ";\r\n"), std::string::npos);

    EXPECT_EQ(p.light, 0);
    EXPECT_EQ(p.textures, 1);
    // The record names maps only. The lighting table on unit 1 is not counted in `textures`.
    EXPECT_EQ(p.unitMap[0], kMapBump);
    EXPECT_EQ(p.coordSets, 1);
    EXPECT_EQ(p.coordChannel[0], 0);
    EXPECT_EQ(p.matrices, 0);
    // The single code stands for program.env[80], which the vertex text declares as LightPos.
    EXPECT_EQ(VpCodes(p), (std::vector<int>{VP_LIGHT_POS}));
    // Four codes for env[0] to env[3], in the order in which the fragment text uses them.
    EXPECT_EQ(FpCodes(p),
              (std::vector<int>{FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY}));
    EXPECT_EQ(p.flags, 0u);
}

// One row: a material and lights, the pass for one light, and what its texts
// and record must hold. Lines are whole lines without their CR LF; `vertex`
// and `fragment` must appear in this order.
struct TextCase {
    // Shown by PrintTo when a row fails, so it should say what the row is about.
    const char* name;
    // Takes the base fixture because BumpTexts is declared after this struct. The rows cast back
    // to BumpTexts to reach its public helpers.
    std::function<void(BumpProgramTest&)> setUp;
    // Index of the light in the scene, counted from 0. Index 0 matters: its pass also carries the
    // ambient and emission terms.
    int light;
    // May be a small selection of the program's lines, and empty when a row has nothing to say
    // about that program.
    std::vector<std::string> vertex;
    std::vector<std::string> fragment;
    std::vector<std::string> absent; // from both texts
    std::vector<int> vpParams;
    std::vector<int> fpParams;
    // Map kind by texture unit, starting at unit 0. The lighting table sits on the next unit and
    // is not listed.
    std::vector<int> unitMap;
    // Mesh channel by coordinate set. Maps that share coordinates share one entry, so this list
    // can be shorter than unitMap.
    std::vector<int> coordChannels;
    // Map kind by texture matrix index. Only maps that need a matrix count, so the index can
    // differ from the map's texture unit.
    std::vector<int> matrixMaps;
    // Has a default so that rows expecting no flags can leave it off.
    uint32_t flags = 0;
};

// GoogleTest finds this function through the argument's namespace and prints the row's name in
// place of the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Where the lines of `wanted` fail to appear in order in `text`; empty when
// they all do.
std::string MissingInOrder(const std::string& text, const std::vector<std::string>& wanted) {
    // Splitting first makes the comparison one of whole lines, so a wanted line cannot match as
    // part of a longer one.
    const std::vector<std::string> lines = Lines(text);
    // Moves forward only, which is what enforces the order. For the lines A, B and the wanted list
    // B, A, the search for A starts after B and reports A.
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < lines.size() && lines[at] != w)
            ++at;
        // Stops at the first line not found. Later ones are not looked for, since `at` is already
        // past the end.
        if (at == lines.size())
            return "missing, or out of order: [" + w + "]";
        // Steps past the match, so a line wanted twice has to occur twice.
        ++at;
    }
    return "";
}

// Joins the fixture to the row parameter. The setUp functions are lambdas outside the class and
// cannot call protected members, hence the public forwarding methods.
class BumpTexts : public BumpProgramTest, public ::testing::WithParamInterface<TextCase> {
public:
    // Test rows reach the fixture's protected helpers through these.
    void Map(int kind, float amount = 1.0f, uint32_t flags = 0) { UseMap(kind, amount, flags); }
    void Light(const LIGHT3D& light) { AddLight(light); }
    host::Material& Mtl() { return *material; }
};

// The start shared by many rows. The cast is unchecked and holds because the test that runs setUp
// passes itself, a BumpTexts; a plain BumpProgramTest must not be given to this function.
void BumpAndPoint(BumpProgramTest& t) {
    auto& s = static_cast<BumpTexts&>(t);
    s.Map(kMapBump);
    s.Light(Point());
}

// A placement that differs from the default, for cases that need the coordinates to go through a
// texture matrix.
const host::Placement kDoubled{2.0f, 2.0f, 0.0f, 0.0f, 0.0f};

// Fields are given by position, so a new member of TextCase has to go at the end or be added to
// each row. Rows do not depend on one another, as GoogleTest builds a new fixture for each.
const TextCase kTextCases[] = {
    {"bump and diffuse on one channel share coordinates; phong table on unit 2",
     [](BumpProgramTest& t) {
         // The diffuse map takes unit 1 and moves the table to unit 2. At full amount it stands in
         // for the diffuse colour, so FP_DIFFUSE disappears and the later parameters move down by
         // one: specular goes from env[1] to env[0].
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapDiffuse);
     },
     0,
     {"PARAM   LightPos = program.env[80];", "MOV     result.texcoord[0],vertex.texcoord[0];",
      "MOV result.texcoord[1],Temp;", "MOV result.texcoord[2],Temp;"},
     {"MOV L,fragment.texcoord[1];", "MOV H,fragment.texcoord[2];", "TEX L,H,texture[2],2D;",
      "#diffuse map;", "TEX map_d, fragment.texcoord[0],texture[1],2D;", "MUL color,L,map_d;",
      "#diffuse maps;", "MAD color,H,program.env[0],color;",
      "ADD result.color,color,program.env[1];", "MOV result.color.a,program.env[2];"},
     {"MOV     result.texcoord[1],vertex.texcoord[0];", "MUL color,L,program.env[0];"},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
    {"diffuse on channel 1 with a scaled placement: its own set, matrix and output",
     [](BumpProgramTest& t) {
         BumpAndPoint(t);
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapDiffuse);
         // A second coordinate set takes texcoord[1], so L and H move to texcoord[2] and [3]. The
         // map is on texture unit 1 but uses texture matrix 0, because it is the first map with a
         // matrix.
         s.Mtl().SetChannel(kMapDiffuse, 1).SetPlacement(kMapDiffuse, kDoubled);
     },
     0,
     {"MOV     result.texcoord[0],vertex.texcoord[0];",
      "DP4   result.texcoord[1].x, state.matrix.texture[0].row[0], vertex.texcoord[1];",
      "DP4   result.texcoord[1].y, state.matrix.texture[0].row[1], vertex.texcoord[1];",
      "ATTRIB  pos = vertex.position;", "MOV result.texcoord[2],Temp;",
      "MOV result.texcoord[3],Temp;"},
     {"MOV L,fragment.texcoord[2];", "MOV H,fragment.texcoord[3];", "TEX L,H,texture[2],2D;",
      "TEX map_d, fragment.texcoord[1],texture[1],2D;"},
     {},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0, 1},
     {kMapDiffuse}},
    {"the first light reads ambient and emission maps after the light",
     [](BumpProgramTest& t) {
         // Units follow the maps: bump 0, diffuse 1, ambient 2, emission 3. Ambient and emission
         // are read into the `bump` register, which is free by then, and added after the primary
         // colour is multiplied in, so a light's fading does not touch them.
         BumpAndPoint(t);
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapDiffuse);
         s.Map(kMapAmbient);
         s.Map(kMapEmission);
         // A second light, so that the row shows what the first of several lights does and not
         // merely a lone one.
         s.Light(Point());
     },
     0,
     {},
     {kLightComment + ";", "MUL color,color,fragment.color.primary;", "#ambient;",
      "TEX bump, fragment.texcoord[0],texture[2],2D;", "MAD color,bump,program.env[1],color;",
      "#emission;", "TEX bump, fragment.texcoord[0],texture[3],2D;",
      "MAD color,bump,program.env[2],color;", "ADD result.color,color,program.env[3];",
      "MOV result.color.a,program.env[4];"},
     {},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_AMBIENT_MAP, FP_EMISSION_MAP, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse, kMapAmbient, kMapEmission},
     {0},
     {}},
    {"a second light leaves ambient and emission out of text and units",
     [](BumpProgramTest& t) {
         // The same scene as the row before, but the pass for light 1. Without the two maps the
         // table is back on unit 2, and with their parameters and the ambient sum gone the opacity
         // moves to env[1].
         BumpAndPoint(t);
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapDiffuse);
         s.Map(kMapAmbient);
         s.Map(kMapEmission);
         s.Light(Point());
     },
     1,
     {"PARAM   LightPos = program.env[80];"},
     {"TEX L,H,texture[2],2D;", "MUL color,color,fragment.color.primary;",
      "MOV result.color,color;", "MOV result.color.a,program.env[1];", "END"},
     {"#ambient;", "#emission;", "ADD result.color,color,program.env[1];"},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
    {"a spot light: cone, position and direction, and the cone fades the colour",
     [](BumpProgramTest& t) {
         // The fade is (dot(L, LightDir) - SpotCos.y) * SpotCos.z, clamped to 0..1 with c1.w = 0
         // and c1.y = 1. With SpotCos.y = 0.7, SpotCos.z = 5 and a dot product of 0.8 it is 0.5,
         // so half the diffuse colour leaves the vertex program. L has to be normalised before
         // this step, which is why the order of the lines is checked.
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapBump);
         s.Light(Spot());
     },
     0,
     {"PARAM   SpotCos = program.env[80];", "PARAM   LightPos = program.env[81];",
      "PARAM   LightDir = program.env[82];", "MOV     result.position,Temp;",
      "ADD   L.xyz, LightPos, -pos;", "MUL   L.xyz, L, L.w;", "DP3 Temp.y, L, LightDir;",
      "ADD Temp.x, Temp.y, -SpotCos.y;", "MUL Temp.x, Temp.x, SpotCos.z;",
      "MAX Temp.x, Temp.x, c1.w;", "MIN Temp.x, Temp.x, c1.y;",
      "MUL result.color.primary, Temp.x,state.material.diffuse;",
      "DP4 Temp.x,state.matrix.modelview.inverse.row[0], CameraPos;"},
     {},
     {"MOV  result.color, state.material.diffuse;"},
     {VP_SPOT, VP_LIGHT_POS, VP_LIGHT_DIR},
     {FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump},
     {0},
     {}},
    {"a directional light has only a direction",
     [](BumpProgramTest& t) {
         // With no position to pass, the direction moves up to env[80], and L is copied from it
         // with no per-vertex subtraction or normalising.
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapBump);
         s.Light(Directional());
     },
     0,
     {"PARAM   LightDir = program.env[80];", "MOV     result.position,Temp;", "MOV L,LightDir;",
      "MOV  result.color, state.material.diffuse;",
      "DP4 Temp.x,state.matrix.modelview.inverse.row[0], CameraPos;"},
     {},
     {"PARAM   LightPos = program.env[80];", "ADD   L.xyz, LightPos, -pos;"},
     {VP_LIGHT_DIR},
     {FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump},
     {0},
     {}},
    {"light type 3 is directional too",
     [](BumpProgramTest& t) {
         // Same light, other type value. The expected parameters match the row above, so the two
         // types must take the same path through the generator.
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapBump);
         s.Light(Directional(LIGHT3D::kDirectional2));
     },
     0,
     {"PARAM   LightDir = program.env[80];", "MOV L,LightDir;"},
     {},
     {"ADD   L.xyz, LightPos, -pos;"},
     {VP_LIGHT_DIR},
     {FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump},
     {0},
     {}},
    {"diffuse amount 0.99995 counts as full: no blend",
     [](BumpProgramTest& t) {
         // Together with the next row this pins the limit for a full amount between 0.9998 and
         // 0.99995. Just above it the map replaces the diffuse colour entirely.
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapDiffuse, 0.99995f);
     },
     0,
     {},
     {"MUL color,L,map_d;", "#diffuse maps;", "MAD color,H,program.env[0],color;"},
     {"MUL color,color,program.env[0].a;"},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
    {"diffuse amount 0.9998 blends the map with the diffuse colour",
     [](BumpProgramTest& t) {
         // The result is L * map * env[0].a + L * env[0]. With L = 1, a texel of 0.5, an alpha of
         // 0.6 and a colour of 0.2 that is 0.3 + 0.2 = 0.5. The blend needs a parameter of its
         // own, so specular moves to env[1].
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapDiffuse, 0.9998f);
     },
     0,
     {},
     {"MUL color,L,map_d;", "MUL color,color,program.env[0].a;",
      "MAD color, L,program.env[0],color;", "#diffuse maps;", "MAD color,H,program.env[1],color;"},
     {},
     {VP_LIGHT_POS},
     {FP_DIFFUSE_BLEND, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
    {"a multiplying diffuse map at 0.99995 takes the diffuse colour",
     [](BumpProgramTest& t) {
         // Here the colour scales the texel, giving L * map * env[0], so even a full amount keeps
         // a diffuse parameter.
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapDiffuse, 0.99995f, MAP3D::kMultiplyColour);
     },
     0,
     {},
     {"MUL color,L,map_d;", "MUL color,color,program.env[0];", "#diffuse maps;"},
     {},
     {VP_LIGHT_POS},
     {FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
    {"a multiplying diffuse map at 0.9998 takes the host's mix",
     [](BumpProgramTest& t) {
         // The expected multiplication is the same as in the row above. The amount shows up in the
         // record instead, where FP_DIFFUSE_MIX takes the place of FP_DIFFUSE, so the code list
         // has to be compared as well as the text.
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapDiffuse, 0.9998f, MAP3D::kMultiplyColour);
     },
     0,
     {},
     {"MUL color,color,program.env[0];"},
     {},
     {VP_LIGHT_POS},
     {FP_DIFFUSE_MIX, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
    {"inverted maps are subtracted from one; a diffuse map can modulate specular",
     [](BumpProgramTest& t) {
         // Inverting is cnt1 - texel in all four channels, so 0.25 becomes 0.75. The specular term
         // is scaled by its colour first and then by the inverted diffuse texel. The opacity texel
         // is read into `color`, and its alpha times env[2] becomes the result's alpha. This is
         // the one row that expects a pass flag.
         BumpAndPoint(t);
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapDiffuse, 1.0f, MAP3D::kInvert | MAP3D::kDiffuseModulatesSpecular);
         s.Map(kMapOpacity, 1.0f, MAP3D::kInvert);
     },
     0,
     {},
     {"TEX map_d, fragment.texcoord[0],texture[1],2D;", "SUB map_d,cnt1,map_d;",
      "MUL H,H,program.env[0];", "MAD color,H,map_d,color;", "#opacity maps",
      "TEX color, fragment.texcoord[0],texture[2],2D;", "SUB color,cnt1,color;",
      "MUL result.color.a,color.a,program.env[2];"},
     {},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse, kMapOpacity},
     {0},
     {},
     1u << 31},
    {"a specular map blends by amount, or multiplies the specular colour",
     [](BumpProgramTest& t) {
         // Two specular terms are added: map * H * env[1].a and H * env[1]. With H = 0.5, an
         // inverted texel of 0.8, an alpha of 0.5 and a colour of 0.2 they come to 0.2 + 0.1 =
         // 0.3.
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapSpecular, 0.5f, MAP3D::kInvert);
     },
     0,
     {},
     {"MUL color,L,program.env[0];", "#specular maps",
      "TEX map_s, fragment.texcoord[0],texture[1],2D;", "SUB map_s,cnt1,map_s;",
      "MUL map_s,map_s,H;", "MAD color,map_s,program.env[1].a,color;",
      "MAD color, H,program.env[1],color;"},
     {},
     {VP_LIGHT_POS},
     {FP_DIFFUSE, FP_SPECULAR_MAP, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapSpecular},
     {0},
     {}},
    {"a multiplying specular map takes the specular colour",
     [](BumpProgramTest& t) {
         // When multiplying, the colour scales the texel in a single step, so the separate H *
         // colour line must be absent and the plain FP_SPECULAR code is used.
         BumpAndPoint(t);
         static_cast<BumpTexts&>(t).Map(kMapSpecular, 1.0f, MAP3D::kMultiplyColour);
     },
     0,
     {},
     {"MUL map_s,map_s,H;", "MAD color,map_s,program.env[1],color;", kLightComment + ";"},
     {"MAD color, H,program.env[1],color;"},
     {VP_LIGHT_POS},
     {FP_DIFFUSE, FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapSpecular},
     {0},
     {}},
    {"a diffuse picture with transparent alpha gives the alpha",
     [](BumpProgramTest& t) {
         BumpAndPoint(t);
         auto& s = static_cast<BumpTexts&>(t);
         s.Map(kMapDiffuse);
         // The flag lives on the picture, not on the map, and has to be set before the pass is
         // generated. The texel already in map_d then supplies the alpha, without an opacity map
         // or another lookup.
         s.Mtl().MapPicture(kMapDiffuse)->Record()->flags |= TPicture::kAlphaIsTransparency;
     },
     0,
     {},
     {"MUL result.color.a,map_d.a,program.env[2];", "END"},
     {},
     {VP_LIGHT_POS},
     {FP_SPECULAR, FP_AMBIENT_EMISSIVE, FP_OPACITY},
     {kMapBump, kMapDiffuse},
     {0},
     {}},
};

// Runs one row: build the scene, generate the pass for one light, then check both texts and the
// record that tells the drawing code what to bind.
TEST_P(BumpTexts, WriteTheLinesOfTheirMapsAndLight) {
    const TextCase& c = GetParam();
    // Has to come before BumpPass, which writes the programs from the material and lights as they
    // stand at that moment.
    c.setUp(*this);
    const MTLPASS& p = BumpPass(c.light);
    const std::string vertex = VertexText(p), fragment = FragmentText(p);
    // Stops here when no program was made, because the line checks below would only bury the
    // host's messages.
    ASSERT_FALSE(vertex.empty()) << "no vertex program; messages:\n"
                                 << ::testing::PrintToString(HostMessages());
    ASSERT_FALSE(fragment.empty()) << "no fragment program; messages:\n"
                                   << ::testing::PrintToString(HostMessages());

    EXPECT_EQ(MissingInOrder(vertex, c.vertex), "") << "vertex program:\n" << vertex;
    EXPECT_EQ(MissingInOrder(fragment, c.fragment), "") << "fragment program:\n" << fragment;
    // MissingInOrder is used the other way round: for a single line its "missing" message is the
    // wanted result, and an empty string means that the line was found.
    for (const std::string& line : c.absent) {
        EXPECT_EQ(MissingInOrder(vertex, {line}), "missing, or out of order: [" + line + "]")
            << "vertex program:\n"
            << vertex;
        EXPECT_EQ(MissingInOrder(fragment, {line}), "missing, or out of order: [" + line + "]")
            << "fragment program:\n"
            << fragment;
    }
    EXPECT_EQ(p.light, c.light);
    EXPECT_EQ(VpCodes(p), c.vpParams);
    EXPECT_EQ(FpCodes(p), c.fpParams);
    // The counts come from the record, so a wrong count fails as a vector of a different length.
    EXPECT_EQ(Bytes(p.unitMap, p.textures), c.unitMap);
    EXPECT_EQ(Bytes(p.coordChannel, p.coordSets), c.coordChannels);
    EXPECT_EQ(Bytes(p.matrixMap, p.matrices), c.matrixMaps);
    EXPECT_EQ(p.flags, c.flags);
}

// GoogleTest numbers the instances by position in the table, so inserting a row in the middle
// changes the numbers in the test names after it.
INSTANTIATE_TEST_SUITE_P(Cases, BumpTexts, ::testing::ValuesIn(kTextCases));

TEST_F(BumpProgramTest, ReflectionPassWritesItsFixedTextsAndFields) {
    UseMap(kMapBump);
    UseMap(kMapReflection);
    // A channel other than 0, to show that it turns up in the record while the text goes on
    // reading vertex.texcoord[0].
    material->SetChannel(kMapBump, 2);
    const MTLPASS& p = ReflectionPass(3);

    // env[90] to env[92] are the rows of a matrix. DP4 applies it to the position with its
    // translation, DP3 to directions without it. attrib[6], attrib[7] and the normal, each
    // normalised, become the x, y and z of texcoord[1] to [3], so a dot product with each of those
    // turns a bump normal into the matrix's target space. texcoord[4] is the unit vector to the
    // camera.
    const std::string vertex = Text({
        "!!ARBvp1.0",
        "TEMP    Temp;",
        "ATTRIB  pos = vertex.position;",
        "TEMP    wPos;",
        "DP4     Temp.x, state.matrix.mvp.row[0], pos;",
        "DP4     Temp.y, state.matrix.mvp.row[1], pos;",
        "DP4     Temp.z, state.matrix.mvp.row[2], pos;",
        "DP4     Temp.w, state.matrix.mvp.row[3], pos;",
        "DP4   result.texcoord[0].x, state.matrix.texture[0].row[0], vertex.texcoord[0];",
        "DP4   result.texcoord[0].y, state.matrix.texture[0].row[1], vertex.texcoord[0];",
        "MOV     result.position,Temp;",
        "DP4  wPos.x, program.env[90], pos;",
        "DP4  wPos.y, program.env[91], pos;",
        "DP4  wPos.z, program.env[92], pos;",
        "DP3  Temp.x, program.env[90], vertex.normal;",
        "DP3  Temp.y, program.env[91], vertex.normal;",
        "DP3  Temp.z, program.env[92], vertex.normal;",
        "DP3 Temp.w,Temp,Temp;",
        "RSQ Temp.w,Temp.w;",
        "MUL Temp.xyz,Temp,Temp.w;",
        "MOV     result.texcoord[1].z,Temp.x;",
        "MOV     result.texcoord[2].z,Temp.y;",
        "MOV     result.texcoord[3].z,Temp.z;",
        "MOV     result.texcoord[6],Temp;",
        "DP3  Temp.x, program.env[90], vertex.attrib[6];",
        "DP3  Temp.y, program.env[91], vertex.attrib[6];",
        "DP3  Temp.z, program.env[92], vertex.attrib[6];",
        "DP3 Temp.w,Temp,Temp;",
        "RSQ Temp.w,Temp.w;",
        "MUL Temp.xyz,Temp,Temp.w;",
        "MOV     result.texcoord[1].x,Temp.x;",
        "MOV     result.texcoord[2].x,Temp.y;",
        "MOV     result.texcoord[3].x,Temp.z;",
        "DP3  Temp.x, program.env[90], vertex.attrib[7];",
        "DP3  Temp.y, program.env[91], vertex.attrib[7];",
        "DP3  Temp.z, program.env[92], vertex.attrib[7];",
        "DP3 Temp.w,Temp,Temp;",
        "RSQ Temp.w,Temp.w;",
        "MUL Temp.xyz,Temp,Temp.w;",
        "MOV     result.texcoord[1].y,Temp.x;",
        "MOV     result.texcoord[2].y,Temp.y;",
        "MOV     result.texcoord[3].y,Temp.z;",
        "PARAM   CamPos = program.env[80];",
        "ADD Temp.xyz,CamPos,-wPos;",
        "DP3 Temp.w,Temp,Temp;",
        "RSQ Temp.w,Temp.w;",
        "MUL result.texcoord[4].xyz,Temp,Temp.w;",
        "END",
    });
    // Reflects E = texcoord[4] about N as 2 * N * (N.E) / (N.N) - E. Dividing by N.N spares
    // normalising N: with N = (0,0,2) and E = (0,0,1) the factor is 2/4, and the result is
    // (0,0,1). The cube lookup then takes (x, -z, y), so that vector is looked up as (0,-1,0).
    const std::string fragment = Text({
        "!!ARBfp1.0",
        "TEMP bump;",
        "TEMP N;",
        "TEMP Temp;",
        "PARAM  cnt1={1,1,1,2};",
        "TEX bump, fragment.texcoord[0],texture[0],2D;",
        "MAD bump,bump,cnt1.w,-cnt1.x;",
        "DP3 N.x, fragment.texcoord[1],bump;",
        "DP3 N.y, fragment.texcoord[2],bump;",
        "DP3 N.z, fragment.texcoord[3],bump;",
        "DP3 Temp.x, N,fragment.texcoord[4];",
        "DP3 Temp.y, N,N;",
        "RCP Temp.y,Temp.y;",
        "MUL Temp,Temp.x,Temp.y;",
        "MUL Temp,Temp,N;",
        "MAD Temp,Temp,cnt1.w,-fragment.texcoord[4];",
        "MOV N.x,Temp.x;",
        "MOV N.y,-Temp.z;",
        "MOV N.z,Temp.y;",
        "TEX result.color, N,texture[1],CUBE;",
        "MOV result.color.a,program.env[0];",
        "END",
    });
    EXPECT_EQ(VertexText(p), vertex) << Diff(vertex, VertexText(p));
    EXPECT_EQ(FragmentText(p), fragment) << Diff(fragment, FragmentText(p));

    EXPECT_EQ(p.type, 5);
    // No light belongs to this pass, and -1 cannot be mistaken for an index.
    EXPECT_EQ(p.light, -1);
    EXPECT_EQ(Bytes(p.unitMap, p.textures), (std::vector<int>{kMapBump, kMapReflection}));
    // The bump map's own channel, as in the light passes.
    EXPECT_EQ(Bytes(p.coordChannel, p.coordSets), (std::vector<int>{2}));
    // The shared text reads texture matrix 0 for the bump coordinates, so the record has to name
    // the map that supplies it.
    EXPECT_EQ(Bytes(p.matrixMap, p.matrices), (std::vector<int>{kMapBump}));
    // Only the camera position is listed. The matrix rows in env[90] to env[92] are not part of
    // this list.
    EXPECT_EQ(VpCodes(p), (std::vector<int>{VP_CAMERA_POS}));
    EXPECT_EQ(FpCodes(p), (std::vector<int>{FP_REFLECTION}));
}

// The reflection texts hold nothing taken from a material, so two materials can use the same
// program objects. Their differences stay in the pass records.
TEST_F(BumpProgramTest, ReflectionProgramsAreSharedByEveryMaterial) {
    UseMap(kMapBump);
    UseMap(kMapReflection);
    AddLight(Point());
    const MTLPASS& first = ReflectionPass(1);

    // Differs from the fixture's material in colour, amounts and bump channel, and its pass goes
    // in another slot. None of this may lead to a second program.
    host::Ref<host::Material> other = host::Material::Create({0.2f, 0.4f, 0.6f});
    other->SetMap(kMapBump, textest::PatternPicture(8, 8, 24).get(), 0.3f);
    other->SetMap(kMapReflection, textest::PatternPicture(8, 8, 24).get(), 0.5f);
    other->SetChannel(kMapBump, 3);
    MATERIAL_DATA otherCache(&gl(), other->Record());
    gl().GenerateProgramForBumpPassReflection(&otherCache, 4);
    const MTLPASS& second = otherCache.passes[4];

    // Checked first, since two null programs would compare equal below and refs could not be read.
    ASSERT_NE(first.vertexProgram, nullptr);
    ASSERT_NE(first.fragmentProgram, nullptr);
    EXPECT_EQ(second.vertexProgram, first.vertexProgram);
    EXPECT_EQ(second.fragmentProgram, first.fragmentProgram);
    // One reference for each of the two passes.
    EXPECT_EQ(first.vertexProgram->refs, 2);
    EXPECT_EQ(first.fragmentProgram->refs, 2);
    // This cache belongs to the test and not to the fixture, so the test finishes it before it
    // goes out of scope.
    otherCache.Done(true);
}

// A range with corner colours draws with a variant of the light pass's
// vertex program that reads the light colour times the corner colour from
// vertex.color; every other line, and the pass's own program, stay as they
// are, so ranges without corner colours draw with the very texts as before.
TEST_F(BumpProgramTest, TheCornerColourVariantDiffersOnlyInWhereItReadsTheLightColour) {
    const std::string material = "state.material.diffuse";
    UseMap(kMapBump);
    UseMap(kMapDiffuse, 0.5f);
    for (const LIGHT3D& light : {Point(), Spot(), Directional()}) {
        // Removes from the front until the list is empty, so no index goes stale as it shrinks.
        while (scene.scene->Lights().Count() > 0)
            scene.scene->RemoveLight(static_cast<LIGHT3D*>(scene.scene->Lights().Item(0)));
        // Added twice to get a pass for the first light and one for a later light.
        AddLight(light);
        AddLight(light);
        // Discards the passes made for the previous light type. On the first round there is no
        // cache yet.
        if (cache != nullptr)
            cache->Done(true);
        for (int i = 0; i < 2; ++i) {
            BumpPass(i).type = MTLPASS::kBump; // as the material cache plans it
            // The count has to cover the pass just made, as the test fills the record by hand
            // instead of letting the material cache plan it.
            cache->numPasses = i + 1;
        }
        for (int i = 0; i < 2; ++i) {
            const MTLPASS& p = cache->passes[i];
            const std::string where =
                "light type " + std::to_string(light.type) + ", light " + std::to_string(i);
            // Copies taken before the variant exists, to prove afterwards that making it left the
            // pass's own text and parameters alone.
            const std::string plain = VertexText(p);
            const std::vector<int> vp = VpCodes(p);
            // The variant is made on demand, so a pass that no range has asked about must not have
            // one.
            EXPECT_EQ(p.cornerColourProgram, nullptr) << where << ": made before a range asked";

            q5_PROGRAM* variant = gl().CornerColourProgram(cache, i);
            ASSERT_NE(variant, nullptr) << where << "\n"
                                        << ::testing::PrintToString(HostMessages());
            std::string expected = plain;
            const std::size_t at = expected.find(material);
            ASSERT_NE(at, std::string::npos) << where;
            // The material colour has to occur exactly once. A second reading would survive the
            // single replacement below and make the expected text wrong.
            EXPECT_EQ(expected.find(material, at + 1), std::string::npos) << where;
            // For a point light, "MOV  result.color, state.material.diffuse;" becomes "MOV
            // result.color, vertex.color;". For a spot light the same change falls in the line
            // that multiplies by the fade.
            expected.replace(at, material.size(), "vertex.color");
            EXPECT_EQ(std::string(variant->text), expected) << where << "\n"
                                                            << Diff(expected, variant->text);
            // An empty string means that the GL accepted the text.
            EXPECT_EQ(GlErrorOf(GL_VERTEX_PROGRAM_ARB, variant->text), "") << where;
            EXPECT_EQ(VertexText(p), plain) << where;
            EXPECT_EQ(VpCodes(p), vp) << where << ": the same parameters";
            // The second call must return the stored pointer without taking another reference.
            const int refs = variant->refs;
            EXPECT_EQ(gl().CornerColourProgram(cache, i), variant) << where << ": kept";
            EXPECT_EQ(variant->refs, refs) << where << ": not asked for again";
        }
    }
}

// Every combination of light type, first or later light, the maps beside the
// bump map, and the flags that change the text compiles.
TEST_F(BumpProgramTest, EveryVariantCompiles) {
    // Bit i of `subset` switches on optional[i]: 5, binary 00101, means diffuse and specular, and
    // 0 leaves the bump map alone.
    const int optional[] = {kMapDiffuse, kMapOpacity, kMapSpecular, kMapAmbient, kMapEmission};
    // Inversion and colour multiplication are tried separately, and modulated specular together
    // with inversion. With three light types, two light indices, 32 subsets and two amounts this
    // makes 1536 combinations.
    const uint32_t flagSets[] = {0, MAP3D::kInvert, MAP3D::kMultiplyColour,
                                 MAP3D::kDiffuseModulatesSpecular | MAP3D::kInvert};
    const LIGHT3D lights[] = {Point(), Spot(), Directional()};
    UseMap(kMapBump);
    AddLight(Point());
    for (const LIGHT3D& light : lights) {
        while (scene.scene->Lights().Count() > 0)
            scene.scene->RemoveLight(static_cast<LIGHT3D*>(scene.scene->Lights().Item(0)));
        AddLight(light);
        AddLight(light);
        for (int lightIndex = 0; lightIndex < 2; ++lightIndex) {
            for (unsigned subset = 0; subset < 32; ++subset) {
                for (uint32_t flags : flagSets) {
                    // The full amount and a partial one take different branches for the blended
                    // maps.
                    for (float amount : {1.0f, 0.5f}) {
                        for (int i = 0; i < 5; ++i) {
                            // One material serves all combinations, so a map outside the subset
                            // has to be cleared or it would stay from an earlier round.
                            if (subset & (1u << i))
                                UseMap(optional[i], amount, flags);
                            else
                                material->SetMap(optional[i], nullptr);
                        }
                        // Coordinates apart from the bump map's in half the cases;
                        // at the lower amount the diffuse picture's alpha is its
                        // transparency.
                        material->SetChannel(kMapDiffuse, subset & 1 ? 1 : 0);
                        TPicture* diffuse = material->Record()->maps[kMapDiffuse].picture;
                        // The picture is null when the subset has no diffuse map.
                        if (diffuse != nullptr && amount < 1.0f)
                            diffuse->flags |= TPicture::kAlphaIsTransparency;
                        // Set in both cases, because the scaled placement would otherwise carry
                        // over into the next round with the full amount.
                        material->SetPlacement(kMapSpecular,
                                               amount < 1.0f ? kDoubled : host::Placement{});
                        // The material has changed, so the old passes are dropped before BumpPass
                        // generates new ones.
                        if (cache != nullptr)
                            cache->Done(true);
                        const MTLPASS& p = BumpPass(lightIndex);
                        // With 1536 combinations a failure is of little use without its settings,
                        // so each assertion prints them.
                        const std::string where = "light type " + std::to_string(light.type) +
                                                  ", light " + std::to_string(lightIndex) +
                                                  ", maps " + std::to_string(subset) + ", flags " +
                                                  std::to_string(flags) + ", amount " +
                                                  std::to_string(amount);
                        // Asserted ahead of the compile checks, which read the text through this
                        // program.
                        ASSERT_NE(p.vertexProgram, nullptr)
                            << where << "\n"
                            << ::testing::PrintToString(HostMessages());
                        ASSERT_NE(p.fragmentProgram, nullptr)
                            << where << "\n"
                            << ::testing::PrintToString(HostMessages());
                        // The text is compiled again on its own, so the GL's error is reported
                        // next to the program that caused it.
                        ASSERT_EQ(GlErrorOf(GL_VERTEX_PROGRAM_ARB, VertexText(p)), "")
                            << where << "\n"
                            << VertexText(p);
                        ASSERT_EQ(GlErrorOf(GL_FRAGMENT_PROGRAM_ARB, FragmentText(p)), "")
                            << where << "\n"
                            << FragmentText(p);
                    }
                }
            }
        }
    }

    // The reflection program has no variants, so one compile is enough, on the material as the
    // last combination left it.
    UseMap(kMapReflection);
    cache->Done(true);
    const MTLPASS& r = ReflectionPass(2);
    ASSERT_NE(r.vertexProgram, nullptr) << ::testing::PrintToString(HostMessages());
    ASSERT_NE(r.fragmentProgram, nullptr) << ::testing::PrintToString(HostMessages());
    EXPECT_EQ(GlErrorOf(GL_VERTEX_PROGRAM_ARB, VertexText(r)), "");
    EXPECT_EQ(GlErrorOf(GL_FRAGMENT_PROGRAM_ARB, FragmentText(r)), "");
    // Checked once at the end, so a message from any combination fails the test even if its
    // programs compiled.
    EXPECT_TRUE(HostMessages().empty()) << ::testing::PrintToString(HostMessages());
}

} // namespace
