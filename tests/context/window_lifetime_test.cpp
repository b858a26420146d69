// The embedded GL window lives as long as the attachment: every way a driver
// leaves its widget destroys the window it made there, on a server of the
// test's own where no other program's windows come and go.
#include <gtest/gtest.h>

#include <functional>
#include <gdk/gdkx.h>

#include "tests/context/context_fixture.h"
#include "tests/support/gl_probe.h"

namespace {

using ctx::PrivateDisplayTest;
using q5test::TestWindow;

unsigned RootChildCount(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    if (children != nullptr)
        XFree(children);
    return count;
}

bool WindowExists(Display* display, Window window) {
    gdk_error_trap_push();
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    return gdk_error_trap_pop() == 0;
}

// Counts the warnings and criticals that GLib, GDK and GTK log meanwhile.
class WarningCounter {
public:
    WarningCounter() { previous_ = g_log_set_default_handler(Count, this); }
    ~WarningCounter() { g_log_set_default_handler(previous_, nullptr); }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;
    int count() const { return count_; }
    const std::string& last() const { return last_; }

private:
    static void Count(const gchar* domain, GLogLevelFlags level, const gchar* message,
                      gpointer data) {
        auto* self = static_cast<WarningCounter*>(data);
        if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
            ++self->count_;
            self->last_ = std::string(domain != nullptr ? domain : "") + ": " + message;
        }
    }
    GLogFunc previous_ = nullptr;
    int count_ = 0;
    std::string last_;
};

// What a cycle has made: the attached widget, the driver, and a second widget
// that the driver may move to.
struct Cycle {
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<TestWindow> other;
    std::unique_ptr<ctx::Driver> driver;
};

TEST_F(PrivateDisplayTest, EveryWayOfLeavingTheWidgetDestroysTheEmbeddedWindow) {
    struct Row {
        const char* comment;
        std::function<void(Cycle&)> leave;
        bool widgetLives; // the first widget is still there afterwards
    };
    const Row rows[] = {
        {"detached",
         [](Cycle& c) { EXPECT_EQ((*c.driver)->Attach(nullptr, nullptr, nullptr, 0), 1); }, true},
        {"attached to another widget",
         [](Cycle& c) { EXPECT_EQ((*c.driver)->Attach(c.other->area(), nullptr, nullptr, 0), 1); },
         true},
        {"driver released", [](Cycle& c) { c.driver.reset(); }, true},
        {"widget destroyed, then the driver released",
         [](Cycle& c) {
             c.window.reset();
             c.driver.reset();
         },
         false},
        {"widget destroyed, then attached to another widget",
         [](Cycle& c) {
             c.window.reset();
             EXPECT_EQ((*c.driver)->Attach(c.other->area(), nullptr, nullptr, 0), 1);
         },
         false},
    };
    Display* display = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        // A few cycles each: a leak would grow by one window per cycle.
        for (int cycle = 0; cycle < 3; ++cycle) {
            WarningCounter warnings;
            Cycle c;
            c.window = std::make_unique<TestWindow>(48, 32);
            c.other = std::make_unique<TestWindow>(40, 30);
            display = ctx::XDisplayOf(c.window->area());
            const unsigned rootChildren = RootChildCount(display);
            c.driver = NewDriver();
            ASSERT_EQ((*c.driver)->Attach(c.window->area(), nullptr, nullptr, 0), 1);
            const Window embedded = c.driver->gl()->mWindow;
            ASSERT_TRUE(WindowExists(display, embedded));

            row.leave(c);
            TestWindow::Pump();
            EXPECT_FALSE(WindowExists(display, embedded));
            const unsigned toplevelsGone = row.widgetLives ? 0 : 1;
            EXPECT_EQ(RootChildCount(display), rootChildren - toplevelsGone)
                << "a window went to the root";
            if (row.widgetLives) {
                // The host finds no window under the keys any more.
                GObject* widget = G_OBJECT(c.window->area());
                EXPECT_EQ(g_object_get_data(widget, "embedded_window"), nullptr);
                EXPECT_EQ(g_object_get_data(widget, "embedded_gdk_window"), nullptr);
            }
            if (c.driver != nullptr && c.driver->gl()->widget == c.other->area()) {
                // The new attachment has a window of its own that shows the
                // frame, and that is destroyed in turn.
                const Window moved = c.driver->gl()->mWindow;
                EXPECT_TRUE(WindowExists(display, moved));
                glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                EXPECT_EQ((*c.driver)->Present(nullptr, nullptr), 1);
                EXPECT_EQ(ctx::WindowPixel(display, moved, 5, 5), 0x00FF00u);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(
                              g_object_get_data(G_OBJECT(c.other->area()), "embedded_window")),
                          moved);
                c.driver.reset();
                TestWindow::Pump();
                EXPECT_FALSE(WindowExists(display, moved));
            }
            c.driver.reset();
            c.window.reset();
            c.other.reset();
            EXPECT_EQ(RootChildCount(display), rootChildren - 2) << "only the two toplevels went";
            EXPECT_EQ(warnings.count(), 0) << warnings.last();
        }
    }
}

// A host that destroys the widget before the driver: the driver's own
// context still has somewhere to be made current, so its last work (the
// destruction's activation) does not fall on another driver's context.
TEST_F(PrivateDisplayTest, DriverWhoseWidgetWentKeepsToItsOwnContext) {
    WarningCounter warnings;
    TestWindow other(40, 30);
    auto window = std::make_unique<TestWindow>(48, 32);
    auto a = NewDriver();
    auto b = NewDriver();
    ASSERT_EQ((*a)->Attach(window->area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ((*b)->Attach(other.area(), nullptr, nullptr, 0), 1);
    Display* display = b->gl()->mDisplay;
    const Window embedded = a->gl()->mWindow;

    window.reset();
    EXPECT_TRUE(WindowExists(display, embedded)) << "gone while its contexts still live";
    ASSERT_TRUE(glXMakeCurrent(display, b->gl()->mWindow, b->gl()->mContext));
    glEnable(GL_BLEND); // activation switches blending off
    a.reset();
    TestWindow::Pump();
    EXPECT_FALSE(WindowExists(display, embedded));

    ASSERT_TRUE(glXMakeCurrent(display, b->gl()->mWindow, b->gl()->mContext));
    EXPECT_TRUE(q5test::IsEnabled(GL_BLEND)) << "the released driver worked in this context";
    EXPECT_EQ(warnings.count(), 0) << warnings.last();
}

} // namespace
