// Activation, the context guard and presentation.
#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glWindow.h"

int32_t Q5GL::Activate(bool on) {
    mDepthOffset = 0;
    if (!on) {
        // Deactivation only reports what the frame left; the context stays.
        CHKGL("TGL::DeActivate", __LINE__, q5gl::kFileGl);
        return 1;
    }
    if (!SetCurrentContext(mContext) && errorProc != nullptr)
        errorProc("GL Activate context error (01)!");
    const SceneSettings* settings = scene != nullptr ? scene->settings : nullptr;
    if (settings != nullptr && (settings->flags & SceneSettings::kSpecularHighlights))
        mStateFlags |= kSpecularHighlights;
    else
        mStateFlags &= ~kSpecularHighlights;
    DisableTextures();
    glDisable(GL_BLEND);
    SetColorA(POINT3D{0.0f, 0.0f, 0.0f}, 1.0f);
    CHKGL("TGL::Activate", __LINE__, q5gl::kFileGl);
    if (getDataProc(scene, 8) & 1)
        mStateFlags |= kTwoSidedLighting;
    else
        mStateFlags &= ~kTwoSidedLighting;
    return 1;
}

bool Q5GL::SetCurrentContext(GLXContext context) {
    glXWaitX();
    // The driver never releases the current context. Without a window (the
    // creation failed before making one) there is nothing to make current on.
    if (widget == nullptr || context == nullptr || mWindow == 0)
        return true;
    // Always on our own window, whatever context is asked for.
    return glXMakeCurrent(mDisplay, mWindow, context) == True;
}

GLXContext Q5GL::GetCurrentContext() { return glXGetCurrentContext(); }

bool Q5GL::ReAttach(GtkWidget*) { return SetCurrentContext(mContext); }

void Q5GL::q5ViewPort() { glViewport(0, 0, width, height); }

int32_t Q5GL::Present(GdkDrawable* drawable, tagRECT*) {
    mStateFlags &= ~kWindowMoved;
    // Read back before the swap, so the picture holds the frame just drawn.
    if (mReadBack != nullptr) {
        GetImage(mReadBack);
        mReadBack = nullptr;
    }
    if (mDoubleBuffer != 1) {
        glFlush();
        return 1;
    }
    const GLXDrawable target = mWindow != 0 ? mWindow : get_GLXDrawable_From_GdkWindow(drawable);
    if (target != 0)
        glXSwapBuffers(mDisplay, target);
    return 1;
}

ContextGuard::ContextGuard(Q5GL& driver)
    : driver_(driver), previous_(driver.GetCurrentContext()),
      previousDisplay_(glXGetCurrentDisplay()), previousDrawable_(glXGetCurrentDrawable()) {
    if (previous_ != driver_.mContext)
        driver_.SetCurrentContext(driver_.mContext);
}

ContextGuard::~ContextGuard() {
    if (previous_ == driver_.mContext || previous_ == nullptr)
        return; // nothing changed, or nothing to give back: ours stays current
    // The caller's context goes back on the caller's drawable, so that what
    // the caller draws next does not land in this driver's window.
    if (previousDisplay_ != nullptr && previousDrawable_ != 0)
        glXMakeCurrent(previousDisplay_, previousDrawable_, previous_);
    else
        driver_.SetCurrentContext(previous_);
}
