// Clearing the frame to a colour or a vertical gradient.
#include "tests/frame/frame_fixture.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <vector>

// A recorder on glClear and glBegin, exported by this program so that the
// plug-in's calls land here: a clear and a quad of two equal colours leave
// the same pixels, only the calls tell them apart.
namespace {
bool gRecording = false;
std::vector<GLbitfield> gClears;
std::vector<GLenum> gBegins;

template <typename Fn> Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) void glClear(GLbitfield mask) {
    static const auto real = Real<void (*)(GLbitfield)>("glClear");
    if (gRecording)
        gClears.push_back(mask);
    real(mask);
}

__attribute__((visibility("default"))) void glBegin(GLenum mode) {
    static const auto real = Real<void (*)(GLenum)>("glBegin");
    if (gRecording)
        gBegins.push_back(mode);
    real(mode);
}
} // extern "C"

namespace frame {
namespace {

using q5test::PixelNearRgb;
using q5test::Rgba;

// GL rows count from the bottom; these tests think of rows from the top.
class Background : public FrameTest {
protected:
    int GlRow(int fromTop) const { return height - 1 - fromTop; }
};

TEST_F(Background, PlainColourFromTheHostsColourBytes) {
    const unsigned long colour = 0x00FF8000; // red 0, green 128, blue 255
    scene->Settings2().secondBackground = uint32_t(colour);
    driver->Clear(colour);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_FLOAT_EQ(clear[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(clear[2], 1.0f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
    for (auto [x, y] : {std::pair{0, 0}, {width - 1, height - 1}, {width / 2, height / 2}})
        EXPECT_TRUE(PixelNearRgb(x, y, {0, 128, 255, 0}, 0));
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(Background, GradientRunsFromTheClearColourAtTheTopToTheSecondAtTheBottom) {
    const Rgba top{20, 200, 40, 0}, bottom{240, 10, 120, 0};
    const unsigned long topColour = unsigned(top.r) | unsigned(top.g) << 8 | unsigned(top.b) << 16;
    scene->Settings2().secondBackground =
        uint32_t(bottom.r) | uint32_t(bottom.g) << 8 | uint32_t(bottom.b) << 16;
    driver->Clear(topColour);
    // Smooth shading samples the quad at pixel centres: row k from the top
    // is (k + 0.5) / height of the way down.
    for (int k : {0, 1, height / 3, height / 2, height - 2, height - 1}) {
        const double f = (k + 0.5) / height;
        const Rgba expected{int(top.r + (bottom.r - top.r) * f + 0.5),
                            int(top.g + (bottom.g - top.g) * f + 0.5),
                            int(top.b + (bottom.b - top.b) * f + 0.5), 0};
        for (int x : {0, width / 2, width - 1})
            EXPECT_TRUE(PixelNearRgb(x, GlRow(k), expected, 2)) << "row " << k << " from the top";
    }
    // The gradient is drawn in window pixels without depth; the frame's
    // state is restored for the scene.
    EXPECT_TRUE(q5test::IsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(q5test::IsEnabled(GL_TEXTURE_2D));
    GLfloat depth = 0;
    glReadPixels(width / 2, height / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f) << "depth not cleared";
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(Background, EqualSecondColourClearsPlainly) {
    const GLbitfield colourAndDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    const struct {
        const char* what;
        uint32_t second;
        std::vector<GLbitfield> clears;
        std::vector<GLenum> begins;
    } rows[] = {
        {"equal: one plain clear", 0x00123456, {colourAndDepth}, {}},
        {"different: depth, then the gradient quad", 0x00654321, {GL_DEPTH_BUFFER_BIT}, {GL_QUADS}},
    };
    for (const auto& r : rows) {
        scene->Settings2().secondBackground = r.second;
        gClears.clear();
        gBegins.clear();
        gRecording = true;
        driver->Clear(0x00123456);
        gRecording = false;
        EXPECT_EQ(gClears, r.clears) << r.what;
        EXPECT_EQ(gBegins, r.begins) << r.what;
        EXPECT_TRUE(PixelNearRgb(3, GlRow(0), {0x56, 0x34, 0x12, 0}, 1)) << r.what << ": top row";
    }
    EXPECT_TRUE(DriverErrors().empty());
}

} // namespace
} // namespace frame
