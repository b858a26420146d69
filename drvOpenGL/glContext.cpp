// Attachment to a host widget and creation of the GLX context.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::Attach(GtkWidget* w, q5_VIEWPORT* v, q5_DRIVER* share, uint32_t flags) {
    return DoAttach(w, v, share, flags);
}

int32_t Q5GL::DoAttach(GtkWidget*, q5_VIEWPORT*, q5_DRIVER*, uint32_t) { return Q5_NO_CONTEXT; }

bool Q5GL::InitContext() { return false; }

void Q5GL::DeAttach(bool) {}
