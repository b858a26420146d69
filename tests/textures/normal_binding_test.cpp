// Binding a material's maps (white-box: the pass code that calls
// BindTexture comes with solid painting): normal maps built from the bump
// picture's height field per material and bump amount, kept until the
// amount changes or the picture is loaded again; the other slots and the
// messages for maps that cannot be bound.
#include "tests/textures/whitebox_fixture.h"

#include <memory>

#include "drvOpenGL/glMaterialData.h"

namespace {

using textest::ReadTexture;
using textest::TexImage;

// A grey bump picture whose memory row m has height 30 m: the field rises
// along GL's t, and the last row falls back to row 0 across the wrap.
host::Ref<host::Picture> RisingField() {
    return textest::MakePicture(8, 8, 8, [](int, int y) {
        const uint8_t h = uint8_t(30 * (7 - y));
        return host::Colour8{h, h, h, 255};
    });
}

struct Rgb {
    int r, g, b;
};

class NormalBinding : public textest::WhiteBoxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(textest::WhiteBoxTest::SetUp());
        material = host::Material::Create();
        scene.scene->AddMaterial(material.get());
    }
    void TearDown() override {
        // The cache's textures go in the driver's context, before it does.
        if (MATERIAL3D* m = material ? material->Record() : nullptr;
            m != nullptr && m->driverCache != nullptr) {
            delete m->driverCache;
            m->driverCache = nullptr;
        }
        textest::WhiteBoxTest::TearDown();
    }
    MATERIAL_DATA& Cache(host::Picture* bump) {
        MATERIAL3D* m = material->Record();
        if (m->driverCache == nullptr)
            m->driverCache = new MATERIAL_DATA(&gl(), m);
        m->driverCache->bumpPicture = bump->Record();
        return *m->driverCache;
    }
    void UseBump(host::Picture* picture, float amount) {
        material->SetMap(kMapBump, picture, amount);
    }
    // Every texel of row t of the bound normal map.
    void ExpectRows(GLuint name, Rgb lower, Rgb top) {
        const TexImage image = ReadTexture(name, GL_TEXTURE_2D, GL_RGBA);
        ASSERT_EQ(image.width, 8);
        ASSERT_EQ(image.height, 8);
        for (int t = 0; t < 8; ++t)
            for (int s = 0; s < 8; ++s) {
                const Rgb e = t < 7 ? lower : top;
                const uint8_t* texel = image.Texel(s, t, 4);
                ASSERT_TRUE(texel[0] == e.r && texel[1] == e.g && texel[2] == e.b &&
                            texel[3] == 255)
                    << "texel (" << s << ", " << t << "): " << int(texel[0]) << " " << int(texel[1])
                    << " " << int(texel[2]) << " " << int(texel[3]) << ", expected " << e.r << " "
                    << e.g << " " << e.b << " 255";
            }
    }

    host::Ref<host::Material> material;
};

// The rising field, s = 8.70422 x amount:
//   rows 0 to 6, dy = -30/255; row 7, dy = 210/255 (its upper neighbour is
//   row 0). With amount 1: 1/len 0.69866 and 0.13817, nx' -0.71545 and
//   0.99041. With amount 0.5: 1/len 0.89011 and 0.26875, nx' -0.45575 and
//   0.96321.
const Rgb kRows1 = {37, 128, 217}, kTop1 = {254, 128, 146};
const Rgb kRowsHalf = {70, 128, 241}, kTopHalf = {250, 128, 162};

TEST_F(NormalBinding, BumpMapBindsTheMaterialsNormalMap) {
    host::Ref<host::Picture> bump = RisingField();
    ASSERT_TRUE(gl().LoadTexture(bump->Record(), true, kMapBump, false));
    ASSERT_NE(bump->Record()->textureData->heightField, nullptr);
    UseBump(bump.get(), 1.0f);
    MATERIAL_DATA& cache = Cache(bump.get());

    gl().BindTexture(material->Record(), kMapBump);
    ASSERT_NE(cache.normalTexture, 0u);
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D), GLint(cache.normalTexture));
    EXPECT_EQ(cache.normalBumpAmount, 1.0f);
    EXPECT_EQ(bump->Record()->texWidth, 8);
    EXPECT_EQ(bump->Record()->texHeight, 8);
    ExpectRows(cache.normalTexture, kRows1, kTop1);
    // The picture itself still has no texture of its own for kind 1.
    EXPECT_EQ(gl().GetTextureData(bump->Record(), kMapBump), 0u);
    EXPECT_TRUE(DriverErrors().empty());
    gl().LoadTexture(bump->Record(), false, kMapBump, false);
}

TEST_F(NormalBinding, SameAmountKeepsTheMapAnotherAmountRebuildsIt) {
    host::Ref<host::Picture> bump = RisingField();
    ASSERT_TRUE(gl().LoadTexture(bump->Record(), true, kMapBump, false));
    UseBump(bump.get(), 1.0f);
    MATERIAL_DATA& cache = Cache(bump.get());
    gl().BindTexture(material->Record(), kMapBump);
    const GLuint first = cache.normalTexture;

    // Flatten the height field behind the driver's back: a rebuild would
    // show it.
    TPicture* field = bump->Record()->textureData->heightField;
    host::Picture::From(field)->Fill({0, 0, 0, 255});
    glBindTexture(GL_TEXTURE_2D, 0);
    gl().BindTexture(material->Record(), kMapBump);
    EXPECT_EQ(cache.normalTexture, first);
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D), GLint(first));
    ExpectRows(first, kRows1, kTop1);

    // Back to the rising field, at half the amount: rebuilt.
    for (int m = 0; m < 8; ++m)
        for (int x = 0; x < 8; ++x) {
            const uint8_t h = uint8_t(30 * m);
            host::Picture::From(field)->SetPixel(x, 7 - m, {h, h, h, 255});
        }
    material->Map(kMapBump).amount = 0.5f;
    gl().BindTexture(material->Record(), kMapBump);
    EXPECT_EQ(cache.normalBumpAmount, 0.5f);
    if (cache.normalTexture != first) {
        EXPECT_EQ(glIsTexture(first), GL_FALSE) << "the old normal map was kept";
    }
    ExpectRows(cache.normalTexture, kRowsHalf, kTopHalf);
    gl().LoadTexture(bump->Record(), false, kMapBump, false);
}

TEST_F(NormalBinding, LoadingTheBumpPictureAgainRebuildsEveryMaterialsMap) {
    host::Ref<host::Picture> bump =
        textest::Track(host::Picture::Filled(8, 8, 8, {90, 90, 90, 255}));
    ASSERT_TRUE(gl().LoadTexture(bump->Record(), true, kMapBump, false));
    UseBump(bump.get(), 1.0f);
    MATERIAL_DATA& cache = Cache(bump.get());
    gl().BindTexture(material->Record(), kMapBump);
    ExpectRows(cache.normalTexture, {128, 128, 255}, {128, 128, 255});

    // The host changes the picture and loads it again.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t h = uint8_t(30 * (7 - y));
            bump->SetPixel(x, y, {h, h, h, 255});
        }
    ASSERT_TRUE(gl().LoadTexture(bump->Record(), true, kMapBump, false));
    EXPECT_EQ(cache.normalBumpAmount, -1.0f);
    gl().BindTexture(material->Record(), kMapBump);
    EXPECT_EQ(cache.normalBumpAmount, 1.0f);
    ExpectRows(cache.normalTexture, kRows1, kTop1);

    // Two loads, two unloads; the second releases the height field.
    EXPECT_TRUE(gl().LoadTexture(bump->Record(), false, kMapBump, false));
    ASSERT_NE(bump->Record()->textureData, nullptr);
    EXPECT_TRUE(gl().LoadTexture(bump->Record(), false, kMapBump, false));
    EXPECT_EQ(bump->Record()->textureData, nullptr);
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(NormalBinding, BumpPictureWithoutHeightFieldBindsAFlatNormal) {
    host::Ref<host::Picture> bump = RisingField();
    // A direct load keeps no height field.
    ASSERT_TRUE(gl().LoadTexture(bump->Record(), true, kMapBump, true));
    ASSERT_EQ(bump->Record()->textureData->heightField, nullptr);
    UseBump(bump.get(), 1.0f);
    MATERIAL_DATA& cache = Cache(bump.get());
    gl().BindTexture(material->Record(), kMapBump);
    ASSERT_NE(cache.normalTexture, 0u);
    const TexImage image = ReadTexture(cache.normalTexture, GL_TEXTURE_2D, GL_RGBA);
    ASSERT_EQ(image.width, 1);
    ASSERT_EQ(image.height, 1);
    const uint8_t* texel = image.Texel(0, 0, 4);
    EXPECT_EQ((std::vector<int>{texel[0], texel[1], texel[2], texel[3]}),
              (std::vector<int>{128, 128, 255, 255}));
    gl().LoadTexture(bump->Record(), false, kMapBump, true);
}

TEST_F(NormalBinding, OtherSlotsBindThePicturesTexture) {
    host::Ref<host::Picture> colour = textest::PatternPicture(8, 8, 24);
    host::Ref<host::Picture> opacity = textest::PatternPicture(8, 8, 24);
    host::Ref<host::Picture> panorama = textest::PatternPicture(16, 8, 24);
    ASSERT_TRUE(gl().LoadTexture(colour->Record(), true, kMapSpecular, false));
    ASSERT_TRUE(gl().LoadTexture(opacity->Record(), true, kMapOpacity, false));
    ASSERT_TRUE(gl().LoadTexture(panorama->Record(), true, kMapReflection, false));
    material->SetMap(kMapSpecular, colour.get());
    material->SetMap(kMapOpacity, opacity.get());
    material->SetMap(kMapReflection, panorama.get());

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    gl().BindTexture(material->Record(), kMapSpecular);
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D),
              GLint(gl().GetTextureData(colour->Record(), kMapSpecular)));
    gl().BindTexture(material->Record(), kMapOpacity);
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D),
              GLint(gl().GetTextureData(opacity->Record(), kMapOpacity)));
    gl().BindTexture(material->Record(), kMapReflection);
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_CUBE_MAP),
              GLint(gl().GetTextureData(panorama->Record(), kMapReflection)));
    EXPECT_TRUE(HostMessages().empty());
    gl().LoadTexture(colour->Record(), false, kMapSpecular, false);
    gl().LoadTexture(opacity->Record(), false, kMapOpacity, false);
    gl().LoadTexture(panorama->Record(), false, kMapReflection, false);
}

TEST_F(NormalBinding, GlErrorsAreReportedWithTheLabelOfTheirCheck) {
    host::Ref<host::Picture> bump = RisingField();
    host::Ref<host::Picture> colour = textest::PatternPicture(8, 8, 24);
    ASSERT_TRUE(gl().LoadTexture(bump->Record(), true, kMapBump, false));
    ASSERT_TRUE(gl().LoadTexture(colour->Record(), true, kMapDiffuse, false));
    UseBump(bump.get(), 1.0f);
    material->SetMap(kMapDiffuse, colour.get());
    Cache(bump.get());
    // Building the normal map checks right after its upload.
    glEnable(0x7FFF);
    gl().BindTexture(material->Record(), kMapBump);
    glEnable(0x7FFF);
    gl().BindTexture(material->Record(), kMapDiffuse);
    EXPECT_EQ(DriverErrors(),
              (std::vector<std::string>{
                  "OpenGL error code: 0x500 (glTexImage2DMY at line 806) drvOpenGL/glTxt",
                  "OpenGL error code: 0x500 (Q5GL::BindTexture at line 855) drvOpenGL/glTxt"}));
    gl().LoadTexture(bump->Record(), false, kMapBump, false);
    gl().LoadTexture(colour->Record(), false, kMapDiffuse, false);
}

TEST_F(NormalBinding, MapsThatCannotBeBoundAreReported) {
    const std::string noPicture = host::ToUtf8(services().String(services().Language(), 13));
    const std::string noRecord = host::ToUtf8(services().String(services().Language(), 14));
    glBindTexture(GL_TEXTURE_2D, 0);
    gl().BindTexture(material->Record(), kMapDiffuse);
    host::Ref<host::Picture> unloaded = textest::PatternPicture(8, 8, 24);
    material->SetMap(kMapAmbient, unloaded.get());
    gl().BindTexture(material->Record(), kMapAmbient);
    EXPECT_EQ(HostMessages(), (std::vector<std::string>{noPicture + " 0 map", noRecord}));
    EXPECT_EQ(q5test::GetInteger(GL_TEXTURE_BINDING_2D), 0) << "something was bound";
}

} // namespace
