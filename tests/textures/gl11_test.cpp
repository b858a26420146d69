// Uploads on a GL that reports version 1.1 (MESA_GL_VERSION_OVERRIDE=1.1):
// colour data reach GL and GLU in red-green-blue order, from exchanged
// copies, and still read back as the picture. A recorder on the upload
// functions shows the formats handed over, which no state query keeps.
#include "tests/textures/texture_fixture.h"

#include <dlfcn.h>

namespace {

// The formats of one upload call as the driver handed them over; size, level and pixels are not
// kept.
struct Upload {
    GLenum target;
    GLint internalFormat;
    GLenum format;
};

// Both hooks below append here in call order, so a test can check how many uploads a load made as
// well as their formats.
std::vector<Upload> gUploads;
// True only while the real gluBuild2DMipmaps runs, so that the glTexImage2D calls it makes are not
// recorded on top of its own entry.
bool gInsideGlu = false;

} // namespace

extern "C" {

// Exported under the library's own name, so the plug-in's call lands here before the real
// function. It records the call once, whatever number of levels GLU builds, and passes the
// arguments and the result through unchanged.
__attribute__((visibility("default"))) GLint gluBuild2DMipmaps(GLenum target, GLint internal,
                                                               GLsizei width, GLsizei height,
                                                               GLenum format, GLenum type,
                                                               const void* data) {
    using Fn = GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    // This program does not link GLU: the plug-in brought it in.
    static const auto real =
        reinterpret_cast<Fn>(dlsym(dlopen("libGLU.so.1", RTLD_LAZY), "gluBuild2DMipmaps"));
    gUploads.push_back({target, internal, format});
    gInsideGlu = true;
    const GLint result = real(target, internal, width, height, format, type, data);
    gInsideGlu = false;
    return result;
}

__attribute__((visibility("default"))) void glTexImage2D(GLenum target, GLint level, GLint internal,
                                                         GLsizei width, GLsizei height,
                                                         GLint border, GLenum format, GLenum type,
                                                         const void* data) {
    using Fn = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    // RTLD_NEXT looks past this program for the next definition; a plain lookup could return this
    // very function and recurse without end.
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glTexImage2D"));
    // GLU's own level uploads are not the driver's.
    if (!gInsideGlu)
        gUploads.push_back({target, internal, format});
    // GLU's level uploads are forwarded too, only not recorded; without them the texture would
    // have no contents to read back.
    real(target, level, internal, width, height, border, format, type, data);
}

} // extern "C"

namespace {

using textest::PatternPicture;
using textest::ReadTexture;
using textest::TexImage;

class OldGl : public textest::PluginTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before going on. The list is global and outlives a test, so it is cleared last, dropping
    // entries of earlier tests and of the set-up itself.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(textest::PluginTest::SetUp());
        gUploads.clear();
    }
};

::testing::AssertionResult SameAsPicture(const TexImage& image, host::Picture& picture,
                                         bool withAlpha) {
    for (int t = 0; t < image.height; ++t)
        for (int s = 0; s < image.width; ++s) {
            // Texel row 0 is the bottom of the picture, while picture rows count from the top:
            // with height 8, t = 0 reads row 7 and t = 7 reads row 0.
            const host::Colour8 p = picture.Pixel(s, picture.Height() - 1 - t);
            const uint8_t* texel = image.Texel(s, t, 4);
            if (texel[0] != p.r || texel[1] != p.g || texel[2] != p.b ||
                (withAlpha && texel[3] != p.a))
                return ::testing::AssertionFailure()
                       << "texel (" << s << ", " << t << ") is " << int(texel[0]) << " "
                       << int(texel[1]) << " " << int(texel[2]) << " " << int(texel[3]);
        }
    return ::testing::AssertionSuccess();
}

TEST_F(OldGl, DriverReadsTheOverriddenVersion) {
    // The version is a member of the concrete driver class, hence the cast. The other tests here
    // mean something only if the override reached the driver.
    EXPECT_DOUBLE_EQ(static_cast<Q5GL*>(driver)->mGLVersion, 1.1);
}

TEST_F(OldGl, ScaledColourTexturesGoUpAsRgbCopies) {
    host::Ref<host::Picture> picture = PatternPicture(16, 8, 24);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    ASSERT_EQ(gUploads.size(), 1u);
    EXPECT_EQ(gUploads[0].format, GLenum(GL_RGB));
    // A bare 3 is the component count that GL 1.0 took as internal format; the alpha test below
    // expects 4 in the same way.
    EXPECT_EQ(gUploads[0].internalFormat, 3);
    const GLuint name = driver->GetTextureData(picture->Record(), kMapDiffuse);
    // Equal colours show that red and blue were really exchanged to match GL_RGB, not just that
    // the format was renamed.
    EXPECT_TRUE(SameAsPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));
}

TEST_F(OldGl, AlphaTexturesGoUpAsRgba) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 32);
    picture->SetFlags(TPicture::kHasAlpha);
    scene.Settings().textureSmoothing = 0; // one glTexImage2D, no GLU
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, false));
    ASSERT_EQ(gUploads.size(), 1u);
    EXPECT_EQ(gUploads[0].format, GLenum(GL_RGBA));
    EXPECT_EQ(gUploads[0].internalFormat, 4);
    const GLuint name = driver->GetTextureData(picture->Record(), kMapDiffuse);
    EXPECT_TRUE(SameAsPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, true));
}

TEST_F(OldGl, OpacityMapsNeedNoExchange) {
    host::Ref<host::Picture> picture = PatternPicture(8, 8, 24);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapOpacity, false));
    ASSERT_EQ(gUploads.size(), 1u);
    // One channel has no red and blue to swap, so the format is the same on any version.
    EXPECT_EQ(gUploads[0].format, GLenum(GL_ALPHA));
    EXPECT_EQ(gUploads[0].internalFormat, GL_ALPHA8);
}

TEST_F(OldGl, CubeFacesGoUpAsRgbCopiesRowByRow) {
    // Edge 2: 6-byte rows padded to 8, which the exchanged copy must keep.
    const host::Colour8 corners[4] = {
        {1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
    std::vector<host::Ref<host::Picture>> faces;
    for (const wchar_t* n : {L"posx", L"negx", L"posy", L"negy", L"posz", L"negz"}) {
        faces.push_back(host::Picture::Create(2, 2, 24));
        faces.back()->SetName(n);
        for (int i = 0; i < 4; ++i)
            faces.back()->SetPixel(i % 2, i / 2, corners[i]);
    }
    // Links each face to the one after it, leaving faces[0] as the head, through which the whole
    // chain is loaded.
    for (std::size_t i = faces.size() - 1; i > 0; --i)
        faces[i - 1]->SetNext(faces[i]);
    textest::Track(faces[0]);
    ASSERT_TRUE(driver->LoadTexture(faces[0]->Record(), true, kMapReflection, false));
    // One recorded upload for each face, whichever of the two hooks it came through.
    ASSERT_EQ(gUploads.size(), 6u);
    for (const Upload& upload : gUploads)
        EXPECT_EQ(upload.format, GLenum(GL_RGB)) << "target " << upload.target;
    const GLuint name = driver->GetTextureData(faces[0]->Record(), kMapReflection);
    // All six faces carry the same four corners, so reading one of them back is enough to check
    // the rows.
    const TexImage image = ReadTexture(name, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_RGBA);
    ASSERT_EQ(image.width, 2);
    for (int i = 0; i < 4; ++i) {
        // Pixel i = 0 is top left and so texel (0, 1); i = 3 is bottom right, texel (1, 0). Had
        // the copy lost the two padding bytes, the second picture row would come back shifted.
        const uint8_t* texel = image.Texel(i % 2, 1 - i / 2, 4);
        EXPECT_EQ(int(texel[0]), corners[i].r) << "pixel " << i;
        EXPECT_EQ(int(texel[1]), corners[i].g) << "pixel " << i;
        EXPECT_EQ(int(texel[2]), corners[i].b) << "pixel " << i;
    }
    // Edge clamping is not core before 1.2.
    EXPECT_EQ(textest::TexParameter(name, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP);
}

// Neither 10 nor 6 is a power of two, and a row of 30 bytes is no multiple of four. Only the
// pixels are compared here, not the recorded formats.
TEST_F(OldGl, DirectPicturesStillReadBackAsThePicture) {
    host::Ref<host::Picture> picture = PatternPicture(10, 6, 24);
    ASSERT_TRUE(driver->LoadTexture(picture->Record(), true, kMapDiffuse, true));
    const GLuint name = driver->GetTextureData(picture->Record(), kMapDiffuse);
    EXPECT_TRUE(SameAsPicture(ReadTexture(name, GL_TEXTURE_2D, GL_RGBA), *picture, false));
}

} // namespace
