// Viewport, projection and object transforms.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::SetSize(int32_t, int32_t) { return 0; }

void Q5GL::SetProjectMatrix(float, float) {}

int32_t Q5GL::SetMatrix(const MATRIX3D*) { return 0; }

void Q5GL::gpuSetObjectMatrix(const MATRIX3D*) {}

int32_t Q5GL::OffsetZ(int32_t) { return 0; }

int32_t Q5GL::SetPos(int32_t, int32_t) { return 0; }
