// Bump and bump-reflection passes. Until their generators exist a bump pass
// gets no programs, so UpdateMTLInfo draws the material with the
// fixed-function passes instead.
#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"

void Q5GL::GenerateProgramForBumpPass(MATERIAL_DATA* md, int light) {
    md->passes[light].light = light;
}

void Q5GL::GenerateProgramForBumpPassReflection(MATERIAL_DATA* md, int n) {
    md->passes[n].type = MTLPASS::kBumpReflection;
}
