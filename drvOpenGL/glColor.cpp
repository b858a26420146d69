// The current colour and the texture-enable mirror of the state flags.
#include "drvOpenGL/Q5GL.h"

void Q5GL::DisableTextures() {}

void Q5GL::SetColor(unsigned long) {}

void Q5GL::SetColor(RColor) {}

void Q5GL::SetColorA(RColor, float) {}

void Q5GL::SetColorA(const POINT3D&, float) {}
