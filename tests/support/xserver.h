// The tests' private X servers are the reference host's.
#pragma once

#include "host/platform/private_xserver.h"

namespace q5test {
using PrivateXServer = host::PrivateXServer;
} // namespace q5test
