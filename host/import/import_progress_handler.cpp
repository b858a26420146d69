/*
 * Relays shares scaled, 0.5 as 0.4; negative shares and those after a refusal go unreported.
 */
#include "host/import/import_progress_handler.h"

#include <algorithm>

namespace host {

bool ImportProgressHandler::Update(float share) {
    if (!cancelled_ && progress_ && share >= 0.0f)
        cancelled_ = !progress_(std::clamp(share, 0.0f, 1.0f) * kReadShare);
    return !cancelled_;
}

} // namespace host
