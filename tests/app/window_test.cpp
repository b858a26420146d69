// The interactive window on a real X server, driven by events synthesized
// through XTest: orbit drags, Esc in the middle of a paint, the rubber band's
// XOR lines, and two views whose second driver shares the first's textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <set>
#include <unistd.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include "app/view_window.h"
#include "app/viewer.h"
#include "host/gl_matrix.h"
#include "tests/app/window_fixture.h"

// Counts the host's glyph list builds: each one asks the X server for every
// glyph, so a view makes its lists once, not in every frame.
int gFontUses = 0;

extern "C" __attribute__((visibility("default"))) void glXUseXFont(Font font, int first, int count,
                                                                   int list) {
    using Fn = void (*)(Font, int, int, int);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glXUseXFont"));
    ++gFontUses;
    real(font, first, count, list);
}

namespace {

using WindowTest = q5test::WindowFixture;

TEST_F(WindowTest, AnOrbitDragChangesTheFrame) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto before = window_->Grab(0);
    ASSERT_TRUE(before);
    const int frames = window_->FramesPainted();
    Drag(1, 40, 60, 100, 70);
    EXPECT_GT(window_->FramesPainted(), frames);
    auto after = window_->Grab(0);
    ASSERT_TRUE(after);
    EXPECT_GT(Differences(*before, *after), 160 * 120 / 20);
    EXPECT_NE(window_->StatusText().find("demo scene"), std::string::npos) << window_->StatusText();
    EXPECT_NE(window_->StatusText().find("solid"), std::string::npos) << window_->StatusText();
}

TEST_F(WindowTest, EscDuringAPaintCancelsIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    XSetInputFocus(display_, GDK_WINDOW_XID(window_->Toplevel()->window), RevertToParent,
                   CurrentTime);
    Settle();
    int checks = 0;
    window_->SetProgressHook([&] {
        // Esc pressed while the paint is under way.
        if (++checks == 1) {
            const KeyCode esc = XKeysymToKeycode(display_, XK_Escape);
            XTestFakeKeyEvent(display_, esc, True, CurrentTime);
            XTestFakeKeyEvent(display_, esc, False, CurrentTime);
            XSync(display_, False);
        }
    });
    EXPECT_EQ(window_->PaintAll(), -1);
    EXPECT_GE(checks, 1);
    EXPECT_NE(window_->StatusText().find("frame cancelled"), std::string::npos)
        << window_->StatusText();
    // The next frame is whole again.
    window_->SetProgressHook(nullptr);
    EXPECT_EQ(window_->PaintAll(), 1);
    EXPECT_EQ(window_->StatusText().find("cancelled"), std::string::npos) << window_->StatusText();
}

TEST_F(WindowTest, EscInTheFirstOfTwoViewsCancelsTheWholeFrame) {
    options_.views = 2;
    options_.width = 240;
    ASSERT_NO_FATAL_FAILURE(Open());
    const int frames = window_->FramesPainted();
    bool pressed = false;
    window_->SetProgressHook([&] {
        if (!pressed) {
            pressed = true;
            window_->Key(GDK_Escape);
        }
    });
    EXPECT_EQ(window_->PaintAll(), -1);
    ASSERT_TRUE(pressed);
    // The second view is not painted in full after the user said stop.
    EXPECT_EQ(window_->FramesPainted(), frames + 1);
    EXPECT_NE(window_->StatusText().find("frame cancelled"), std::string::npos)
        << window_->StatusText();
}

TEST_F(WindowTest, RubberBandDrawsXorLinesThatGoOnReleaseAndZooms) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto before = window_->Grab(0);
    Settle();
    const std::vector<unsigned long> clean = Screen();
    ASSERT_FALSE(clean.empty());
    const int frames = window_->FramesPainted();

    MoveTo(40, 30);
    Settle();
    Button(3, true);
    Settle();
    for (int i = 1; i <= 4; ++i) {
        MoveTo(40 + 20 * i, 30 + 15 * i);
        Settle();
    }
    EXPECT_EQ(window_->FramesPainted(), frames); // no paint while dragging
    ASSERT_TRUE(window_->RubberBandShown());
    const std::vector<unsigned long> banded = Screen();
    // The top edge of the band is the inverted frame; inside it is untouched.
    const std::size_t top = std::size_t(30) * std::size_t(options_.width);
    for (int x = 50; x < 110; x += 10)
        EXPECT_EQ(banded[top + std::size_t(x)], clean[top + std::size_t(x)] ^ 0xFFFFFFu) << x;
    const std::size_t inside = std::size_t(60) * std::size_t(options_.width) + 80;
    EXPECT_EQ(banded[inside], clean[inside]);
    EXPECT_EQ(window_->FramesPainted(), frames); // no paint while dragging

    Button(3, false);
    while (window_->RubberBandShown())
        gtk_main_iteration_do(FALSE);
    XSync(display_, False);
    EXPECT_EQ(window_->FramesPainted(), frames);
    EXPECT_EQ(Screen(), clean); // XOR drawn twice: gone

    Settle();
    auto zoomed = window_->Grab(0);
    ASSERT_TRUE(before && zoomed);
    EXPECT_GT(Differences(*before, *zoomed), 160 * 120 / 10);
}

TEST_F(WindowTest, KeysSwitchModesAndTextures) {
    ASSERT_NO_FATAL_FAILURE(Open());
    auto solid = window_->Grab(0);
    window_->Key(GDK_2);
    auto wire = window_->Grab(0);
    window_->Key(GDK_1);
    window_->Key(GDK_t);
    auto untextured = window_->Grab(0);
    ASSERT_TRUE(solid && wire && untextured);
    EXPECT_NE(window_->StatusText().find("no textures"), std::string::npos)
        << window_->StatusText();
    EXPECT_GT(Differences(*solid, *wire), 160 * 120 / 10);
    EXPECT_GT(Differences(*solid, *untextured), 160 * 120 / 20);
}

TEST_F(WindowTest, TheSecondViewSharesTheFirstDriversTextures) {
    options_.views = 2;
    options_.width = 240;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(window_->ViewCount(), 2);
    plugin_.services().GetMessages().Clear();
    auto second = window_->Grab(1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(plugin_.services().GetMessages().All().empty())
        << plugin_.services().GetMessages().All()[0].text;
    // The checked ground plane shows both of its colours in the second view.
    int blue = 0, pale = 0;
    for (int y = 0; y < second->Height(); ++y)
        for (int x = 0; x < second->Width(); ++x) {
            const host::Colour8 c = second->Pixel(x, y);
            blue += c.b > c.r + 40 && c.b > 60 && y > second->Height() / 2;
            pale += c.r > 120 && c.g > 120 && c.b > 120 && std::abs(c.r - c.b) < 30;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(pale, 20);
}

TEST_F(WindowTest, ALargeModelReportsProgressBetweenItsPieces) {
    options_.modelPaths = {"/usr/share/glmark2/models/bunny.obj"};
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_GT(window_->Camera(0).Width(), 0);
    GtkWidget* bar = window_->ProgressBar();
    std::vector<double> shares;
    window_->SetProgressHook(
        [&] { shares.push_back(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar))); });
    EXPECT_EQ(window_->PaintAll(), 1);
    // The bunny's 69,666 faces go in nine pieces: the bar climbs to full
    // and is empty again after the frame.
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
    EXPECT_GE(std::set<double>(shares.begin(), shares.end()).size(), 9u);
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.0);
    EXPECT_NE(window_->StatusText().find("69666 triangles"), std::string::npos)
        << window_->StatusText();
}

// The window keeps the demo scene's meshes as GL buffers (declared static):
// its frames, the first and those painted from the buffers after it, are the
// immediate paint's, pixel for pixel.
TEST_F(WindowTest, TheMeshCacheDrawsTheFramesTheImmediatePaintDraws) {
    host::Ref<host::Picture> frames[2][3];
    for (int cached = 0; cached < 2; ++cached) {
        options_.meshCache = cached != 0;
        ASSERT_NO_FATAL_FAILURE(Open());
        for (int paint = 0; paint < 3; ++paint) {
            frames[cached][paint] = window_->Grab(0);
            ASSERT_TRUE(frames[cached][paint]);
            window_->Key(GDK_b); // background off, then on: a paint each
            Settle();
        }
        window_.reset();
        q5view::PumpEvents();
    }
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(Differences(*frames[0][paint], *frames[1][paint]), 0) << "paint " << paint;
}

// --frames N: the window quits by itself after N frames of its model, each
// after the first turned as a drag turns it.
TEST_F(WindowTest, WithFramesTheWindowQuitsAfterThemEachTurned) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const host::Ref<host::Picture> still = window_->Grab(0);
    ASSERT_TRUE(still);
    window_.reset();
    q5view::PumpEvents();

    options_.frames = 3;
    ASSERT_NO_FATAL_FAILURE(Open());
    bool timedOut = false;
    const guint guard = g_timeout_add_seconds(
        30,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            gtk_main_quit();
            return FALSE;
        },
        &timedOut);
    window_->Run();
    if (!timedOut)
        g_source_remove(guard);
    ASSERT_FALSE(timedOut) << "the window did not quit after its frames";
    EXPECT_EQ(window_->ModelFramesPainted(), 3);
    const host::Ref<host::Picture> turned = window_->Grab(0);
    ASSERT_TRUE(turned);
    EXPECT_GT(Differences(*still, *turned), 0);
}

TEST_F(WindowTest, STheKeyWritesTheFrameShown) {
    char directory[] = "/tmp/q5viewXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(directory), 0);
    // A picture an earlier session saved is not written over.
    const std::string earlier = std::string(directory) + "/q5view-1.png";
    std::FILE* kept = std::fopen(earlier.c_str(), "w");
    ASSERT_NE(kept, nullptr);
    std::fputs("earlier", kept);
    std::fclose(kept);
    ASSERT_NO_FATAL_FAILURE(Open());
    auto shown = window_->Grab(0);
    window_->Key(GDK_s);
    std::string error;
    auto saved = host::Picture::Load(std::string(directory) + "/q5view-2.png", &error);
    char text[16] = {0};
    if (std::FILE* f = std::fopen(earlier.c_str(), "r")) {
        EXPECT_NE(std::fgets(text, sizeof text, f), nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(chdir(previous), 0);
    EXPECT_EQ(std::system((std::string("rm -rf ") + directory).c_str()), 0);
    ASSERT_TRUE(saved && shown) << error;
    EXPECT_EQ(Differences(*shown, *saved), 0);
    EXPECT_EQ(window_->StatusText(), "saved q5view-2.png");
    EXPECT_STREQ(text, "earlier");
}

// Window position of the model's centre in view 0.
POINT3D CentreOnScreen(q5view::ViewerWindow& window, const POINT3D& centre) {
    host::Camera& camera = *window.Camera(0).GetCamera();
    const host::GlMatrix m = host::GlMultiply(camera.FrameProjection(), camera.FrameModelView());
    const auto c = host::GlTransform(m, {centre.x, centre.y, centre.z, 1.0});
    return {float((c[0] / c[3] + 1) * 0.5 * window.Camera(0).Width()),
            float((1 - (c[1] / c[3] + 1) * 0.5) * window.Camera(0).Height()), 0.0f};
}

TEST_F(WindowTest, MiddleAndShiftDragsPanTheWheelZooms) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const POINT3D centre = window_->Content().Model().centre;
    const POINT3D start = CentreOnScreen(*window_, centre);
    Drag(2, 40, 60, 100, 70);
    POINT3D moved = CentreOnScreen(*window_, centre);
    EXPECT_NEAR(moved.x - start.x, 60.0, 1.0);
    EXPECT_NEAR(moved.y - start.y, 10.0, 1.0);

    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    Drag(1, 100, 70, 80, 50);
    XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    Settle();
    moved = CentreOnScreen(*window_, centre);
    EXPECT_NEAR(moved.x - start.x, 40.0, 1.0);
    EXPECT_NEAR(moved.y - start.y, -10.0, 1.0);

    auto before = window_->Grab(0);
    MoveTo(80, 60);
    Button(4, true); // the wheel turned up
    Button(4, false);
    Settle();
    auto after = window_->Grab(0);
    ASSERT_TRUE(before && after);
    EXPECT_GT(Differences(*before, *after), 160 * 120 / 20);
}

} // namespace

TEST_F(WindowTest, AGrownWindowIsPaintedAllOver) {
    options_.empty = true; // only the background: the gradient reaches every corner
    ASSERT_NO_FATAL_FAILURE(Open());
    gtk_window_resize(GTK_WINDOW(window_->Toplevel()), 320, 260);
    for (int i = 0; i < 20 && window_->Camera(0).Width() == options_.width; ++i) {
        usleep(20000);
        Settle();
    }
    GtkWidget* area = window_->Area(0);
    const int width = area->allocation.width, height = area->allocation.height;
    ASSERT_GT(width, options_.width);
    ASSERT_GT(height, options_.height);
    EXPECT_EQ(window_->Camera(0).Width(), width);
    EXPECT_EQ(window_->Camera(0).Height(), height);
    // The GL window the driver embeds covers the grown area.
    auto* embedded =
        static_cast<GdkWindow*>(g_object_get_data(G_OBJECT(area), "embedded_gdk_window"));
    ASSERT_NE(embedded, nullptr);
    gint glWidth = 0, glHeight = 0;
    gdk_drawable_get_size(embedded, &glWidth, &glHeight);
    EXPECT_EQ(glWidth, width);
    EXPECT_EQ(glHeight, height);
    // And what the screen shows there is the frame's gradient, not the
    // widget's own grey: the bottom colour (4080C0) near the bottom right.
    window_->PaintAll();
    Settle();
    const auto [ox, oy] = Origin();
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), ox + width - 4,
                              oy + height - 4, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    EXPECT_NEAR(r, 0x40, 12);
    EXPECT_NEAR(g, 0x80, 12);
    EXPECT_NEAR(b, 0xC0, 12);
}

TEST_F(WindowTest, APaintQueuedWhenTheWindowGoesIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Open());
    window_->Key(GDK_2); // queues a paint for the idle loop
    const void* gone = window_.get();
    window_.reset();
    // Its idle paint would run on freed memory.
    EXPECT_FALSE(g_idle_remove_by_data(const_cast<void*>(gone)));
}

TEST_F(WindowTest, AKeyDuringTheFirstViewsPaintRepaintsThatViewToo) {
    options_.views = 2;
    options_.width = 240;
    ASSERT_NO_FATAL_FAILURE(Open());
    // Textures off while the first of the two views is being painted: the
    // second is painted without them, and the first must be painted again.
    bool pressed = false;
    window_->SetProgressHook([&] {
        if (!pressed) {
            pressed = true;
            window_->Key(GDK_t);
        }
    });
    window_->PaintAll();
    window_->SetProgressHook(nullptr);
    ASSERT_TRUE(pressed);
    Settle();
    const std::vector<unsigned long> shown = Screen();
    window_->PaintAll();
    Settle();
    EXPECT_TRUE(shown == Screen()) << "the first view still shows the frame with textures";
}

TEST_F(WindowTest, TheTextsGlyphsAreMadeOncePerView) {
    options_.views = 2;
    options_.width = 240;
    options_.empty = true;
    options_.text = "glyphs";
    ASSERT_NO_FATAL_FAILURE(Open());
    window_->PaintAll();
    const int made = gFontUses;
    ASSERT_GT(made, 0);
    const std::vector<unsigned long> first = Screen();
    for (int i = 0; i < 3; ++i)
        window_->PaintAll();
    Settle();
    EXPECT_EQ(gFontUses, made);
    // And the text is still there in both views.
    EXPECT_TRUE(first == Screen());
    const int textWhite =
        int(std::count(first.begin(), first.end(), 0xFFFFFFul)); // the text is white
    EXPECT_GT(textWhite, 20);
}
