// The default GPU state each frame starts from, with the scene's lights.
#include "drvOpenGL/Q5GL.h"

void Q5GL::InitGPU() {}

POINT3D Q5GL::ColorCorrect(POINT3D& colour) { return colour; }
