// Attachment to realised GTK widgets on the test's Xvfb: the direct context
// in its embedded window, what attachment reads and sets, the vendor key,
// rebinding, detaching, re-attaching and destruction.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <gdk/gdkx.h>

#include "tests/context/context_fixture.h"
#include "tests/support/gl_probe.h"

namespace {

using ctx::ContextTest;
using ctx::SceneRecords;
using q5test::GetInteger;
using q5test::IsEnabled;
using q5test::TestWindow;

// Needs a realised widget, since gtk_widget_get_window gives null before that. TestWindow areas
// satisfy this; the unrealised-widget test calls it after Attach for the same reason.
Window XWindowOf(GtkWidget* widget) { return GDK_WINDOW_XID(gtk_widget_get_window(widget)); }

// XQueryTree has no form that returns just the parent, so the child list comes along and has to be
// released with XFree. If the query fails, parent keeps its initial 0, which equals no real window
// and so fails the comparisons made with it.
Window ParentOf(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    if (children != nullptr)
        XFree(children);
    return parent;
}

// The struct starts zeroed, so a failed query yields zero sizes and a null visual instead of stack
// garbage. The call waits for the server's reply, so requests sent earlier on the same connection
// have been processed by then.
XWindowAttributes AttributesOf(Display* display, Window window) {
    XWindowAttributes a = {};
    XGetWindowAttributes(display, window, &a);
    return a;
}

TEST_F(ContextTest, AttachCreatesADirectContextInAChildWindowOfTheWidget) {
    TestWindow window(160, 120);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    // The second argument is the viewport and the third a driver to share with; null for both
    // binds no scene and shares nothing. ASSERT stops the test here, because the checks below
    // dereference what a successful attach fills in.
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);

    EXPECT_EQ(gl->widget, window.area());
    ASSERT_NE(gl->mContext, nullptr);
    // Both fields hold one and the same GLX handle, so code that destroys the context must not
    // treat them as two.
    EXPECT_EQ(gl->mDirectContext, gl->mContext);
    EXPECT_EQ(gl->mIndirectContext, nullptr);
    EXPECT_TRUE(glXIsDirect(gl->mDisplay, gl->mContext));
    EXPECT_EQ(gl->mDisplay, ctx::XDisplayOf(window.area()));
    // Attach leaves its context current on the calling thread. The bare gl* calls and state
    // queries throughout these tests depend on that.
    EXPECT_EQ(glXGetCurrentContext(), gl->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), gl->mWindow);
    EXPECT_EQ(gl->mDoubleBuffer, 1);

    // The GL window is a child of the widget's window, as large as it, with
    // the chosen visual.
    Display* dpy = gl->mDisplay;
    EXPECT_EQ(ParentOf(dpy, gl->mWindow), XWindowOf(window.area()));
    const XWindowAttributes parent = AttributesOf(dpy, XWindowOf(window.area()));
    const XWindowAttributes child = AttributesOf(dpy, gl->mWindow);
    EXPECT_EQ(child.width, parent.width);
    EXPECT_EQ(child.height, parent.height);
    // IsViewable requires the window and all its ancestors to be mapped, so this also covers the
    // widget's own window and its toplevel.
    EXPECT_EQ(child.map_state, IsViewable);
    ASSERT_NE(gl->mVisualInfo, nullptr);
    EXPECT_EQ(XVisualIDFromVisual(child.visual), gl->mVisualInfo->visualid);
    ASSERT_NE(gl->mGdkWindow, nullptr);
    EXPECT_EQ(GDK_WINDOW_XID(gl->mGdkWindow), gl->mWindow);

    GObject* object = G_OBJECT(window.area());
    // The window id and the depth are integers packed into the object's pointer-sized data slots,
    // so they are cast back before comparing. The GDK window is stored as a real pointer and
    // compared directly.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_object_get_data(object, "embedded_window")),
              gl->mWindow);
    EXPECT_EQ(g_object_get_data(object, "embedded_gdk_window"), gl->mGdkWindow);
    EXPECT_EQ(reinterpret_cast<intptr_t>(g_object_get_data(object, "embedded_window_depth")),
              gl->mVisualInfo->depth);
    EXPECT_NE(g_object_get_data(object, "filterFunc"), nullptr);

    // strtod stops at the first character that cannot belong to a number, so a version text such
    // as "1.4.0 Name" gives 1.4 and the rest is ignored.
    EXPECT_DOUBLE_EQ(gl->mGLVersion,
                     std::strtod(reinterpret_cast<const char*>(glGetString(GL_VERSION)), nullptr));
    EXPECT_DOUBLE_EQ(
        gl->mGLUVersion,
        std::strtod(reinterpret_cast<const char*>(gluGetString(GLU_VERSION)), nullptr));
    EXPECT_GE(gl->mGLVersion, 1.2);
}

TEST_F(ContextTest, AttachLeavesItsStartingStateInTheNewContext) {
    TestWindow window(64, 64);
    auto d = NewDriver();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    // A new GL context has depth test and vertex array off, a blend function of GL_ONE, GL_ZERO
    // and a GL_DONT_CARE hint. The values expected here all differ from those defaults, so they
    // show that Attach set them.
    EXPECT_TRUE(IsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(IsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(GetInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInteger(GL_PERSPECTIVE_CORRECTION_HINT), GL_FASTEST);
    // Checked last, so it covers errors left by Attach as well as by the queries above.
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
}

TEST_F(ContextTest, AttachReadsLimitsExtensionsAndEntryPointsOnMesa) {
    TestWindow window(64, 64);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);

    // The limits depend on the Mesa build, so they are compared with live queries of the current
    // context, not with fixed numbers.
    EXPECT_EQ(gl->mMaxLights, GetInteger(GL_MAX_LIGHTS));
    EXPECT_EQ(gl->mMaxTextureUnits, GetInteger(GL_MAX_TEXTURE_UNITS_ARB));
    EXPECT_EQ(gl->mMaxTextureImageUnits, GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB));
    EXPECT_EQ(gl->mMaxTextureCoords, GetInteger(GL_MAX_TEXTURE_COORDS_ARB));
    EXPECT_EQ(gl->mMaxProgramMatrices, GetInteger(GL_MAX_PROGRAM_MATRICES_ARB));
    // The equalities above would also hold if both sides were 0; these lower bounds rule that out
    // for two of the limits.
    EXPECT_GE(gl->mMaxLights, 8);
    EXPECT_GE(gl->mMaxTextureImageUnits, 4);

    // llvmpipe offers all six extensions the flag word tracks.
    const uint32_t six = Q5GL::kExtBorderClamp | Q5GL::kExtGenerateMipmap |
                         Q5GL::kExtVertexProgram | Q5GL::kExtFragmentProgram |
                         Q5GL::kExtMultitexture | Q5GL::kExtTextureEnvCombine;
    // Masking with the six bits lets other extension bits be set without failing the test. On
    // failure the whole flag word is printed in hex.
    EXPECT_EQ(gl->mExtFlags & six, six) << std::hex << gl->mExtFlags;

    // Every entry point is the GL library's own function.
    void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD returns a handle only for a library already in the process, so the addresses
    // compared are those of the copy in use. It still adds a reference, which the dlclose below
    // gives back.
    ASSERT_NE(library, nullptr);
// Q5GL_ENTRY_POINTS expands this once per entry point; #name serves as both the symbol to look up
// and the failure text. The second check is needed because a name missing from the library would
// give null on both sides and pass the first.
#define CHECK_ENTRY_POINT(type, name)                                                              \
    EXPECT_EQ(reinterpret_cast<void*>(gl->name), dlsym(library, #name)) << #name;                  \
    EXPECT_NE(reinterpret_cast<void*>(gl->name), nullptr) << #name;
    Q5GL_ENTRY_POINTS(CHECK_ENTRY_POINT)
#undef CHECK_ENTRY_POINT
    dlclose(library);

    // The native fragment-program limits, in their order.
    const GLenum limits[7] = {
        GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
        GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB,
        GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,     GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB,
        GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB};
    // Position i in mFPLimits must match position i in the table above. Starting expected at -1
    // exposes a query that writes nothing, and the check for more than 0 tells limits that were
    // read from ones left at 0.
    for (int i = 0; i < 7; ++i) {
        GLint expected = -1;
        gl->glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, limits[i], &expected);
        EXPECT_EQ(gl->mFPLimits[i], expected) << "limit " << i;
        EXPECT_GT(gl->mFPLimits[i], 0) << "limit " << i;
    }
}

// The vendor key is written only when the stored text differs ignoring case.
TEST_F(ContextTest, VendorKeyIsWrittenOnlyWhenItDiffers) {
    using Stored = std::string (*)(const std::string& vendor);
    // The vendor text is known only once a context exists, so a row holds a function that derives
    // the stored text from it. A null function means the key is absent, which is a different case
    // from the key holding an empty string; both expect a write.
    struct Row {
        const char* comment;
        Stored stored; // null: no value stored
        bool written;
    };
    const Row rows[] = {
        {"no value yet", nullptr, true},
        {"same vendor, same case", [](const std::string& v) { return v; }, false},
        {"same vendor, upper case",
         [](const std::string& v) {
             std::string upper = v;
             // toupper is undefined for negative values other than EOF, so each char goes through
             // unsigned char first.
             for (char& c : upper)
                 c = char(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         },
         false},
        {"another vendor", [](const std::string&) { return std::string("Another Vendor Inc."); },
         true},
        {"vendor followed by more", [](const std::string& v) { return v + " more"; }, true},
        {"empty text stored", [](const std::string&) { return std::string(); }, true},
    };
    // A reference to the plugin's own store, so assigning to it in the loop replaces the contents
    // the driver works with.
    host::ConfigStore& config = plugin.services().Config();
    const std::string key = "Render\\OpenGLVendor";
    std::string vendor;
    {
        // Learn the vendor from a first attachment.
        TestWindow window(32, 32);
        // Locals are destroyed in reverse order, so the driver declared after the window goes
        // before it. The other tests keep the same declaration order.
        auto d = NewDriver();
        ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
        // glGetString needs the context Attach made current. The text is copied into a std::string
        // because the returned pointer belongs to GL and the driver ends with this block.
        vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
        ASSERT_FALSE(vendor.empty());
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        // Starting from an empty store keeps a key written in one row from deciding the result of
        // the next.
        config = host::ConfigStore();
        const std::string stored = row.stored != nullptr ? row.stored(vendor) : std::string();
        if (row.stored != nullptr)
            config.Write(key, stored);
        // Taken after the seeding write, so the difference counts just what the driver writes. For
        // "another vendor" the seed is left out and the difference is 1.
        const int writesBefore = config.WriteCount();
        TestWindow window(32, 32);
        auto d = NewDriver();
        ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
        EXPECT_EQ(config.WriteCount() - writesBefore, row.written ? 1 : 0);
        // Rows without a write must keep the stored spelling: an upper-case vendor stays upper
        // case and is not normalised to GL's text.
        EXPECT_EQ(config.Get(key), row.written ? vendor : stored);
    }
}

TEST_F(ContextTest, SecondAttachToTheSameWidgetOnlyRebindsViewportAndScene) {
    TestWindow window(64, 64);
    SceneRecords first, second;
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), &first.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->viewport, &first.viewport);
    EXPECT_EQ(gl->scene, &first.scene);
    // With no sharing driver given, binding a scene also records the driver in that scene.
    EXPECT_EQ(first.scene.driver, d->get());
    const GLXContext context = gl->mContext;
    const Window embedded = gl->mWindow;

    // Another viewport: same context and window; the new scene is activated.
    glEnable(GL_BLEND);
    // Blending was switched on by hand as a probe: activation turns it off, so its state after the
    // call tells whether activation ran.
    ASSERT_EQ(d->get()->Attach(window.area(), &second.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->mContext, context);
    EXPECT_EQ(gl->mWindow, embedded);
    EXPECT_EQ(gl->viewport, &second.viewport);
    EXPECT_EQ(gl->scene, &second.scene);
    EXPECT_EQ(second.scene.driver, d->get());
    EXPECT_FALSE(IsEnabled(GL_BLEND)) << "the scene change did not activate";

    // Same widget, viewport and scene again: nothing else happens.
    glEnable(GL_BLEND);
    // The same probe with the opposite result: blending survives, so attaching an unchanged
    // widget, viewport and scene skips activation.
    ASSERT_EQ(d->get()->Attach(window.area(), &second.viewport, nullptr, 0), 1);
    EXPECT_TRUE(IsEnabled(GL_BLEND));
    EXPECT_EQ(gl->mContext, context);

    // A viewport without a scene holder detaches the scene only.
    q5_VIEWPORT empty{};
    ASSERT_EQ(d->get()->Attach(window.area(), &empty, nullptr, 0), 1);
    EXPECT_EQ(gl->scene, nullptr);
    EXPECT_EQ(gl->mContext, context);
}

// Rebinding activates before it stores the new scene, so the flags copied
// then come from the scene bound until that moment (each frame's activation
// copies them again).
TEST_F(ContextTest, ActivationAtRebindingCopiesTheBoundScenesSettings) {
    TestWindow window(64, 64);
    SceneRecords lit, plain, next;
    lit.UseSettings();
    // The two settings sit in separate fields, flags and options, and each maps to its own bit in
    // mStateFlags.
    lit.settings.flags = SceneSettings::kSpecularHighlights;
    lit.settings.options = 1; // two-sided lighting
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    const uint32_t both = Q5GL::kSpecularHighlights | Q5GL::kTwoSidedLighting;

    ASSERT_EQ(d->get()->Attach(window.area(), &lit.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->mStateFlags & both, 0u) << "no scene was bound before";
    ASSERT_EQ(d->get()->Attach(window.area(), &plain.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->mStateFlags & both, both) << "from the lit scene";
    ASSERT_EQ(d->get()->Attach(window.area(), &next.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->mStateFlags & both, 0u) << "from the plain scene";

    // Each flag follows its own setting.
    lit.settings.options = 0;
    // Attaching lit only binds it; its settings reach mStateFlags one attach later, when plain
    // replaces it. Hence each case needs the pair lit, then plain. With options at 0 and the
    // specular flag still set, the second attach leaves just kSpecularHighlights.
    ASSERT_EQ(d->get()->Attach(window.area(), &lit.viewport, nullptr, 0), 1);
    ASSERT_EQ(d->get()->Attach(window.area(), &plain.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->mStateFlags & both, uint32_t(Q5GL::kSpecularHighlights));
    lit.settings.flags = 0;
    lit.settings.options = 1;
    ASSERT_EQ(d->get()->Attach(window.area(), &lit.viewport, nullptr, 0), 1);
    ASSERT_EQ(d->get()->Attach(window.area(), &plain.viewport, nullptr, 0), 1);
    EXPECT_EQ(gl->mStateFlags & both, uint32_t(Q5GL::kTwoSidedLighting));

    // The construction bits are untouched.
    EXPECT_EQ(gl->mStateFlags & (Q5GL::kMipmapsAllowed | Q5GL::kAnisotropyAllowed),
              Q5GL::kMipmapsAllowed | Q5GL::kAnisotropyAllowed);
}

TEST_F(ContextTest, SharingDriverLeavesTheScenesDriverFieldAlone) {
    TestWindow window(64, 64), other(64, 64);
    SceneRecords records;
    auto owner = NewDriver();
    // The owner attaches first, in its own window, so that the scene's driver field already names
    // it before the second driver arrives.
    ASSERT_EQ(owner->get()->Attach(other.area(), &records.viewport, nullptr, 0), 1);
    ASSERT_EQ(records.scene.driver, owner->get());

    auto d = NewDriver();
    // A non-null third argument changes the binding: the scene is stored in this driver, yet its
    // driver field keeps naming the owner. Declared after the owner, this driver is also destroyed
    // first, while the one it shares with still exists.
    ASSERT_EQ(d->get()->Attach(window.area(), &records.viewport, owner->get(), 0), 1);
    EXPECT_EQ(d->gl()->mShareDriver, owner->get());
    EXPECT_EQ(d->gl()->scene, &records.scene);
    EXPECT_EQ(records.scene.driver, owner->get());
}

TEST_F(ContextTest, DetachAndReattachMakeAFreshWorkingContext) {
    TestWindow window(64, 48), second(40, 30);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    ASSERT_NE(gl->mContext, nullptr);

    // A null widget means detach, and it too reports success with 1.
    ASSERT_EQ(d->get()->Attach(nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(gl->widget, nullptr);
    EXPECT_EQ(gl->mContext, nullptr);
    EXPECT_EQ(gl->mDirectContext, nullptr);
    EXPECT_EQ(gl->mIndirectContext, nullptr);

    // Detaching cleared the widget field, so the same widget is not taken for an unchanged one and
    // gets a new context instead of a mere rebind.
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    ASSERT_NE(gl->mContext, nullptr);
    EXPECT_EQ(glXGetCurrentContext(), gl->mContext);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Reading back a cleared pixel with tolerance 0 shows that the new context really draws, which
    // a non-null handle alone would not.
    EXPECT_TRUE(q5test::PixelNearRgb(10, 10, {0, 255, 0, 255}, 0));

    // Moving to another widget replaces context, window and colormap; the
    // colormap made for the first widget is given back.
    const Colormap firstColormap = gl->mColormap;
    // The old colormap id was saved beforehand because mColormap may be overwritten by this call.
    ASSERT_EQ(d->get()->Attach(second.area(), nullptr, nullptr, 0), 1);
    EXPECT_EQ(ParentOf(gl->mDisplay, gl->mWindow), XWindowOf(second.area()));
    EXPECT_EQ(AttributesOf(gl->mDisplay, gl->mWindow).width, 40);
    EXPECT_EQ(glXGetCurrentDrawable(), gl->mWindow);
    // An id of 0 would mean no colormap was made for the first widget, and the check that it was
    // freed would then prove nothing.
    ASSERT_NE(firstColormap, 0u) << "this server's GL visual is not its default one";
    EXPECT_TRUE(ctx::ColormapFreed(gl->mDisplay, firstColormap));
}

// On this server the GL visual is not the default visual, so even an ordinary
// window takes the colormap path; an RGBA parent differs in depth as well.
TEST_F(ContextTest, ParentWithAnotherVisualGetsItsOwnColormapFreedOnDestruction) {
    for (bool rgba : {false, true}) {
        SCOPED_TRACE(rgba ? "RGBA parent" : "default-visual parent");
        TestWindow window(64, 64, rgba);
        // Taken from the widget and not from gl->mDisplay, because the last check runs after
        // d->Reset(), when gl must no longer be read.
        Display* dpy = ctx::XDisplayOf(window.area());
        const XWindowAttributes parent = AttributesOf(dpy, XWindowOf(window.area()));
        if (rgba) {
            ASSERT_EQ(parent.depth, 32) << "no RGBA visual on this server";
        }
        auto d = NewDriver();
        Q5GL* gl = d->gl();
        ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
        // X requires a window's colormap to match its visual. With a visual other than the
        // parent's, the GL window cannot inherit the parent's colormap and needs one of its own.
        ASSERT_NE(XVisualIDFromVisual(parent.visual), gl->mVisualInfo->visualid);
        const Colormap colormap = gl->mColormap;
        ASSERT_NE(colormap, 0u);
        EXPECT_EQ(AttributesOf(dpy, gl->mWindow).colormap, colormap);
        // Establishes that the colormap exists now, so the opposite answer after the reset is a
        // real change.
        EXPECT_FALSE(ctx::ColormapFreed(dpy, colormap));

        // It renders in its window.
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(q5test::PixelNearRgb(5, 5, {255, 0, 0, 255}, 0));

        // The window is still open here, so the colormap's release comes from destroying the
        // driver and not from closing the widget.
        d->Reset();
        EXPECT_TRUE(ctx::ColormapFreed(dpy, colormap));
    }
}

TEST_F(ContextTest, AttachRealisesAnUnrealisedWidget) {
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 50, 40);
    gtk_container_add(GTK_CONTAINER(top), area);
    // The toplevel is never shown, so nothing has realised the area yet; without this precondition
    // the test would not exercise Attach's own realising.
    ASSERT_FALSE(gtk_widget_get_realized(area));
    {
        // The inner block ends the driver before gtk_widget_destroy takes down the toplevel and,
        // with it, the area that holds the GL window.
        auto d = NewDriver();
        ASSERT_EQ(d->get()->Attach(area, nullptr, nullptr, 0), 1);
        EXPECT_TRUE(gtk_widget_get_realized(area));
        EXPECT_EQ(ParentOf(d->gl()->mDisplay, d->gl()->mWindow), XWindowOf(area));
    }
    gtk_widget_destroy(top);
}

} // namespace
