// Parameters, notifications and render phases.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::RenderPhase(RPHASE) { return 1; }

int32_t Q5GL::SetParam(int32_t, uintptr_t, q5_VALUETYPE) { return 0; }

int32_t Q5GL::GetParam(int32_t, uintptr_t, q5_VALUETYPE) { return 0; }

uintptr_t Q5GL::GetDriverData(int32_t, uint32_t) { return 0; }

int32_t Q5GL::Notify(DNOTIFY, uint32_t) { return 0; }

int32_t Q5GL::_Notify(DNOTIFY, uint32_t) { return 0; }

int32_t Q5GL::Config(GtkWidget*, q5_CONTEXT*) { return Q5_NOT_OFFERED; }

void Q5GL::OnSceneDone() {}

int32_t Q5GL::OnMaterialDelete(MATERIAL3D*) { return 0; }
