// Points and coloured points.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::PaintVertexes(TOBJ3D*, unsigned long) { return Q5_NOT_OFFERED; }

int32_t Q5GL::PaintPointed(TOBJ3D*, unsigned long) { return Q5_NOT_OFFERED; }

int32_t Q5GL::PaintPointed2(TOBJ3D*) { return Q5_NOT_OFFERED; }

int32_t Q5GL::PaintShadedPointed(TOBJ3D*) { return Q5_NOT_OFFERED; }

int32_t Q5GL::PaintColorPoints(TOBJ3D*, POINT3D*, int32_t, unsigned long*) {
    return Q5_NOT_OFFERED;
}
