// The window-system helpers: the exported drawable and visual functions, and
// the event filter on the embedded window that passes exposes on to the host
// widget.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include "tests/context/context_fixture.h"

namespace {

using ctx::PrivateDisplayTest;
using q5test::TestWindow;

// The exported helpers have C++ linkage; these are their symbol names.
constexpr char kIsCompatibleVisual[] = "_Z18IsCompatibleVisualP11XVisualInfoS0_";
constexpr char kDrawableFromWidget[] = "_Z30get_GLXDrawable_From_GtkWidgetP10_GtkWidget";
constexpr char kDrawableFromWindow[] = "_Z30get_GLXDrawable_From_GdkWindowP12_GdkDrawable";

TEST_F(PrivateDisplayTest, CompatibleVisualsShareClassAndDepth) {
    auto compatible = plugin.Symbol<bool (*)(XVisualInfo*, XVisualInfo*)>(kIsCompatibleVisual);
    ASSERT_NE(compatible, nullptr);
    struct Row {
        const char* comment;
        int classA, depthA, classB, depthB;
        bool compatible;
    };
    const Row rows[] = {
        {"same class and depth", TrueColor, 24, TrueColor, 24, true},
        {"other depth", TrueColor, 24, TrueColor, 32, false},
        {"other class", TrueColor, 24, DirectColor, 24, false},
        {"both differ", PseudoColor, 8, TrueColor, 24, false},
    };
    for (const Row& row : rows) {
        XVisualInfo a = {}, b = {};
        a.c_class = row.classA;
        a.depth = row.depthA;
        b.c_class = row.classB;
        b.depth = row.depthB;
        a.visualid = 1; // identity plays no part
        b.visualid = 2;
        EXPECT_EQ(compatible(&a, &b), row.compatible) << row.comment;
    }
}

TEST_F(PrivateDisplayTest, DrawableOfAWidgetRealisesItFirst) {
    auto fromWidget = plugin.Symbol<GLXDrawable (*)(GtkWidget*)>(kDrawableFromWidget);
    auto fromWindow = plugin.Symbol<GLXDrawable (*)(GdkDrawable*)>(kDrawableFromWindow);
    ASSERT_NE(fromWidget, nullptr);
    ASSERT_NE(fromWindow, nullptr);
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(top), area);
    ASSERT_FALSE(gtk_widget_get_realized(area));

    const GLXDrawable drawable = fromWidget(area);
    EXPECT_TRUE(gtk_widget_get_realized(area));
    EXPECT_NE(drawable, 0u);
    EXPECT_EQ(drawable, GDK_WINDOW_XID(gtk_widget_get_window(area)));
    EXPECT_EQ(fromWindow(gtk_widget_get_window(area)), drawable);
    EXPECT_EQ(fromWindow(nullptr), 0u);
    gtk_widget_destroy(top);
}

struct ExposeLog {
    int count = 0;
    GdkRectangle last = {0, 0, 0, 0};
};

gboolean RecordExpose(GtkWidget*, GdkEventExpose* event, gpointer data) {
    ExposeLog* log = static_cast<ExposeLog*>(data);
    ++log->count;
    log->last = event->area;
    return FALSE;
}

// The filter asks GTK to expose the host widget's top-left 100 by 100 pixels,
// whatever the size of the widget or of the expose.
TEST_F(PrivateDisplayTest, EmbeddedWindowFilterInvalidatesTheHostWidgetsCorner) {
    TestWindow attached(40, 40), plain(160, 120);
    auto d = NewDriver();
    ASSERT_EQ(d->get()->Attach(attached.area(), nullptr, nullptr, 0), 1);
    using Filter = GdkFilterReturn (*)(GdkXEvent*, GdkEvent*, gpointer);
    auto filter =
        reinterpret_cast<Filter>(g_object_get_data(G_OBJECT(attached.area()), "filterFunc"));
    ASSERT_NE(filter, nullptr);

    GdkWindow* window = gtk_widget_get_window(plain.area());
    TestWindow::Pump();
    if (GdkRegion* stale = gdk_window_get_update_area(window))
        gdk_region_destroy(stale);
    XEvent event = {};
    event.type = MotionNotify;
    EXPECT_EQ(filter(&event, nullptr, plain.area()), GDK_FILTER_CONTINUE);
    EXPECT_EQ(gdk_window_get_update_area(window), nullptr) << "only exposes count";
    event.type = Expose;
    event.xexpose.width = 7;
    event.xexpose.height = 9;
    EXPECT_EQ(filter(&event, nullptr, nullptr), GDK_FILTER_CONTINUE);
    EXPECT_EQ(filter(&event, nullptr, plain.area()), GDK_FILTER_CONTINUE);
    GdkRegion* update = gdk_window_get_update_area(window);
    ASSERT_NE(update, nullptr);
    GdkRectangle box;
    gdk_region_get_clipbox(update, &box);
    gdk_region_destroy(update);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 100);
    EXPECT_EQ(box.height, 100);
}

// Through the X server: an expose of the GL window reaches the filter, and
// the host widget is exposed where its corner is not covered by the GL window
// (which keeps the size it was made with).
TEST_F(PrivateDisplayTest, ExposeOfTheEmbeddedWindowExposesTheHostWidget) {
    TestWindow window(60, 60);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    gtk_widget_set_size_request(window.area(), 160, 120);
    for (int i = 0; i < 20; ++i) {
        TestWindow::Pump();
        g_usleep(5000);
    }
    ASSERT_EQ(window.area()->allocation.width, 160);

    ExposeLog log;
    g_signal_connect(window.area(), "expose-event", G_CALLBACK(RecordExpose), &log);
    XClearArea(gl->mDisplay, gl->mWindow, 0, 0, 0, 0, True);
    XSync(gl->mDisplay, False);
    for (int i = 0; i < 100 && log.count == 0; ++i) {
        TestWindow::Pump();
        g_usleep(2000);
    }
    ASSERT_GT(log.count, 0) << "the host widget was not exposed";
    EXPECT_GE(log.last.x, 0);
    EXPECT_GE(log.last.y, 0);
    EXPECT_LE(log.last.x + log.last.width, 100);
    EXPECT_LE(log.last.y + log.last.height, 100);
}

} // namespace
