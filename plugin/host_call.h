// Moved to common/, below the libraries. Kept here so that plug-in code that
// still names this place builds; new code includes common/host_call.h.
#pragma once

#include "common/host_call.h"
