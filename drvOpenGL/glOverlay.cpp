// The interactive XOR overlay drawn with GDK on the host widget.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::SetDynamicsUp(GtkWidget*) { return 0; }

bool Q5GL::DynamicsValid(GtkWidget*) { return false; }

int32_t Q5GL::DrawLine(GtkWidget*, POINT3D*, POINT3D*) { return 0; }

void track_erase(GtkWidget*) {}
