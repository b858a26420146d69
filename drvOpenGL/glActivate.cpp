// Activation, the context guard and presentation.
#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"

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
    // The driver never releases the current context.
    if (widget == nullptr || context == nullptr)
        return true;
    // Always on our own window, whatever context is asked for.
    return glXMakeCurrent(mDisplay, mWindow, context) == True;
}

GLXContext Q5GL::GetCurrentContext() { return glXGetCurrentContext(); }

bool Q5GL::ReAttach(GtkWidget*) { return SetCurrentContext(mContext); }

void Q5GL::q5ViewPort() {}

int32_t Q5GL::Present(GdkDrawable*, tagRECT*) { return 1; }

ContextGuard::ContextGuard(Q5GL& driver) : driver_(driver), previous_(driver.GetCurrentContext()) {
    if (previous_ != driver_.mContext)
        driver_.SetCurrentContext(driver_.mContext);
}

ContextGuard::~ContextGuard() {
    if (previous_ != driver_.mContext)
        driver_.SetCurrentContext(previous_);
}
