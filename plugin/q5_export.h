// Moved to common/, below the libraries. Kept here so that plug-in code that
// still names this place builds; new code includes common/q5_export.h.
#pragma once

#include "common/q5_export.h"
