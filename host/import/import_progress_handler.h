// assimp's progress handler relaying to an ImportProgress.
#pragma once

#include <assimp/ProgressHandler.hpp>

#include "host/import/import_progress.h"

namespace host {

// Relays assimp's reading and post-processing steps to an ImportProgress,
// the file's share scaled into [0, kReadShare]; the import reports 1 when
// the host records are built. Remembers a refusal: assimp does not stop
// every reader at once, so the import asks Cancelled() after reading.
class ImportProgressHandler : public Assimp::ProgressHandler {
public:
    static constexpr float kReadShare = 0.8f;

    explicit ImportProgressHandler(ImportProgress progress) : progress_(std::move(progress)) {}
    bool Update(float share) override;
    bool Cancelled() const { return cancelled_; }

private:
    ImportProgress progress_;
    bool cancelled_ = false;
};

} // namespace host
