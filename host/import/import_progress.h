// How a model import reports its progress: a share in, a yes or no out,
// plain enough to relay from a load run elsewhere (another process).
#pragma once

#include <functional>

namespace host {

// Called now and then while a model loads with the share done (0..1);
// answering false stops the load.
using ImportProgress = std::function<bool(float share)>;

} // namespace host
