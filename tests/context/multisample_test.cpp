// The multisample visual a host may ask for before attaching: the visual
// chosen and the attribute lists given to GLX, with and without the
// request, on a display without such visuals, the switch in the frame, and
// a read-back whose edge pixels are the polygon's coverage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/picture.h"
#include "plugin/q5_constants.h"
#include "tests/context/context_fixture.h"
#include "tests/context/gl_recorder.h"
#include "tests/support/gl_probe.h"

namespace {

using ctx::ContextTest;
using q5test::TestWindow;

constexpr int kSize = 64;

const std::vector<int> kUsualList = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER};
const std::vector<int> kFourSamplesList = {
    GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 4};

int Param(DRIVER3D* driver, int code) { return driver->GetParam(code, 0, Q5_VALUE_UNSIGNED); }

// The visual of the window the driver embedded in the widget.
VisualID EmbeddedVisual(GtkWidget* area) {
    const auto window =
        Window(reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(area), "embedded_window")));
    XWindowAttributes attributes = {};
    XGetWindowAttributes(ctx::XDisplayOf(area), window, &attributes);
    return XVisualIDFromVisual(attributes.visual);
}

VisualID ChosenVisual(Display* display, std::vector<int> list) {
    list.push_back(None);
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), list.data());
    const VisualID id = visual != nullptr ? visual->visualid : 0;
    XFree(visual);
    return id;
}

TEST_F(ContextTest, AHostThatDoesNotAskGetsTheUsualVisual) {
    TestWindow window(kSize, kSize);
    auto driver = NewDriver();
    ASSERT_EQ((*driver)->Attach(window.area(), nullptr, nullptr, 0), 1);
    // One list, the usual one, and the visual GLX answers for it.
    ASSERT_EQ(recorder::Get().visualLists.size(), 1u);
    EXPECT_EQ(recorder::Get().visualLists[0], kUsualList);
    Display* display = ctx::XDisplayOf(window.area());
    EXPECT_EQ(EmbeddedVisual(window.area()), ChosenVisual(display, kUsualList));
    EXPECT_EQ(Param(driver->get(), Q5_PARAM_MULTISAMPLE_VISUAL), 0);
    // Without samples there is nothing to switch.
    EXPECT_EQ((*driver)->SetParam(Q5_PARAM_MULTISAMPLE, 1, Q5_VALUE_UNSIGNED), 0);
}

TEST_F(ContextTest, AskingForSamplesBeforeAttachGivesAMultisampleVisual) {
    TestWindow window(kSize, kSize);
    auto driver = NewDriver();
    // Before Attach: no context yet, and no GL call.
    EXPECT_EQ((*driver)->SetParam(Q5_PARAM_MULTISAMPLE_VISUAL, 4, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(Param(driver->get(), Q5_PARAM_MULTISAMPLE_VISUAL), 0);
    ASSERT_EQ((*driver)->Attach(window.area(), nullptr, nullptr, 0), 1);
    ASSERT_FALSE(recorder::Get().visualLists.empty());
    EXPECT_EQ(recorder::Get().visualLists[0], kFourSamplesList);
    Display* display = ctx::XDisplayOf(window.area());
    EXPECT_EQ(EmbeddedVisual(window.area()), ChosenVisual(display, kFourSamplesList));
    EXPECT_GE(Param(driver->get(), Q5_PARAM_MULTISAMPLE_VISUAL), 4);

    (*driver)->RenderPhase(RPHASE_BEGIN);
    EXPECT_GE(q5test::GetInteger(GL_SAMPLES), 4);
    EXPECT_TRUE(q5test::IsEnabled(GL_MULTISAMPLE));
    EXPECT_EQ((*driver)->SetParam(Q5_PARAM_MULTISAMPLE, 0, Q5_VALUE_UNSIGNED), 1);
    EXPECT_FALSE(q5test::IsEnabled(GL_MULTISAMPLE));
    EXPECT_EQ(Param(driver->get(), Q5_PARAM_MULTISAMPLE), 0);
    EXPECT_EQ((*driver)->SetParam(Q5_PARAM_MULTISAMPLE, 1, Q5_VALUE_UNSIGNED), 1);
    EXPECT_TRUE(q5test::IsEnabled(GL_MULTISAMPLE));
    EXPECT_EQ(Param(driver->get(), Q5_PARAM_MULTISAMPLE), 1);
    (*driver)->RenderPhase(RPHASE_END);
}

TEST_F(ContextTest, WithoutMultisampleVisualsTheUsualVisualIsTaken) {
    TestWindow window(kSize, kSize);
    recorder::Get().noMultisampleVisual = true;
    auto driver = NewDriver();
    (*driver)->SetParam(Q5_PARAM_MULTISAMPLE_VISUAL, 4, Q5_VALUE_UNSIGNED);
    ASSERT_EQ((*driver)->Attach(window.area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ(recorder::Get().visualLists.size(), 2u);
    EXPECT_EQ(recorder::Get().visualLists[1], kUsualList);
    recorder::Get().noMultisampleVisual = false;
    EXPECT_EQ(EmbeddedVisual(window.area()),
              ChosenVisual(ctx::XDisplayOf(window.area()), kUsualList));
    EXPECT_EQ(Param(driver->get(), Q5_PARAM_MULTISAMPLE_VISUAL), 0);
}

// A white triangle on black, in window pixels (x right, y up from the
// bottom left corner).
struct Point {
    double x, y;
};
const Point kTriangle[3] = {{4.3, 3.1}, {60.2, 12.7}, {20.5, 58.9}};

bool Inside(double x, double y) {
    for (int i = 0; i < 3; ++i) {
        const Point a = kTriangle[i], b = kTriangle[(i + 1) % 3];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) // counter-clockwise
            return false;
    }
    return true;
}

// The share of the window pixel (x, y) the triangle covers, from a 32 x 32
// grid of points inside the pixel.
double Coverage(int x, int y) {
    constexpr int kGrid = 32;
    int inside = 0;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            inside += Inside(x + (i + 0.5) / kGrid, y + (j + 0.5) / kGrid);
    return double(inside) / (kGrid * kGrid);
}

// The triangle drawn through plain GL in the driver's frame, read back by
// the driver (Present fills the picture).
host::Ref<host::Picture> DrawTriangle(DRIVER3D* driver) {
    auto picture = host::Picture::Create(kSize, kSize, 24);
    driver->RenderPhase(RPHASE_BEGIN);
    driver->SetSize(kSize, kSize);
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    for (const Point& p : kTriangle)
        glVertex2d(p.x * 2.0 / kSize - 1.0, p.y * 2.0 / kSize - 1.0);
    glEnd();
    driver->RenderPhase(RPHASE_END);
    driver->SetImage(picture->Record());
    driver->Present(nullptr, nullptr);
    return picture;
}

struct EdgeErrors {
    double mean = 0, largest = 0;
    int pixels = 0;
    bool onlyBlackAndWhite = true;
};

// How far the frame's pixels lie from the coverage, over the pixels the
// edges cross.
EdgeErrors Measure(const host::Picture& frame) {
    EdgeErrors e;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const host::Colour8 pixel = frame.Pixel(x, kSize - 1 - y); // upright rows
            e.onlyBlackAndWhite = e.onlyBlackAndWhite && (pixel.r == 0 || pixel.r == 255);
            const double c = Coverage(x, y);
            if (c < 0.02 || c > 0.98)
                continue;
            const double error = std::abs(pixel.r / 255.0 - c);
            e.mean += error;
            e.largest = std::max(e.largest, error);
            ++e.pixels;
        }
    e.mean /= std::max(e.pixels, 1);
    return e;
}

TEST_F(ContextTest, AMultisampleFrameReadsBackAsThePolygonsCoverage) {
    TestWindow plainWindow(kSize, kSize), sampledWindow(kSize, kSize);
    auto plain = NewDriver();
    auto sampled = NewDriver();
    (*sampled)->SetParam(Q5_PARAM_MULTISAMPLE_VISUAL, 4, Q5_VALUE_UNSIGNED);
    ASSERT_EQ((*plain)->Attach(plainWindow.area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ((*sampled)->Attach(sampledWindow.area(), nullptr, nullptr, 0), 1);
    ASSERT_GE(Param(sampled->get(), Q5_PARAM_MULTISAMPLE_VISUAL), 4);

    // Without samples every pixel is in or out.
    const EdgeErrors rough = Measure(*DrawTriangle(plain->get()));
    EXPECT_TRUE(rough.onlyBlackAndWhite);
    EXPECT_GT(rough.pixels, 100);
    EXPECT_GT(rough.mean, 0.15);
    // Four samples a pixel: a pixel is off its coverage by at most about a
    // sample's share, a quarter, and on the mean by far less.
    const EdgeErrors smooth = Measure(*DrawTriangle(sampled->get()));
    EXPECT_FALSE(smooth.onlyBlackAndWhite);
    EXPECT_EQ(smooth.pixels, rough.pixels);
    EXPECT_LT(smooth.mean, 0.1) << "largest " << smooth.largest;
    EXPECT_LE(smooth.largest, 0.45);
    // Switched off in the frame, the samples all take the pixel centre's
    // value: the frame without samples.
    (*sampled)->RenderPhase(RPHASE_BEGIN);
    (*sampled)->SetParam(Q5_PARAM_MULTISAMPLE, 0, Q5_VALUE_UNSIGNED);
    (*sampled)->RenderPhase(RPHASE_END);
    auto off = DrawTriangle(sampled->get());
    auto reference = DrawTriangle(plain->get());
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differing += !(off->Pixel(x, y) == reference->Pixel(x, y));
    EXPECT_EQ(differing, 0);
}

} // namespace
