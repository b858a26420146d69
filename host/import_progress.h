// Progress of a model import, reported through assimp's progress handler.
#pragma once

#include <assimp/ProgressHandler.hpp>
#include <functional>

namespace host {

// Called now and then while a model loads with the share done (0..1);
// answering false stops the load. A share in, a yes or no out: a load run
// elsewhere (another process) can relay it as it is.
using ImportProgress = std::function<bool(float share)>;

// Relays assimp's reading and post-processing steps to an ImportProgress,
// the file's share scaled into [0, kReadShare]; the import reports 1 when
// the host records are built. Remembers a refusal: assimp does not
// stop every reader at once, so the import asks Cancelled() after reading.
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
