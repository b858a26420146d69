// Activation, the context guard and presentation.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::Activate(bool) {
    return 1;
}

bool Q5GL::SetCurrentContext(GLXContext) {
    return true;
}

GLXContext Q5GL::GetCurrentContext() {
    return glXGetCurrentContext();
}

bool Q5GL::ReAttach(GtkWidget*) {
    return SetCurrentContext(mContext);
}

void Q5GL::q5ViewPort() {}

int32_t Q5GL::Present(GdkDrawable*, tagRECT*) {
    return 1;
}

ContextGuard::ContextGuard(Q5GL& driver) : driver_(driver), previous_(nullptr) {}

ContextGuard::~ContextGuard() = default;
