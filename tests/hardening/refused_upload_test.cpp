// A picture wider than GL takes: the scaled path makes it fit, the direct
// path's upload is refused and reported; either way the unload leaves no
// texture name, record or picture behind, and no GL error stays queued.
#include <string>
#include <vector>

#include "tests/textures/texture_fixture.h"

namespace {

class RefusedUpload : public textest::PluginTest {};

TEST_F(RefusedUpload, TooWideAPictureFitsWhenScaledAndIsReportedWhenDirect) {
    driver->RenderPhase(RPHASE_BEGIN);
    const GLint maxSize = q5test::GetInteger(GL_MAX_TEXTURE_SIZE);
    ASSERT_GT(maxSize, 0);
    scene.Settings().maxTextureSize = uint32_t(4 * maxSize); // only GL limits
    const std::string refused =
        "glTexImage2D failed [Error Code:" + std::to_string(GL_INVALID_VALUE) + "]";
    struct Case {
        const char* what;
        bool direct;
        int textureWidth; // 0: no image
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"scaled", false, maxSize, {}},
        {"direct", true, 0, {refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearMessages();
        const int picturesBefore = host::Picture::LiveCount();
        {
            host::Ref<host::Picture> wide =
                host::Picture::Filled(2 * maxSize, 2, 24, {10, 200, 30, 255});
            TPicture* record = wide->Record();
            EXPECT_TRUE(driver->LoadTexture(record, true, kMapDiffuse, c.direct));
            const GLuint name = driver->GetTextureData(record, kMapDiffuse);
            ASSERT_NE(name, 0u);
            driver->RenderPhase(RPHASE_BEGIN);
            glBindTexture(GL_TEXTURE_2D, name);
            GLint width = -1;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(width, c.textureWidth);
            EXPECT_EQ(DriverErrors(), c.errors);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "an error stayed queued";

            EXPECT_TRUE(driver->LoadTexture(record, false, kMapDiffuse, c.direct));
            EXPECT_EQ(record->textureData, nullptr);
            EXPECT_EQ(glIsTexture(name), GL_FALSE);
        }
        EXPECT_EQ(host::Picture::LiveCount(), picturesBefore);
    }
}

} // namespace
