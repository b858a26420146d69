// Attachment to a host widget and creation of the GLX context in a child
// window embedded in the widget's window.
#include <GL/glu.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <gdk/gdkx.h>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glWindow.h"
#include "plugin/module.h"

namespace {

constexpr const char kVendorKey[] = "Render\\OpenGLVendor";
constexpr int kConfigCapacity = 256;

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// Context-creation failures are silent unless ZELODEBUG is set.
void ReportFailure(const char* reason) {
    if (std::getenv("ZELODEBUG") == nullptr)
        return;
    std::printf("OpenGL : %s.\n", reason);
    std::printf("**** IGNORING OPENGL ****\n");
    std::fflush(stdout);
}

// The functions below run between sigsetjmp and a possible siglongjmp out of
// a fault: they keep no object with a destructor alive. Each returns null or
// the reason it gave up.

// Only for a host that asked for samples (Q5_PARAM_MULTISAMPLE_VISUAL): a
// double-buffered visual with at least that many; GLX prefers the fewest
// that meet it. Null when the server offers none.
XVisualInfo* ChooseMultisampleVisual(Q5GL& gl) {
    if (gl.mWantedSamples < 2)
        return nullptr;
    int multisampled[] = {GLX_RGBA,         GLX_DEPTH_SIZE,     16,
                          GLX_DOUBLEBUFFER, GLX_SAMPLE_BUFFERS, 1,
                          GLX_SAMPLES,      gl.mWantedSamples,  None};
    return glXChooseVisual(gl.mDisplay, gl.mScreen, multisampled);
}

const char* ChooseVisual(Q5GL& gl) {
    int doubleBuffered[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, None};
    int singleBuffered[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* visual = ChooseMultisampleVisual(gl);
    if (visual == nullptr)
        visual = glXChooseVisual(gl.mDisplay, gl.mScreen, doubleBuffered);
    if (visual == nullptr)
        visual = glXChooseVisual(gl.mDisplay, gl.mScreen, singleBuffered);
    if (visual == nullptr)
        return "Could not decipher correct buffering\n";
    gl.mVisualInfo = visual;
    glXGetConfig(gl.mDisplay, visual, GLX_DOUBLEBUFFER, &gl.mDoubleBuffer);
    int sampleBuffers = 0;
    gl.mVisualSamples = 0;
    if (glXGetConfig(gl.mDisplay, visual, GLX_SAMPLE_BUFFERS, &sampleBuffers) == 0 &&
        sampleBuffers > 0)
        glXGetConfig(gl.mDisplay, visual, GLX_SAMPLES, &gl.mVisualSamples);
    int usesGl = 0;
    glXGetConfig(gl.mDisplay, visual, GLX_USE_GL, &usesGl);
    if (usesGl != 1)
        return "Current visual settings do not support GLX";
    return nullptr;
}

const char* CreateGlxContext(Q5GL& gl) {
    // A sharing driver keeps the textures and programs of both views, so the
    // names it made must mean the same objects in this context.
    const Q5GL* share = static_cast<const Q5GL*>(gl.mShareDriver);
    GLXContext shareList = share != nullptr ? share->mContext : nullptr;
    gl.mContext = glXCreateContext(gl.mDisplay, gl.mVisualInfo, shareList, True);
    if (x_error_pending(gl.mDisplay) || gl.mContext == nullptr)
        return "Could not initialize display context";
    if (glXIsDirect(gl.mDisplay, gl.mContext)) {
        gl.mIndirectContext = nullptr;
        gl.mDirectContext = gl.mContext;
        if (x_error_pending(gl.mDisplay))
            return "Could not initialize temporary display context";
    } else if (std::getenv("FORCE_OPENGL") != nullptr) {
        gl.mDirectContext = nullptr;
        gl.mIndirectContext = gl.mContext;
    } else {
        return "Indirect rendering for OpenGL is not supported.\n"
               "Set 'FORCE_OPENGL=1' in the environment to enable indirect rendering for OpenGL";
    }
    return nullptr;
}

void SetWidgetKeys(Q5GL& gl) {
    GObject* object = G_OBJECT(gl.widget);
    g_object_set_data(object, q5gl::kKeyEmbeddedWindowDepth,
                      reinterpret_cast<gpointer>(intptr_t(gl.mVisualInfo->depth)));
    g_object_set_data(object, q5gl::kKeyEmbeddedGdkWindow, gl.mGdkWindow);
    g_object_set_data(object, q5gl::kKeyFilterFunc, reinterpret_cast<gpointer>(&filterFunc));
    g_object_set_data(object, q5gl::kKeyEmbeddedWindow,
                      reinterpret_cast<gpointer>(uintptr_t(gl.mWindow)));
}

// Lets go of the host widget: its keys (while they still name this driver's
// window) and the handler below. A widget already disposed took both with it.
void LeaveHostWidget(Q5GL& gl);

// GTK never destroys a foreign child window: when the host widget's window
// goes it moves the child to the root and posts it a close request (which
// GDK then warns about). The window is the driver's own, so the driver
// destroys it; GDK forgets its wrapper when the DestroyNotify arrives.
void DestroyEmbeddedWindow(Q5GL& gl) {
    LeaveHostWidget(gl);
    if (gl.mGdkWindow != nullptr)
        gdk_window_remove_filter(gl.mGdkWindow, filterFunc, gl.widget);
    if (gl.mWindow != 0) {
        // Someone else may have destroyed it already.
        gdk_error_trap_push();
        XDestroyWindow(gl.mDisplay, gl.mWindow);
        XSync(gl.mDisplay, False);
        gdk_error_trap_pop();
    }
    // No DestroyNotify reaches GDK for a foreign window it selected nothing
    // on: tell it, so that it drops the wrapper from its table, and drop the
    // reference that gdk_window_foreign_new gave us.
    if (gl.mGdkWindow != nullptr) {
        if (!GDK_WINDOW_DESTROYED(gl.mGdkWindow))
            gdk_window_destroy_notify(gl.mGdkWindow);
        g_object_unref(gl.mGdkWindow);
    }
    gl.mWindow = 0;
    gl.mGdkWindow = nullptr;
}

// The host widget's window is about to go while the driver is still
// attached. The embedded window leaves it first, hidden under the root, so
// that GTK has nothing to move: the driver's contexts keep a drawable to be
// made current on (their GL names are deleted there later) until the driver
// detaches and destroys it. The filter goes now, as it names the widget.
void OnHostWidgetUnrealize(GtkWidget*, gpointer data) {
    Q5GL& gl = *static_cast<Q5GL*>(data);
    LeaveHostWidget(gl);
    if (gl.mGdkWindow == nullptr)
        return;
    gdk_window_remove_filter(gl.mGdkWindow, filterFunc, gl.widget);
    gdk_window_hide(gl.mGdkWindow);
    gdk_window_reparent(gl.mGdkWindow,
                        gdk_screen_get_root_window(gdk_drawable_get_screen(gl.mGdkWindow)), 0, 0);
}

void LeaveHostWidget(Q5GL& gl) {
    GtkWidget* keyed = gl.mKeyedWidget;
    if (keyed == nullptr)
        return;
    GObject* object = G_OBJECT(keyed);
    g_object_remove_weak_pointer(object, reinterpret_cast<gpointer*>(&gl.mKeyedWidget));
    gl.mKeyedWidget = nullptr;
    g_signal_handlers_disconnect_by_func(object, reinterpret_cast<gpointer>(OnHostWidgetUnrealize),
                                         &gl);
    const auto named =
        reinterpret_cast<uintptr_t>(g_object_get_data(object, q5gl::kKeyEmbeddedWindow));
    if (named != gl.mWindow)
        return; // another driver's window by now
    for (const char* key : {q5gl::kKeyEmbeddedWindowDepth, q5gl::kKeyEmbeddedGdkWindow,
                            q5gl::kKeyFilterFunc, q5gl::kKeyEmbeddedWindow})
        g_object_set_data(object, key, nullptr);
}

const char* CreateEmbeddedWindow(Q5GL& gl) {
    Display* display = gl.mDisplay;
    const XVisualInfo& visual = *gl.mVisualInfo;
    const Window parent = get_GLXDrawable_From_GtkWidget(gl.widget);
    XWindowAttributes parentAttributes = {};
    XGetWindowAttributes(display, parent, &parentAttributes);
    int width = parentAttributes.width;
    int height = parentAttributes.height;
    if (width == 0 && height == 0) {
        width = DisplayWidth(display, gl.mScreen);
        height = DisplayHeight(display, gl.mScreen);
    }

    XSetWindowAttributes attributes = {};
    gl.mWindow = XCreateWindow(display, parent, 0, 0, unsigned(width), unsigned(height), 0,
                               visual.depth, InputOutput, visual.visual, CWBackPixel, &attributes);
    if (x_error_pending(display)) {
        // The GL visual differs from the parent's: it needs a colormap of its
        // own, and a border pixel, since a parent of another depth has no
        // border pixmap the child could copy.
        gl.mColormap = XCreateColormap(display, parent, visual.visual, AllocNone);
        attributes.colormap = gl.mColormap;
        gl.mWindow = XCreateWindow(display, parent, 0, 0, unsigned(width), unsigned(height), 0,
                                   visual.depth, InputOutput, visual.visual,
                                   CWBackPixel | CWBorderPixel | CWColormap, &attributes);
        if (x_error_pending(display)) {
            gl.mWindow = 0; // no window was made under that id
            return "Could not create rendering window";
        }
    }
    XSetWindowBackgroundPixmap(display, gl.mWindow, None);
    if (x_error_pending(display))
        return "Could not show rendering window";

    GdkWindow* hostWindow = get_GdkWindow_From_GtkWidget(gl.widget, false);
    gl.mGdkWindow =
        gdk_window_foreign_new_for_display(gdk_drawable_get_display(hostWindow), gl.mWindow);
    gdk_window_reparent(gl.mGdkWindow, hostWindow, 0, 0);
    gdk_window_set_events(gl.mGdkWindow, GDK_EXPOSURE_MASK);
    gdk_window_add_filter(gl.mGdkWindow, filterFunc, gl.widget);
    gdk_window_show(gl.mGdkWindow);
    gdk_window_set_back_pixmap(gl.mGdkWindow, nullptr, FALSE);
    SetWidgetKeys(gl);
    gl.mKeyedWidget = gl.widget;
    g_object_add_weak_pointer(G_OBJECT(gl.widget), reinterpret_cast<gpointer*>(&gl.mKeyedWidget));
    g_signal_connect(gl.widget, "unrealize", G_CALLBACK(OnHostWidgetUnrealize), &gl);
    return nullptr;
}

const char* CreateContext(Q5GL& gl) {
    if (gl.widget == nullptr)
        return "No valid GtkWidget found";
    GdkWindow* window = get_GdkWindow_From_GtkWidget(gl.widget, false);
    if (window == nullptr)
        return "No valid GdkWindow found";
    gl.mDisplay = GDK_WINDOW_XDISPLAY(window);
    gl.mScreen = XDefaultScreen(gl.mDisplay);
    XSync(gl.mDisplay, False);
    clear_x_error_seen();

    if (!glXQueryExtension(gl.mDisplay, nullptr, nullptr))
        return "Display does not support OpenGL";
    int major = -1, minor = -1;
    if (!glXQueryVersion(gl.mDisplay, &major, &minor))
        return "Display does not support the correct version of OpenGL";
    if (const char* reason = ChooseVisual(gl))
        return reason;
    if (const char* reason = CreateGlxContext(gl))
        return reason;
    if (const char* reason = CreateEmbeddedWindow(gl))
        return reason;

    const Bool current = glXMakeCurrent(gl.mDisplay, gl.mWindow, gl.mContext);
    if (x_error_pending(gl.mDisplay) || !current)
        return "glXMakeCurrent() failed";
    gl.glXInitEntryPoints();
    return nullptr;
}

double VersionNumber(const GLubyte* text) {
    return text != nullptr ? std::atof(reinterpret_cast<const char*>(text)) : 0.0;
}

// An earlier attachment's visual and colormap are replaced by the new ones.
void ReleaseVisualAndColormap(Q5GL& gl) {
    if (gl.mColormap != 0) {
        XFreeColormap(gl.mDisplay, gl.mColormap);
        gl.mColormap = 0;
    }
    if (gl.mVisualInfo != nullptr) {
        XFree(gl.mVisualInfo);
        gl.mVisualInfo = nullptr;
    }
}

void RememberVendor(const char* vendor) {
    char stored[kConfigCapacity] = "";
    q5::api->ReadConfig(0, kVendorKey, stored, kConfigCapacity);
    stored[kConfigCapacity - 1] = 0;
    if (!EqualIgnoringAsciiCase(stored, vendor))
        q5::api->WriteConfig(0, kVendorKey, vendor);
}

TSCENE3D* SceneOf(const q5_VIEWPORT* viewport) {
    if (viewport == nullptr || viewport->holder == nullptr)
        return nullptr;
    return q5::LoadField<TSCENE3D*>(&viewport->holder->scene);
}

} // namespace

int32_t Q5GL::Attach(GtkWidget* w, q5_VIEWPORT* v, q5_DRIVER* share, uint32_t flags) {
    return DoAttach(w, v, share, flags);
}

int32_t Q5GL::DoAttach(GtkWidget* newWidget, q5_VIEWPORT* newViewport, q5_DRIVER* share, uint32_t) {
    if (newWidget != widget) {
        if (widget != nullptr)
            DeAttach(true);
        widget = newWidget;
        if (newWidget != nullptr) {
            mShareDriver = share;
            if (!InitContext())
                return Q5_NO_CONTEXT;
            glGetIntegerv(GL_MAX_LIGHTS, &mMaxLights);
            glEnable(GL_DEPTH_TEST);
            glEnableClientState(GL_VERTEX_ARRAY);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
            if (const GLubyte* vendor = glGetString(GL_VENDOR))
                RememberVendor(reinterpret_cast<const char*>(vendor));
            ReadMeshCacheSetting();
            if (const GLubyte* extensions = glGetString(GL_EXTENSIONS)) {
                ProcessCommonExtensions(reinterpret_cast<const char*>(extensions));
                ProcessPlatformExtensions(reinterpret_cast<const char*>(extensions));
                glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &mMaxTextureUnits);
                glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &mMaxTextureImageUnits);
                glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &mMaxTextureCoords);
                glGetIntegerv(GL_MAX_PROGRAM_MATRICES_ARB, &mMaxProgramMatrices);
            }
        }
    }
    viewport = newViewport;
    TSCENE3D* newScene = SceneOf(newViewport);
    if (newScene == scene)
        return 1;
    Activate(true);
    if (scene != nullptr && share == nullptr)
        OnSceneDone(); // the old scene's material caches go
    scene = newScene;
    if (newScene == nullptr)
        return 1;
    if (share == nullptr)
        newScene->driver = this;
    DisableTextures();
    SelectMaterial(nullptr, 0.0f, nullptr, false);
    return 1;
}

bool Q5GL::InitContext() {
    ReleaseVisualAndColormap(*this);
    install_crash_guards(1);
    // A fault inside the X or GL libraries during creation comes back here.
    sigjmp_buf faultReturn;
    const char* reason;
    if (sigsetjmp(faultReturn, 1) == 0) {
        set_segv_return(&faultReturn);
        reason = CreateContext(*this);
    } else {
        reason = "OS signal hit";
    }
    set_segv_return(nullptr);
    install_crash_guards(0);
    if (reason != nullptr) {
        ReportFailure(reason);
        return false;
    }
    mGLVersion = VersionNumber(glGetString(GL_VERSION));
    mGLUVersion = VersionNumber(gluGetString(GLU_VERSION));
    return true;
}

void Q5GL::DeAttach(bool destroy) {
    if (!destroy)
        return;
    DropOwnCaches();
    // The mesh buffers go with the context they live in.
    ReleaseMeshCache();
    // A new context (another GL, other limits) may take what this one
    // refused.
    mFailedPrograms.clear();
    // A destroyed context must not stay current: GLX frees it as soon as
    // another one is made current, and a guard that saved it as the caller's
    // would then try to make a dead context current again.
    const GLXContext current = glXGetCurrentContext();
    if (current != nullptr &&
        (current == mContext || current == mDirectContext || current == mIndirectContext))
        glXMakeCurrent(mDisplay, None, nullptr);
    // A context kept from a failed creation is held in neither field.
    if (mContext != nullptr && mContext != mDirectContext && mContext != mIndirectContext)
        glXDestroyContext(mDisplay, mContext);
    if (mDirectContext != nullptr)
        glXDestroyContext(mDisplay, mDirectContext);
    if (mIndirectContext != nullptr)
        glXDestroyContext(mDisplay, mIndirectContext);
    mContext = nullptr;
    mDirectContext = nullptr;
    mIndirectContext = nullptr;
    // Only now that no context can draw into it.
    DestroyEmbeddedWindow(*this);
}
