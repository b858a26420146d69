// Fixed-function material state and the current colour.
#include "drvOpenGL/Q5GL.h"

void Q5GL::SelectMaterial(MATERIAL3D*, float, const RENDER_SPEC*, bool) {}

void Q5GL::MyMaterial(GLenum, const POINT3D&, float) {}

TPicture* Q5GL::IsPicture(MATERIAL3D*, int32_t) { return nullptr; }

int32_t Q5GL::MAP(int32_t) { return -1; }

bool Q5GL::_MAP(int32_t kind) { return kind >= 0 && kind < 32 && (mMapMask >> kind) & 1u; }

void Q5GL::SetMapWrapping(MATERIAL3D*, int32_t) {}

void Q5GL::LoadMapMatrix(MATERIAL3D*, int32_t) {}

void Q5GL::PushBlendContext(BLENDCONTEXT&) {}

void Q5GL::PopBlendContext(BLENDCONTEXT&) {}
