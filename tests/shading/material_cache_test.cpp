// The material cache: which materials take program passes, what a map
// change rebuilds, the change codes, the phong lookup texture, and the
// caches' end with their GL names.
#include "tests/shading/shading_fixture.h"

#include <cmath>
#include <functional>
#include <limits>

#include "drvOpenGL/glProgram.h"
#include "host/light.h"

#include <GL/glx.h>

namespace shadetest {
namespace {

// Left in a pass by the test; a rebuild zero-fills the passes.
constexpr int32_t kMarker = 77;

// The using-declarations make the fixture's members public because the lambdas in the case tables
// reach them through a MaterialCache reference, and C++ refuses protected access through a base of
// the test's own class. Several tests here detect a rebuild in the same way: plan once, write
// kMarker into a field of a pass, change something, plan again and see whether the marker is still
// there.
class MaterialCache : public ShadingTest {
public:
    // For the changes of the case tables.
    using ShadingTest::MapPicture;
    using ShadingTest::spec;
    // Each call adds the same white point light, so repeated calls raise the light count without
    // bringing in a second light type.
    void AddLight() { scene.scene->AddLight(host::PointLight({0, 0, 5}, {1, 1, 1})); }
};

// Plans each material once and checks the returned pass count against numPasses. A reflection map
// alone stays with fixed function, but next to a diffuse map it becomes a second pass behind the
// program pass.
TEST_F(MaterialCache, WhichMaterialsTakeProgramPasses) {
    struct Map {
        int kind;
        float amount;
        uint32_t flags;
    };
    struct Case {
        const char* what;
        std::vector<Map> maps;
        int passes;
    } cases[] = {
        {"no maps", {}, 0},
        {"only a reflection map", {{kMapReflection, 1.0f, 0}}, 0},
        // drawn by the program at every amount, so the tinted highlight is
        // the same on both sides of full strength
        {"full diffuse that tints the specular light", {{kMapDiffuse, 1.0f, 0x10}}, 1},
        {"the same at 0.5", {{kMapDiffuse, 0.5f, 0x10}}, 1},
        {"full diffuse without 0x10", {{kMapDiffuse, 1.0f, 0}}, 1},
        {"diffuse and specular", {{kMapDiffuse, 1.0f, 0x10}, {kMapSpecular, 1.0f, 0}}, 1},
        {"diffuse and reflection", {{kMapDiffuse, 0.5f, 0}, {kMapReflection, 1.0f, 0}}, 2},
        {"ambient occlusion", {{kMapOcclusion, 1.0f, 0}}, 1},
    };
    for (const Case& c : cases) {
        auto material = NewMaterial();
        for (const Map& map : c.maps)
            material->SetMap(map.kind, MapPicture().get(), map.amount, map.flags);
        MATERIAL_DATA& md = Cache(*material);
        EXPECT_EQ(gl().UpdateMTLInfo(&md), c.passes) << c.what;
        EXPECT_EQ(md.numPasses, c.passes) << c.what;
        if (c.passes >= 1) {
            const MTLPASS& pass = md.passes[0];
            EXPECT_EQ(pass.type, 7) << c.what;
            // Fatal, since a check below reads the program's id through this pointer.
            ASSERT_NE(pass.fragmentProgram, nullptr) << c.what;
            EXPECT_EQ(pass.vertexProgram, nullptr) << c.what;
            EXPECT_TRUE(IsProgram(pass.fragmentProgram->id)) << c.what;
            EXPECT_TRUE(pass.flags & MTLPASS::kLitForPrograms) << c.what;
        }
        // The reflection is a fixed-function pass of type 4, so it must carry no programs and
        // neither of the two flags that go with program passes.
        if (c.passes == 2) {
            const MTLPASS& reflection = md.passes[1];
            EXPECT_EQ(reflection.type, 4);
            EXPECT_EQ(reflection.fragmentProgram, nullptr);
            EXPECT_EQ(reflection.vertexProgram, nullptr);
            EXPECT_EQ(reflection.flags & (MTLPASS::kLitForPrograms | MTLPASS::kAlphaFromOpacityMap),
                      0u);
        }
    }
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
    EXPECT_TRUE(HostMessages().empty());
}

// Each case takes away one thing the programs need, and UpdateMTLInfo must then answer 0 without
// filling the cache. One cache serves both cases and the last check.
TEST_F(MaterialCache, WithoutProgramSupportEveryMaterialIsFixedFunction) {
    auto material = NewMaterial();
    material->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
    MATERIAL_DATA& md = Cache(*material);
    struct Case {
        const char* what;
        std::function<void(Q5GL&)> change;
    } cases[] = {
        {"no fragment programs", [](Q5GL& g) { g.mExtFlags &= ~Q5GL::kExtFragmentProgram; }},
        {"three image units", [](Q5GL& g) { g.mMaxTextureImageUnits = 3; }},
    };
    for (const Case& c : cases) {
        // Saved here and put back below, so that each case tests its own change alone and the
        // final call runs with the driver's real limits.
        const uint32_t flags = gl().mExtFlags;
        const int units = gl().mMaxTextureImageUnits;
        c.change(gl());
        EXPECT_EQ(gl().UpdateMTLInfo(&md), 0) << c.what;
        EXPECT_FALSE(md.maps[kMapDiffuse].hasPicture) << c.what << ": the cache was not touched";
        gl().mExtFlags = flags;
        gl().mMaxTextureImageUnits = units;
    }
    // With the settings back the same cache plans its pass, which shows that the zeros above came
    // from the settings and not from the material.
    EXPECT_EQ(gl().UpdateMTLInfo(&md), 1);
}

TEST_F(MaterialCache, OnlyChangesThatChangeTheTextRebuild) {
    struct Case {
        const char* what;
        std::function<void(host::Material&)> before; // from a diffuse map at 0.3
        std::function<void(host::Material&, MaterialCache&)> change;
        bool rebuilds;
    } cases[] = {
        {"amount 0.3 to 0.6", nullptr,
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).amount = 0.6f; }, false},
        {"amount 0.6 to 1.0", [](host::Material& m) { m.Map(kMapDiffuse).amount = 0.6f; },
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).amount = 1.0f; }, true},
        {"amount 1.0 to 0.6", [](host::Material& m) { m.Map(kMapDiffuse).amount = 1.0f; },
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).amount = 0.6f; }, true},
        {"diffuse colour", nullptr,
         [](host::Material& m, MaterialCache&) {
             m.SetDiffuse({0.1f, 0.2f, 0.3f});
         },
         false},
        {"shininess without a bump map", nullptr,
         [](host::Material& m, MaterialCache&) { m.SetShininess(5.0f); }, false},
        {"uscale", nullptr,
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).uscale = 2.0f; }, true},
        {"voffset", nullptr,
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).voffset = 0.5f; }, true},
        {"angle", nullptr,
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).angle = 0.5f; }, true},
        {"flags", nullptr,
         [](host::Material& m, MaterialCache&) { m.Map(kMapDiffuse).flags |= MAP3D::kInvert; },
         true},
        {"channel", nullptr,
         [](host::Material& m, MaterialCache&) { m.SetChannel(kMapDiffuse, 2); }, true},
        {"a specular map added", nullptr,
         [](host::Material& m, MaterialCache& t) { m.SetMap(kMapSpecular, t.MapPicture().get()); },
         true},
        {"textures switched off", nullptr,
         [](host::Material&, MaterialCache& t) { t.spec.textureFlags = 0; }, true},
        {"the picture replaced by one with alpha", nullptr,
         [](host::Material& m, MaterialCache& t) {
             // The amount stays at 0.3, so the picture is the one thing that differs from the
             // first plan.
             m.SetMap(kMapDiffuse, t.MapPicture(true).get(), 0.3f);
         },
         true},
        {"the picture's alpha made transparency in place", nullptr,
         [](host::Material& m, MaterialCache&) {
             // The flag is set on the picture already in the map. Neither the map's picture
             // pointer nor its own flags change, so the cache has to notice a change in the
             // picture itself.
             m.Map(kMapDiffuse).picture->flags |= TPicture::kAlphaIsTransparency;
         },
         true},
        {"a light added", nullptr, [](host::Material&, MaterialCache& t) { t.AddLight(); }, true},
    };
    for (const Case& c : cases) {
        // The spec outlives a case, and the one that switches textures off leaves it at 0, so it
        // is set again each time. The light of the last case is not taken away: a case placed
        // after it would start with one light.
        spec.textureFlags = RENDER_SPEC::kTexturesOn;
        auto material = NewMaterial();
        material->SetMap(kMapDiffuse, MapPicture().get(), 0.3f);
        if (c.before)
            c.before(*material);
        // The first plan comes after the case's own preparation, so the second call sees nothing
        // but the change under test.
        MATERIAL_DATA& md = Cache(*material);
        ASSERT_EQ(gl().UpdateMTLInfo(&md), 1) << c.what;
        md.passes[0].light = kMarker;
        c.change(*material, *this);
        const int passes = gl().UpdateMTLInfo(&md);
        // A rebuild clears the passes even if the new plan has none, as with textures off, so a
        // missing marker is a sure sign of one. The marker value 77 is no light index that could
        // come up here.
        EXPECT_EQ(md.passes[0].light != kMarker, c.rebuilds) << c.what;
        EXPECT_EQ(passes, md.numPasses) << c.what;
        if (c.rebuilds) {
            // A rebuild copies the map's amount into the cache, for example 1.0 after the change
            // from 0.6. Without a rebuild the cached amount may lag behind the material, so it is
            // not compared.
            EXPECT_EQ(md.maps[kMapDiffuse].amount, material->Map(kMapDiffuse).amount) << c.what;
        }
    }
}

// IsChanged answers with a single code: 0 for no change, 1 for shininess, 2 for a bump map that is
// gone, 4 for a bump map without a phong texture, 8 for another bump picture and 16 for another
// light count. The steps share one cache, so each expectation depends on what the last Update
// recorded.
TEST_F(MaterialCache, ChangeCodes) {
    auto material = NewMaterial();
    MATERIAL_DATA& md = Cache(*material);
    auto bump = MapPicture();
    auto other = MapPicture();
    // No Update has run yet, so the count is set by hand to match a scene without lights;
    // otherwise a difference in the count could hide the codes tested next.
    md.lightCount = 0;
    EXPECT_EQ(md.IsChanged(), 0) << "no phong texture, no bump map";
    material->SetMap(kMapBump, bump.get());
    EXPECT_EQ(md.IsChanged(), 4) << "a bump map and no phong texture";
    md.Update(false);
    EXPECT_NE(md.phongTexture, 0u);
    EXPECT_EQ(md.bumpPicture, bump->Record());
    EXPECT_EQ(md.IsChanged(), 0);
    material->SetShininess(10.0f);
    EXPECT_EQ(md.IsChanged(), 1) << "shininess";
    // Set away from 10 before the picture is swapped, so that the next code is the picture's and
    // not a leftover of the shininess change.
    material->SetShininess(32.0f);
    material->SetMap(kMapBump, other.get());
    EXPECT_EQ(md.IsChanged(), 8) << "another bump picture";
    // The swapped picture has not been taken up yet, so two changes are now pending. The answer is
    // 16 and not 16 + 8 = 24: the codes are tested in order and not added up.
    AddLight();
    EXPECT_EQ(md.IsChanged(), 16) << "the light count comes first";
    md.Update(false);
    EXPECT_EQ(md.lightCount, 1);
    EXPECT_EQ(md.bumpPicture, other->Record());
    material->SetMap(kMapBump, nullptr);
    EXPECT_EQ(md.IsChanged(), 2) << "the bump map gone";
    // Update zeroes the field when it deletes the texture, so the name is kept here to ask GL
    // about it afterwards.
    const GLuint phong = md.phongTexture;
    md.Update(false);
    EXPECT_EQ(md.phongTexture, 0u);
    EXPECT_FALSE(IsTexture(phong));
    EXPECT_EQ(md.IsChanged(), 0);
}

// The number of passes follows the lights, and each pass records the index of the light it draws.
// The diffuse map adds no pass of its own.
TEST_F(MaterialCache, ABumpMaterialTakesOneBumpPassPerLight) {
    AddLight();
    AddLight();
    auto material = NewMaterial();
    material->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
    material->SetMap(kMapBump, MapPicture().get());
    MATERIAL_DATA& md = Cache(*material);
    EXPECT_EQ(gl().UpdateMTLInfo(&md), 2);
    EXPECT_EQ(md.numPasses, 2);
    EXPECT_EQ(md.lightCount, 2);
    EXPECT_NE(md.phongTexture, 0u);
    EXPECT_TRUE(md.maps[kMapBump].hasPicture);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(md.passes[i].type, MTLPASS::kBump);
        EXPECT_EQ(md.passes[i].light, i);
        EXPECT_TRUE(md.passes[i].HasItsPrograms());
    }
    // Two point lights share the vertex program; only the first light adds
    // the constant colour, so the fragment programs differ.
    EXPECT_EQ(md.passes[1].vertexProgram, md.passes[0].vertexProgram);
    // One shared vertex program and two fragment programs: the list counts both kinds together.
    EXPECT_EQ(ProgramCount(), 3u);
    // Nothing changed: the same answer without planning again.
    md.passes[0].coordSets = kMarker;
    // An unchanged material must still return the planned count of 2, and the marker shows that
    // the passes were not written again.
    EXPECT_EQ(gl().UpdateMTLInfo(&md), 2);
    EXPECT_EQ(md.passes[0].coordSets, kMarker);
}

TEST_F(MaterialCache, BumpPassesNeverRunPastTheTenPassRecords) {
    // A GL with more lights than the cache has pass records.
    gl().mMaxLights = 12;
    // Twelve lights at one bump pass each ask for more than the ten records, and the reflection
    // map below comes on top of that.
    for (int i = 0; i < 12; ++i)
        AddLight();
    auto material = NewMaterial();
    material->SetMap(kMapBump, MapPicture().get()).SetMap(kMapReflection, MapPicture().get());
    MATERIAL_DATA& md = Cache(*material);
    gl().UpdateMTLInfo(&md);
    // The fields after the pass records are intact.
    EXPECT_EQ(md.lightCount, 12);
    // The type array is shorter than or as long as the scene's light list, so the loop runs over
    // the array's own size. A pass written past the records would overwrite values such as these.
    for (int i = 0; i < MATERIAL_DATA::kMaxLightTypes; ++i)
        EXPECT_EQ(md.lightTypes[i], LIGHT3D::kPoint) << i;
    // An upper limit and not an exact count, so the test does not fix how the records are divided
    // between bump passes and the reflection.
    EXPECT_LE(md.numPasses, MATERIAL_DATA::kMaxPasses);
}

TEST_F(MaterialCache, ASharingViewsPaintCountsItsOwnFramesLights) {
    AddLight();
    AddLight();
    Q5GL& sharing = SharingDriver();
    // No frame is drawn in this test, so the sharing driver gets its spec and light list by hand.
    sharing.mRenderSpec = &spec;
    sharing.mLightList = gl().mLightList;
    // With the owner's list empty, a count of 2 can come from the sharing view's list alone.
    gl().mLightList = nullptr; // the owner has not drawn a frame
    auto material = NewMaterial();
    material->SetMap(kMapBump, MapPicture().get());
    MATERIAL_DATA& md = Cache(*material, &sharing);
    sharing.UpdateMTLInfo(&md);
    EXPECT_EQ(md.lightCount, 2);
    // The view's list stays the view's: in the owner it would outlive the
    // view's scene.
    EXPECT_EQ(gl().mLightList, nullptr) << "the owner got the view's lights";
    // The second paint must compare with the sharing view's lights again. Against the owner's
    // missing list the count would go from 2 to 0 and every paint would rebuild.
    md.passes[0].light = kMarker;
    sharing.UpdateMTLInfo(&md);
    EXPECT_EQ(md.passes[0].light, kMarker) << "nothing changed";
}

TEST_F(MaterialCache, ALightOfAnotherTypeRebuildsABumpMaterial) {
    // The pointer is kept so that the type can be changed in place later, in the same light
    // object.
    LIGHT3D* light = scene.scene->AddLight(host::PointLight({0, 0, 5}, {1, 1, 1}));
    auto material = NewMaterial();
    material->SetMap(kMapBump, MapPicture().get());
    MATERIAL_DATA& md = Cache(*material);
    gl().UpdateMTLInfo(&md);
    EXPECT_EQ(md.lightTypes[0], LIGHT3D::kPoint);
    md.passes[0].light = kMarker;
    gl().UpdateMTLInfo(&md);
    EXPECT_EQ(md.passes[0].light, kMarker) << "nothing changed";
    // The list still holds one light, so comparing the count would find nothing. The cache also
    // has to compare the recorded types.
    light->type = LIGHT3D::kSpot;
    gl().UpdateMTLInfo(&md);
    EXPECT_NE(md.passes[0].light, kMarker);
    EXPECT_EQ(md.lightTypes[0], LIGHT3D::kSpot);
}

// Both functions return the index at which the program finds the value, and a code added twice
// gets its first index back. Fragment indices start at 0 and vertex indices at 80, so the second
// vertex entry is 80 + 1 = 81.
TEST_F(MaterialCache, AddParamKeepsOneEntryPerCode) {
    MTLPASS pass{};
    EXPECT_EQ(pass.AddFPparam(FP_AMBIENT_EMISSIVE), 0);
    EXPECT_EQ(pass.AddFPparam(FP_OPACITY), 1);
    EXPECT_EQ(pass.AddFPparam(FP_AMBIENT_EMISSIVE), 0);
    EXPECT_EQ(pass.fpCount, 2);
    EXPECT_EQ(pass.AddVPparam(VP_LIGHT_POS), 80);
    EXPECT_EQ(pass.AddVPparam(VP_CAMERA_POS), 81);
    EXPECT_EQ(pass.AddVPparam(VP_LIGHT_POS), 80);
    EXPECT_EQ(pass.vpCount, 2);
    EXPECT_EQ(pass.vpParams[1], VP_CAMERA_POS);

    // Past the records' room: reported, an index no program takes, nothing
    // written past the arrays.
    for (int code = 13; code < 27; ++code)
        pass.AddFPparam(FPPARAM(code));
    // Codes 13 to 26 are 14 new entries on top of the 2 above, which fills the 16 places exactly.
    // The last place must still be given out without an assertion.
    EXPECT_EQ(pass.fpCount, 16);
    EXPECT_TRUE(services().Assertions().empty());
    EXPECT_EQ(pass.AddFPparam(FPPARAM(27)), -1);
    EXPECT_EQ(pass.fpCount, 16);
    // A full record must still search before it refuses. Code 20 came in as the eighth of the
    // loop, behind two earlier entries, so its index is 2 + (20 - 13) = 9.
    EXPECT_EQ(pass.AddFPparam(FPPARAM(20)), 9) << "an entry still found";
    pass.AddVPparam(VP_LIGHT_DIR);
    pass.AddVPparam(VP_SPOT);
    EXPECT_EQ(pass.AddVPparam(VPPARAM(5)), -1);
    EXPECT_EQ(pass.vpCount, 4);
    // One assertion for the seventeenth fragment code and one for the fifth vertex code; the
    // repeated code 20 reports nothing.
    EXPECT_EQ(services().Assertions().size(), 2u);
    EXPECT_EQ(pass.vertexProgram, nullptr);
    EXPECT_EQ(pass.fragmentProgram, nullptr);
}

// Row t's alpha of a phong texture read back, and every column's luminance.
struct PhongImage {
    textest::TexImage image;
    // Reads column 0 for the whole row. A texel has two components here, luminance at [0] and
    // alpha at [1].
    int Alpha(int t) const { return image.Texel(0, t, 2)[1]; }
};

PhongImage ReadPhong(GLuint name) {
    // The format asks for two components a texel, which the 2 passed to Texel relies on.
    return {textest::ReadTexture(name, GL_TEXTURE_2D, GL_LUMINANCE_ALPHA)};
}

TEST_F(MaterialCache, ThePhongTextureHoldsLuminanceSAndAlphaPower) {
    const GLuint name = make_phonglookup_texture(10.0f);
    EXPECT_TRUE(IsTexture(name));
    // The function leaves its texture bound to GL_TEXTURE_2D, so a caller that had another one
    // bound there must bind it again.
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D), GLint(name)) << "left bound";
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    const PhongImage phong = ReadPhong(name);
    ASSERT_EQ(phong.image.width, 256);
    ASSERT_EQ(phong.image.height, 256);
    // The expected values fit (t / 255)^10 x 256, cut to a whole number and held at 255. Row 200
    // gives 0.0881 x 256 = 22.5, so 22, and row 250 gives 0.8203 x 256 = 210.01, so 210. Scaling
    // by 255 would make row 250 only 209.
    struct Row {
        int t, alpha;
    } rows[] = {{0, 0}, {128, 0}, {200, 22}, {250, 210}, {255, 255}};
    for (const Row& r : rows)
        EXPECT_EQ(phong.Alpha(r.t), r.alpha) << "row " << r.t;
    // Steps of 51 reach both the first and the last row, since 5 x 51 = 255.
    for (int t = 0; t < 256; t += 51)
        for (int s = 0; s < 256; ++s)
            ASSERT_EQ(phong.image.Texel(s, t, 2)[0], s) << "texel (" << s << ", " << t << ")";
    // Equal neighbours are allowed, because the low rows all round down to 0.
    for (int t = 1; t < 256; ++t)
        ASSERT_GE(phong.Alpha(t), phong.Alpha(t - 1)) << "alpha rises with t";
    // No cache holds this texture, so the test has to delete it.
    glDeleteTextures(1, &name);
}

// The clamped value is what the cache keeps and builds the texture from; the material keeps the
// number it was given.
TEST_F(MaterialCache, ShininessOutsideItsRangeIsClampedOnce) {
    struct Case {
        const char* what;
        float shininess;
        float kept;
        int alphaOfRow128; // 255 for exponent 0; (128/255)^128 is 0
    } cases[] = {
        {"negative", -5.0f, 0.0f, 255},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f, 255},
        {"above 128", 500.0f, 128.0f, 0},
    };
    for (const Case& c : cases) {
        auto material = NewMaterial();
        material->SetShininess(c.shininess);
        material->SetMap(kMapBump, MapPicture().get());
        MATERIAL_DATA& md = Cache(*material);
        md.Update(false);
        EXPECT_EQ(md.phongShininess, c.kept) << c.what;
        ASSERT_NE(md.phongTexture, 0u);
        EXPECT_EQ(ReadPhong(md.phongTexture).Alpha(128), c.alphaOfRow128) << c.what;
        // Anything to the power 0 is 1, so with exponent 0 even row 0 is full. For the exponent
        // 128 it is 0.
        EXPECT_EQ(ReadPhong(md.phongTexture).Alpha(0), c.kept == 0.0f ? 255 : 0) << c.what;
        // The comparison has to clamp the material's value too. Raw 500 would differ from the kept
        // 128 each time, and a NaN is unequal to everything, itself included.
        EXPECT_EQ(md.IsChanged(), 0) << c.what << ": no rebuild on every paint";
    }
}

TEST_F(MaterialCache, DoneReleasesTexturesAndProgramsButKeepsPhongWhenAsked) {
    auto material = NewMaterial();
    material->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
    MATERIAL_DATA& md = Cache(*material);
    ASSERT_EQ(gl().UpdateMTLInfo(&md), 1);
    const GLuint program = md.passes[0].fragmentProgram->id;
    // The material has no bump map, so the phong and normal textures are put into the cache by
    // hand to give Done something to release.
    md.phongTexture = make_phonglookup_texture(10.0f);
    glGenTextures(1, &md.normalTexture);
    // glGenTextures only reserves a name. The texture exists, and glIsTexture says so, from the
    // first bind on.
    glBindTexture(GL_TEXTURE_2D, md.normalTexture);
    const GLuint phong = md.phongTexture, normal = md.normalTexture;

    // With false everything but the phong texture goes: the normal texture, the program, the
    // passes and the map records. The names were copied beforehand because Done clears the fields.
    md.Done(false);
    EXPECT_TRUE(IsTexture(phong));
    EXPECT_EQ(md.phongTexture, phong);
    EXPECT_FALSE(IsTexture(normal));
    EXPECT_EQ(md.normalTexture, 0u);
    EXPECT_FALSE(IsProgram(program));
    EXPECT_EQ(ProgramCount(), 0u);
    EXPECT_EQ(md.numPasses, 0);
    EXPECT_EQ(md.passes[0].fragmentProgram, nullptr);
    EXPECT_FALSE(md.maps[kMapDiffuse].hasPicture);
    // The second call meets a cache that is already empty apart from the phong texture, and must
    // cope with that.
    md.Done(true);
    EXPECT_FALSE(IsTexture(phong));
    EXPECT_EQ(md.phongTexture, 0u);
}

// The materials differ in colour, but colours are parameters and not program text, so equal maps
// lead to one program with two references.
TEST_F(MaterialCache, TwoMaterialsWithTheSameMapsShareTheirProgram) {
    auto first = NewMaterial({0.2f, 0.4f, 0.6f});
    auto second = NewMaterial({0.9f, 0.1f, 0.1f});
    for (auto* m : {first.get(), second.get()})
        m->SetMap(kMapDiffuse, MapPicture().get(), 0.5f).SetMap(kMapSpecular, MapPicture().get());
    MATERIAL_DATA& a = Cache(*first);
    MATERIAL_DATA& b = Cache(*second);
    ASSERT_EQ(gl().UpdateMTLInfo(&a), 1);
    ASSERT_EQ(gl().UpdateMTLInfo(&b), 1);
    q5_PROGRAM* program = a.passes[0].fragmentProgram;
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(b.passes[0].fragmentProgram, program);
    EXPECT_EQ(program->refs, 2);
    // The program's record may be gone with its last reference, so the id is copied while both
    // materials still hold it.
    const GLuint id = program->id;
    // The reference a must not be used from here on, since its cache is destroyed. The program
    // record stays valid through the second material's reference.
    gl().OnMaterialDelete(first->Record());
    EXPECT_EQ(first->Record()->driverCache, nullptr);
    EXPECT_TRUE(IsProgram(id));
    EXPECT_EQ(program->refs, 1);
    gl().OnMaterialDelete(second->Record());
    EXPECT_FALSE(IsProgram(id));
    EXPECT_EQ(ProgramCount(), 0u);
}

// The notifications as a host sends them, through the driver interface.
TEST_F(MaterialCache, SceneDoneDestroysTheCachesAndTheirGLNamesASharingDriverKeepsThem) {
    AddLight();
    Q5GL& sharing = SharingDriver();
    auto plain = NewMaterial();
    auto unbumped = NewMaterial();
    auto bumped = NewMaterial();
    unbumped->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
    bumped->SetMap(kMapBump, MapPicture().get());
    // Made by the sharing view's paint: owned by the root driver.
    sharing.mRenderSpec = &spec;
    sharing.mLightList = gl().mLightList;
    MATERIAL_DATA& u = Cache(*unbumped, &sharing);
    MATERIAL_DATA& b = Cache(*bumped, &sharing);
    EXPECT_EQ(u.gl, &gl());
    ASSERT_EQ(sharing.UpdateMTLInfo(&u), 1);
    sharing.UpdateMTLInfo(&b);
    // GL names belong to a context, so the owner's must be current before a texture is made for a
    // cache it owns.
    gl().Activate(true);
    glGenTextures(1, &b.normalTexture);
    glBindTexture(GL_TEXTURE_2D, b.normalTexture);
    // Copied now, because u and b refer to destroyed caches once the owner has been notified.
    const GLuint program = u.passes[0].fragmentProgram->id;
    const GLuint phong = b.phongTexture, normal = b.normalTexture;
    ASSERT_NE(phong, 0u);
    // The unbumped fragment program and the bump pass's two.
    EXPECT_EQ(ProgramCount(), 3u) << "in the root's list";

    DRIVER3D& sharingView = sharing;
    // The sharing driver answers 0 and leaves the caches alone, since they belong to the root
    // driver.
    EXPECT_EQ(sharingView.Notify(DNOTIFY_SCENE_DONE, 0), 0);
    EXPECT_EQ(unbumped->Record()->driverCache, &u);
    EXPECT_EQ(bumped->Record()->driverCache, &b);
    gl().Activate(true);
    EXPECT_TRUE(IsProgram(program));
    EXPECT_TRUE(IsTexture(phong));
    EXPECT_TRUE(IsTexture(normal));

    DRIVER3D& owner = gl();
    EXPECT_EQ(owner.Notify(DNOTIFY_SCENE_DONE, 0), 1);
    EXPECT_EQ(unbumped->Record()->driverCache, nullptr);
    EXPECT_EQ(bumped->Record()->driverCache, nullptr);
    // This material was never painted, so the clean-up also has to pass over one without a cache.
    EXPECT_EQ(plain->Record()->driverCache, nullptr);
    EXPECT_FALSE(IsProgram(program));
    EXPECT_FALSE(IsTexture(phong));
    EXPECT_FALSE(IsTexture(normal));
    EXPECT_EQ(ProgramCount(), 0u);
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
    EXPECT_EQ(gl().OnMaterialDelete(nullptr), 0) << "no material, nothing to destroy";
}

// A cache made by another view with a context of its own.
MATERIAL_DATA& CacheOf(host::Material& material, Q5GL& owner) {
    MATERIAL3D* m = material.Record();
    // Overwrites the pointer without looking at it, so the material must not have a cache yet.
    m->driverCache = new MATERIAL_DATA(&owner, m);
    return *m->driverCache;
}

TEST_F(MaterialCache, CachesGoBeforeTheContextTheirGLNamesLiveIn) {
    Q5GL* other = NewView(nullptr);
    ASSERT_NE(other, nullptr);
    auto mine = NewMaterial();
    auto theirs = NewMaterial();
    for (auto* m : {mine.get(), theirs.get()})
        m->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
    other->Activate(true);
    EXPECT_EQ(other->UpdateMTLInfo(&CacheOf(*theirs, *other)), 1);
    gl().Activate(true);
    ASSERT_EQ(gl().UpdateMTLInfo(&Cache(*mine)), 1);
    // Equal maps, yet one program in this driver's list: the other driver keeps its own list for
    // its own context.
    ASSERT_EQ(ProgramCount(), 1u);

    // Moving to another widget makes a new context: the caches of the old
    // one go with it, the other view's stay.
    q5test::TestWindow moved(32, 32);
    ASSERT_EQ(gl().Attach(moved.area(), scene.viewport->Record(), nullptr, 0), 1);
    EXPECT_EQ(mine->Record()->driverCache, nullptr);
    EXPECT_EQ(ProgramCount(), 0u);
    EXPECT_NE(theirs->Record()->driverCache, nullptr);

    // A driver that goes takes its caches along.
    ReleaseView(other);
    EXPECT_EQ(theirs->Record()->driverCache, nullptr);
    theirs->Record()->driverCache = nullptr; // a cache of a freed driver is not touched again
    // The local window goes at the end of the test, before the fixture is torn down, so the driver
    // moves back to the fixture's window first.
    ASSERT_EQ(gl().Attach(window->area(), scene.viewport->Record(), nullptr, 0), 1);
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(MaterialCache, SceneDoneDestroysEveryCacheInItsOwnersContext) {
    Q5GL* other = NewView(nullptr);
    ASSERT_NE(other, nullptr);
    auto theirs = NewMaterial();
    theirs->SetMap(kMapDiffuse, MapPicture().get(), 0.5f);
    other->Activate(true);
    MATERIAL_DATA& cache = CacheOf(*theirs, *other);
    ASSERT_EQ(other->UpdateMTLInfo(&cache), 1);
    const GLuint program = cache.passes[0].fragmentProgram->id;
    // The test needs one texture number in use in two contexts. If the cache were destroyed in the
    // wrong one, the scene driver's texture would vanish and the cache's would stay behind.
    glGenTextures(1, &cache.normalTexture);
    glBindTexture(GL_TEXTURE_2D, cache.normalTexture);
    const GLuint normal = cache.normalTexture;
    // The scene's driver has a texture of its own under the same number.
    gl().Activate(true);
    // Binding a name that is new to this context creates the texture here, separate from the one
    // in the other context.
    glBindTexture(GL_TEXTURE_2D, normal);
    ASSERT_TRUE(IsTexture(normal));

    DRIVER3D& owner = gl();
    EXPECT_EQ(owner.Notify(DNOTIFY_SCENE_DONE, 0), 1);
    EXPECT_EQ(theirs->Record()->driverCache, nullptr);
    EXPECT_TRUE(IsTexture(normal)) << "the scene driver's own texture is kept";
    EXPECT_EQ(glXGetCurrentContext(), gl().mContext) << "the caller's context comes back";
    // Queries answer for the current context, so the other one is made current to see what became
    // of the cache's names.
    other->Activate(true);
    EXPECT_FALSE(IsTexture(normal)) << "the cache's texture went in its own context";
    EXPECT_FALSE(IsProgram(program));
    EXPECT_EQ(other->mProgramList->Count(), 0u);
    gl().Activate(true);
    // Deletes the scene driver's own texture, which is why its context was made current again
    // first.
    glDeleteTextures(1, &normal);
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
}

} // namespace
} // namespace shadetest
