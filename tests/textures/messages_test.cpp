// What the texture loads report, and where: driver errors reach the host's
// message service at level 0, the map messages its formatted-message
// service with the host's own texts.
#include "tests/textures/texture_fixture.h"

namespace {

using textest::PatternPicture;

class LoadMessages : public textest::PluginTest {
protected:
    std::string Text(int number) {
        return host::ToUtf8(services().String(services().Language(), number));
    }
};

TEST_F(LoadMessages, NullPictureIsAnError) {
    EXPECT_FALSE(driver->LoadTexture(nullptr, true, kMapDiffuse, false));
    EXPECT_FALSE(driver->LoadTexture(nullptr, false, kMapDiffuse, false));
    EXPECT_EQ(DriverErrors(),
              (std::vector<std::string>{"GL LoadTexture 00 Error", "GL LoadTexture 00 Error"}));
    // A kind without a slot is done before the picture is looked at.
    ClearMessages();
    EXPECT_TRUE(driver->LoadTexture(nullptr, true, 4, false));
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(LoadMessages, UnloadOfANeverLoadedPictureSaysNothing) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    EXPECT_FALSE(driver->LoadTexture(picture->Record(), false, kMapDiffuse, false));
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(LoadMessages, UnbalancedUnloadOfASlotWithoutTextureNamesTheMap) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapSpecular, false));
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapOpacity, false));
    const GLuint opacity = driver->GetTextureData(record, kMapOpacity);
    ASSERT_NE(opacity, 0u);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapSpecular, false));
    EXPECT_TRUE(HostMessages().empty());
    // Once more: slot 0 has no texture left to delete.
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapSpecular, false));
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"MAP[5] " + Text(11) + " 01"});
    // That unload used up the picture's last reference: the record goes,
    // and the opacity texture with it.
    EXPECT_EQ(record->textureData, nullptr);
    EXPECT_EQ(glIsTexture(opacity), GL_FALSE) << "the opacity texture leaked";
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(LoadMessages, UnloadOfABumpMapWithoutHeightField) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    // Loaded directly, the bump picture got a texture and no height field.
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapBump, true));
    ASSERT_NE(record->textureData, nullptr);
    EXPECT_EQ(record->textureData->heightField, nullptr);
    const GLuint name = record->textureData->texture[kSlotHeightField].name;
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapBump, true));
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{"UnloadTexture 04 Error"});
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"MAP[1] " + Text(11) + " 01"});
}

TEST_F(LoadMessages, BumpMapUnloadReleasesItsHeightFieldQuietly) {
    const int picturesBefore = host::Picture::LiveCount();
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    TPicture* record = picture->Record();
    ASSERT_TRUE(driver->LoadTexture(record, true, kMapBump, false));
    ASSERT_NE(record->textureData->heightField, nullptr);
    EXPECT_EQ(host::Picture::LiveCount(), picturesBefore + 2);
    EXPECT_TRUE(driver->LoadTexture(record, false, kMapBump, false));
    EXPECT_EQ(record->textureData, nullptr);
    EXPECT_EQ(host::Picture::LiveCount(), picturesBefore + 1);
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_TRUE(HostMessages().empty());
}

TEST_F(LoadMessages, GlErrorDuringALoadIsReportedWithItsCode) {
    host::Ref<host::Picture> picture = PatternPicture(16, 8, 24);
    textest::CopySpy spy;
    spy.Watch(picture.get());
    // A host that leaves a GL error behind in the middle of the load.
    spy.duringFaceQuery = [] { glEnable(0x7FFF); };
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), true, kMapReflection, false));
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{"glTexImage2D failed [Error Code:1280]"});
    driver->LoadTexture(picture->Record(), false, kMapReflection, false);
}

TEST_F(LoadMessages, ErrorsPendingBeforeALoadAreNotItsOwn) {
    host::Ref<host::Picture> picture = PatternPicture(16, 8, 24);
    glEnable(0x7FFF);
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), true, kMapReflection, false));
    EXPECT_TRUE(DriverErrors().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    driver->LoadTexture(picture->Record(), false, kMapReflection, false);
}

} // namespace
