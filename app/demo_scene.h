// The demo scene q5view shows without a model file: a torus knot over a
// ground plane, with pictures made here (diffuse stripes and checks, height
// ridges and grooves, specular bands, a spherical sky for the reflections),
// so that the diffuse, bump, specular and reflection maps all show.
#pragma once

#include "host/import/model_import.h"

namespace q5view {

void MakeDemoModel(host::ImportedModel* model);

} // namespace q5view
