// The XOR overlay: lines drawn with GDK straight onto the widget's window,
// read back from the X server, and the per-widget "lines on screen" flags.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <sstream>

#include "tests/context/context_fixture.h"

namespace {

using ctx::PrivateDisplayTest;
using q5test::TestWindow;

// White XOR on a 24-bit TrueColor pixel inverts every channel.
constexpr uint32_t kXorWhite = 0xFFFFFF;

struct Strip {
    Display* display;
    Window window;
    int x, y, width, height;
    std::vector<uint32_t> Read() const {
        return ctx::WindowPixels(display, window, x, y, width, height);
    }
};

Strip StripOf(GdkWindow* window, int x, int y, int width, int height) {
    return {GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), x, y, width, height};
}

// Checks that `after` is `before` inverted where `on(i)` says the line runs
// and unchanged elsewhere.
template <typename OnLine>
::testing::AssertionResult Toggled(const std::vector<uint32_t>& before,
                                   const std::vector<uint32_t>& after, OnLine on) {
    if (before.size() != after.size() || before.empty())
        return ::testing::AssertionFailure() << "no pixels read";
    for (size_t i = 0; i < before.size(); ++i) {
        const uint32_t expected = on(i) ? before[i] ^ kXorWhite : before[i];
        if (after[i] != expected) {
            // One stream: the failure's own operator<< would drop std::hex.
            std::ostringstream text;
            text << "pixel " << i << std::hex << ": expected 0x" << expected << ", observed 0x"
                 << after[i] << " (before 0x" << before[i] << ")";
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

void Draw(DRIVER3D* d, GtkWidget* widget, POINT3D from, POINT3D to) {
    EXPECT_EQ(d->DrawLine(widget, &from, &to), 1);
}

TEST_F(PrivateDisplayTest, XorLineDrawnTwiceRestoresTheWindow) {
    TestWindow window(120, 80);
    auto d = NewDriver();
    TestWindow::Pump();
    // Row 20 from x 10 to 60, read from x 0 to 79: the line and both sides.
    const Strip row = StripOf(gtk_widget_get_window(window.area()), 0, 20, 80, 1);
    const Strip below = StripOf(gtk_widget_get_window(window.area()), 0, 21, 80, 1);
    const std::vector<uint32_t> before = row.Read();
    const std::vector<uint32_t> beforeBelow = below.Read();

    Draw(d->get(), window.area(), {10.0f, 20.0f, 0.0f}, {60.0f, 20.0f, 5.0f});
    EXPECT_TRUE(Toggled(before, row.Read(), [](size_t i) { return i >= 10 && i <= 60; }));
    EXPECT_EQ(below.Read(), beforeBelow);

    Draw(d->get(), window.area(), {10.0f, 20.0f, 0.0f}, {60.0f, 20.0f, 5.0f});
    EXPECT_EQ(row.Read(), before);
}

TEST_F(PrivateDisplayTest, XorLineCoordinatesAreTruncatedTowardsZero) {
    TestWindow window(60, 60);
    auto d = NewDriver();
    TestWindow::Pump();
    GdkWindow* w = gtk_widget_get_window(window.area());
    // Columns 19 to 22, rows 0 to 49.
    const Strip columns = StripOf(w, 19, 0, 4, 50);
    const std::vector<uint32_t> before = columns.Read();
    // x 20.9 truncates to 20 (rounding would give 21); y runs from 5 to 40.
    Draw(d->get(), window.area(), {20.9f, 5.2f, 0.0f}, {20.9f, 40.7f, 0.0f});
    EXPECT_TRUE(Toggled(before, columns.Read(), [](size_t i) {
        const size_t x = 19 + i % 4, y = i / 4;
        return x == 20 && y >= 5 && y <= 40;
    }));
    // From (10.9, 5.2) to (-3.7, 8.0): the line runs from (10, 5) to (-3, 8);
    // its start is on screen.
    const Strip start = StripOf(w, 10, 5, 1, 1);
    const uint32_t beforeStart = start.Read()[0];
    Draw(d->get(), window.area(), {10.9f, 5.2f, 0.0f}, {-3.7f, 8.0f, 0.0f});
    EXPECT_EQ(start.Read()[0], beforeStart ^ kXorWhite);
}

// A GtkLayout without a GL window: the line lands in its bin window, which
// covers the layout's own.
TEST_F(PrivateDisplayTest, XorLineOnALayoutGoesToItsBinWindow) {
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(layout, 80, 60);
    gtk_container_add(GTK_CONTAINER(top), layout);
    gtk_widget_show_all(top);
    TestWindow::Pump();
    {
        auto d = NewDriver();
        const Strip row = StripOf(gtk_layout_get_bin_window(GTK_LAYOUT(layout)), 0, 30, 80, 1);
        const std::vector<uint32_t> before = row.Read();
        Draw(d->get(), layout, {5.0f, 30.0f, 0.0f}, {50.0f, 30.0f, 0.0f});
        EXPECT_TRUE(Toggled(before, row.Read(), [](size_t i) { return i >= 5 && i <= 50; }));
    }
    gtk_widget_destroy(top);
    TestWindow::Pump();
}

// The rubber band shows over the GL frame in the embedded window.
TEST_F(PrivateDisplayTest, XorLineShowsOverTheRenderedFrame) {
    TestWindow window(100, 80);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(d->get()->Present(nullptr, nullptr), 1);
    TestWindow::Pump();
    // Read through the GL window, which covers the widget.
    const Strip row = {gl->mDisplay, gl->mWindow, 0, 40, 100, 1};
    const std::vector<uint32_t> before = row.Read();
    const uint32_t frame = (51u << 16) | (102u << 8) | 153u;
    ASSERT_EQ(before[50], frame) << std::hex << before[50];
    Draw(d->get(), window.area(), {20.0f, 40.0f, 0.0f}, {70.0f, 40.0f, 0.0f});
    EXPECT_TRUE(Toggled(before, row.Read(), [](size_t i) { return i >= 20 && i <= 70; }));
    Draw(d->get(), window.area(), {20.0f, 40.0f, 0.0f}, {70.0f, 40.0f, 0.0f});
    EXPECT_EQ(row.Read(), before);
}

// The flag belongs to the widget: once the widget is destroyed its record
// goes, so a widget created later at the same address starts without lines.
// Only the pointer is compared; the destroyed widget is not touched.
TEST_F(PrivateDisplayTest, ADestroyedWidgetsLinesFlagGoesWithIt) {
    auto driver = NewDriver();
    GtkWidget* gone = nullptr;
    {
        TestWindow window(20, 20);
        gone = window.area();
        driver->get()->SetDynamicsUp(gone);
        ASSERT_TRUE(driver->get()->DynamicsValid(gone));
    }
    TestWindow::Pump();
    EXPECT_FALSE(driver->get()->DynamicsValid(gone));
    TestWindow other(20, 20);
    driver->get()->SetDynamicsUp(other.area());
    EXPECT_TRUE(driver->get()->DynamicsValid(other.area()));
}

// On a GtkLayout the GL window is a sibling of the bin window, stacked above
// it; the line still shows over the frame, where the bin window's pixels put
// it, scrolled or not.
TEST_F(PrivateDisplayTest, XorLineOnALayoutShowsOverTheRenderedFrame) {
    struct Row {
        const char* comment;
        double scrollX, scrollY;
    };
    const Row rows[] = {{"not scrolled", 0.0, 0.0}, {"scrolled", 15.0, 6.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
        gtk_widget_set_size_request(layout, 100, 80);
        gtk_layout_set_size(GTK_LAYOUT(layout), 300, 300);
        gtk_container_add(GTK_CONTAINER(top), layout);
        gtk_widget_show_all(top);
        TestWindow::Pump();
        gtk_adjustment_set_value(gtk_layout_get_hadjustment(GTK_LAYOUT(layout)), row.scrollX);
        gtk_adjustment_set_value(gtk_layout_get_vadjustment(GTK_LAYOUT(layout)), row.scrollY);
        TestWindow::Pump();
        {
            auto d = NewDriver();
            ASSERT_EQ(d->get()->Attach(layout, nullptr, nullptr, 0), 1);
            glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ASSERT_EQ(d->get()->Present(nullptr, nullptr), 1);
            TestWindow::Pump();
            // What is on screen in the layout's area: row 40 of its window.
            const Strip screen = StripOf(gtk_widget_get_window(layout), 0, 40, 100, 1);
            const std::vector<uint32_t> before = screen.Read();
            const uint32_t frame = (51u << 16) | (102u << 8) | 153u;
            ASSERT_EQ(before[50], frame) << std::hex << before[50];

            // In the bin window's pixels, which scroll with the layout.
            const float x = float(row.scrollX), y = float(row.scrollY);
            const POINT3D from = {20.0f + x, 40.0f + y, 0.0f}, to = {70.0f + x, 40.0f + y, 0.0f};
            Draw(d->get(), layout, from, to);
            EXPECT_TRUE(
                Toggled(before, screen.Read(), [](size_t i) { return i >= 20 && i <= 70; }));
            Draw(d->get(), layout, from, to);
            EXPECT_EQ(screen.Read(), before);
        }
        gtk_widget_destroy(top);
        TestWindow::Pump();
    }
}

TEST_F(PrivateDisplayTest, LinesOnScreenFlagsArePerWidgetAndProcessWide) {
    TestWindow one(20, 20), two(20, 20);
    auto a = NewDriver();
    auto b = NewDriver();
    EXPECT_FALSE(a->get()->DynamicsValid(one.area())) << "never seen";
    EXPECT_FALSE(a->get()->DynamicsValid(one.area())) << "asking created a record";

    a->get()->SetDynamicsUp(one.area());
    EXPECT_TRUE(a->get()->DynamicsValid(one.area()));
    EXPECT_FALSE(a->get()->DynamicsValid(two.area()));
    // One list for the process: another driver sees the same flags.
    EXPECT_TRUE(b->get()->DynamicsValid(one.area()));

    b->get()->SetDynamicsUp(two.area());
    b->get()->SetDynamicsUp(two.area());
    EXPECT_TRUE(a->get()->DynamicsValid(two.area()));
    EXPECT_TRUE(a->get()->DynamicsValid(one.area()));
    // The flags outlive the drivers.
    a->Reset();
    b->Reset();
    auto c = NewDriver();
    EXPECT_TRUE(c->get()->DynamicsValid(one.area()));
    EXPECT_TRUE(c->get()->DynamicsValid(two.area()));
}

} // namespace
