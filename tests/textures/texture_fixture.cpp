/*
 * Gives each texture test a plug-in driver attached to a 64 x 64 window, and tools to check what
 * the driver did. SetUp must attach before a test loads anything; TearDown unloads the pictures
 * listed in gTracked while the driver still exists, then releases it. Pictures made by MakePicture
 * enter that list on their own. The copy spy swaps a picture's function table for one that counts
 * and then calls the original through Forward, sharing gSpy and gOriginal. The read-back functions
 * need a current GL context and leave the texture they ask about bound.
 */
#include "tests/textures/texture_fixture.h"

#include <cstring>

namespace textest {

TestScene::TestScene()
    : scene(host::Scene::Create()),
      camera(host::Camera::Perspective({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                       0.5, 1.0, 100.0)),
      viewport(std::make_unique<host::Viewport>(scene.get(), camera.get())) {}

namespace {

constexpr int kWindowSize = 64;

std::vector<std::string> MessagesOf(host::Services& services, int kind) {
    return services.GetMessages().Texts(kind);
}

} // namespace

void PluginTest::SetUp() {
    ASSERT_TRUE(q5test::InitGtk()) << "no display";
    window = std::make_unique<q5test::TestWindow>(kWindowSize, kWindowSize);
    driver = plugin.NewDriver();
    ASSERT_NE(driver, nullptr);
    // A failed assertion here ends SetUp with driver already set; gtest still calls TearDown,
    // which then releases it.
    ASSERT_EQ(driver->Attach(window->area(), scene.viewport->Record(), nullptr, 0), 1)
        << "no GL context";
    // Tests that expect no messages must see only their own, so whatever loading and attaching
    // produced is dropped.
    ClearMessages();
}

void PluginTest::TearDown() {
    if (driver != nullptr) {
        UnloadTracked(*driver);
        driver->Release();
    }
    driver = nullptr;
}

std::vector<std::string> PluginTest::DriverErrors() {
    return MessagesOf(plugin.services(), host::Message::kDriverError);
}

std::vector<std::string> PluginTest::HostMessages() {
    return MessagesOf(plugin.services(), host::Message::kFormatted);
}

void PluginTest::ClearMessages() { plugin.services().GetMessages().Clear(); }

namespace {
std::vector<host::Ref<host::Picture>> gTracked;
} // namespace

host::Ref<host::Picture> Track(host::Ref<host::Picture> picture) {
    gTracked.push_back(picture);
    return picture;
}

void UnloadTracked(DRIVER3D& driver) {
    // With one load in slot 0 and one in slot 2, the scan keeps the last match, so kind 2 is
    // unloaded first and kind 0 next; the loop ends when the driver clears textureData.
    for (host::Ref<host::Picture>& picture : gTracked) {
        TPicture* record = picture->Record();
        // Each unload takes one reference: a slot that still has some, or
        // slot 0 for what an unbalanced test left.
        while (record->textureData != nullptr) {
            int kind = 0;
            for (int slot = 0; slot < 4; ++slot)
                if (record->textureData->texture[slot].refs > 0)
                    kind = slot; // kinds 0 to 3 are slots 0 to 3
            driver.LoadTexture(record, false, kind, false);
        }
    }
    gTracked.clear();
}

host::Ref<host::Picture> MakePicture(int width, int height, int bits,
                                     const std::function<host::Colour8(int, int)>& colour) {
    std::vector<host::Colour8> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(colour(x, y));
    return Track(host::Picture::FromPixels(width, height, bits, pixels));
}

// Red depends on x alone and green on y alone; 23 and 17 are odd, so each repeats only after 256
// steps although the sums wrap: x = 11 gives 263, stored as 7.
host::Colour8 Pattern(int x, int y) {
    return {uint8_t(10 + 23 * x), uint8_t(240 - 17 * y), uint8_t(5 + 7 * (x + 2 * y)),
            uint8_t(255 - 9 * (x + y))};
}

host::Ref<host::Picture> PatternPicture(int width, int height, int bits) {
    return MakePicture(width, height, bits, Pattern);
}

// --- the copy spy -----------------------------------------------------

namespace {

// Positions up to the resized copy, the last one the driver calls.
constexpr int kSpiedSlots = TPicture::kResizedCopy + 1;

CopySpy* gSpy = nullptr;
const void* const* gOriginal = nullptr;
const void* gSpyTable[kSpiedSlots];

// The object goes first as a plain argument, so R and Args must match the slot's real signature;
// the compiler cannot check the cast.
template <typename R, typename... Args> R Forward(int slot, const void* self, Args... args) {
    using Fn = R (*)(const void*, Args...);
    return reinterpret_cast<Fn>(const_cast<void*>(gOriginal[slot]))(self, args...);
}

void Spy(TPicture* picture) {
    if (picture != nullptr)
        picture->vtable = gSpyTable;
}

TPicture* SpyTo24Bit(const void* self) {
    ++gSpy->conversions;
    TPicture* copy = Forward<TPicture*>(TPicture::kTo24Bit, self);
    Spy(copy);
    return copy;
}

TPicture* SpyResizedCopy(const void* self, int32_t width, int32_t height, int32_t mode,
                         int32_t zero) {
    ++gSpy->resizedCopies;
    gSpy->copyModes.push_back(mode);
    TPicture* copy = Forward<TPicture*>(TPicture::kResizedCopy, self, width, height, mode, zero);
    Spy(copy);
    return copy;
}

uint32_t SpyFaces(const void* self, int32_t* count) {
    if (gSpy->duringFaceQuery)
        gSpy->duringFaceQuery();
    return Forward<uint32_t>(TPicture::kFaces, self, count);
}

} // namespace

CopySpy::CopySpy() { gSpy = this; }

CopySpy::~CopySpy() { gSpy = nullptr; }

void CopySpy::Watch(host::Picture* picture) {
    TPicture* record = picture->Record();
    // The original table is taken once only. Were it read again from a picture already watched,
    // gOriginal would point at gSpyTable and Forward would call the spy functions without end.
    if (gOriginal == nullptr) {
        gOriginal = record->vtable;
        std::memcpy(gSpyTable, gOriginal, sizeof gSpyTable);
        gSpyTable[TPicture::kTo24Bit] = reinterpret_cast<const void*>(&SpyTo24Bit);
        gSpyTable[TPicture::kResizedCopy] = reinterpret_cast<const void*>(&SpyResizedCopy);
        gSpyTable[TPicture::kFaces] = reinterpret_cast<const void*>(&SpyFaces);
    }
    Spy(record);
}

// --- read-back --------------------------------------------------------

namespace {

// Level queries take a single cube face, but glBindTexture accepts only the whole cube map, so a
// face is turned into it.
GLenum BindingTarget(GLenum target) {
    return target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
}

int BytesPerTexel(GLenum format) {
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    case GL_RGB:
    case GL_BGR:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

} // namespace

TexImage ReadTexture(GLuint name, GLenum target, GLenum format, int level) {
    TexImage image;
    glBindTexture(BindingTarget(target), name);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &image.height);
    image.bytes.assign(std::size_t(image.width) * std::size_t(image.height) *
                           std::size_t(BytesPerTexel(format)),
                       0);
    if (!image.bytes.empty()) {
        // Rows must be packed tightly to fit the buffer: 5 GL_RGB texels are 15 bytes, which the
        // default alignment of 4 would pad to 16.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, image.bytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    return image;
}

GLint TexParameter(GLuint name, GLenum bindTarget, GLenum parameter) {
    GLint value = 0;
    glBindTexture(bindTarget, name);
    glGetTexParameteriv(bindTarget, parameter, &value);
    return value;
}

} // namespace textest
