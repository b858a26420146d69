// The smaller levels of a mipmapped texture are the box-filtered halves of
// the level above, also where a level's rows are not a multiple of 4 bytes
// (a 24-bit 2 x 2 level): GLU packs the levels it makes tight, and uploaded
// under the default unpack alignment they would be read with padded rows,
// shifted and past the end of GLU's buffer.
#include "tests/textures/texture_fixture.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Level `level` of the bound texture of `target` as tight BGR rows.
Bytes Level(GLenum target, GLint level, GLint* width, GLint* height) {
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, height);
    Bytes texels(std::size_t(*width) * std::size_t(*height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

// The 2 x 2 box average of `above` (w x h), rounded to nearest.
Bytes Halved(const Bytes& above, int w, int h) {
    const int hw = w > 1 ? w / 2 : 1, hh = h > 1 ? h / 2 : 1;
    Bytes half(std::size_t(hw) * std::size_t(hh) * 3);
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int sx = w > 1 ? 2 * x + dx : 0, sy = h > 1 ? 2 * y + dy : 0;
                        sum += above[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 3 +
                                     std::size_t(c)];
                    }
                half[(std::size_t(y) * std::size_t(hw) + std::size_t(x)) * 3 + std::size_t(c)] =
                    uint8_t((sum + 2) / 4);
            }
    return half;
}

// Every level below the first of the bound texture of `target`.
::testing::AssertionResult LevelsAreHalves(GLenum target) {
    GLint w = 0, h = 0;
    Bytes above = Level(target, 0, &w, &h);
    if (w < 2)
        return ::testing::AssertionFailure() << "no level to halve (width " << w << ")";
    for (GLint level = 1; w > 1 || h > 1; ++level) {
        const Bytes expected = Halved(above, w, h);
        Bytes level_texels = Level(target, level, &w, &h);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int diff = int(level_texels[i]) - int(expected[i]);
            if (diff > 1 || diff < -1)
                return ::testing::AssertionFailure()
                       << "level " << level << " (" << w << " x " << h << ") byte " << i << ": "
                       << int(level_texels[i]) << ", the box average is " << int(expected[i]);
        }
        above = level_texels;
    }
    return ::testing::AssertionSuccess();
}

host::Ref<host::Picture> Distinct(int edge) {
    return textest::MakePicture(edge, edge, 24, [](int x, int y) {
        return host::Colour8{uint8_t(37 * x + 11 * y), uint8_t(90 + 23 * y), uint8_t(200 - 29 * x),
                             255};
    });
}

host::Ref<host::Picture> CubeFaces(int edge) {
    return host::Picture::CubeFaces({Distinct(edge), Distinct(edge), Distinct(edge), Distinct(edge),
                                     Distinct(edge), Distinct(edge)});
}

struct LevelCase {
    const char* name;
    int kind;
    host::Ref<host::Picture> (*make)(int);
    int edge;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class MipmapLevels : public textest::PluginTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MipmapLevels, AreTheBoxFilteredHalvesOfTheLevelAbove) {
    const LevelCase& c = GetParam();
    host::Ref<host::Picture> picture = c.make(c.edge);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, c.kind, false));
    const TEXTURE_DATA* data = picture->Record()->textureData;
    ASSERT_NE(data, nullptr);
    const GLuint name = data->texture[c.kind == kMapReflection ? kSlotCube : kSlotColour].name;
    ASSERT_NE(name, 0u);
    driver->RenderPhase(RPHASE_BEGIN);
    if (c.kind == kMapReflection) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
             ++face)
            EXPECT_TRUE(LevelsAreHalves(face)) << "face " << face - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
        EXPECT_TRUE(LevelsAreHalves(GL_TEXTURE_2D));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(q5test::GetInteger(GL_UNPACK_ALIGNMENT), 4) << "the caller's alignment is back";
    EXPECT_TRUE(driver->LoadTexture(picture->Record(), false, c.kind, false));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MipmapLevels,
    ::testing::Values(LevelCase{"ColourMap4", kMapDiffuse, Distinct, 4},
                      LevelCase{"CubeMapFaces4", kMapReflection, CubeFaces, 4},
                      LevelCase{"CubeMapFaces8", kMapReflection, CubeFaces, 8}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

} // namespace
