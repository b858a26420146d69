// Clear and the background: colour, gradient or picture.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::Clear(unsigned long) { return 0; }

void Q5GL::ClearBkColor(unsigned long) {}

void Q5GL::PaintGradient(unsigned long, unsigned long) {}

void Q5GL::PaintBkPicture(int32_t) {}
