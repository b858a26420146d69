// Immediate faces, lines and sprites.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::PaintSprite(TSPRITE*) { return Q5_NOT_OFFERED; }
