#include "app/batch/batch_mode.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/batch/batch.h"
#include "app/batch/batch_resources.h"
#include "app/viewer.h"
#include "host/platform/private_xserver.h"

namespace q5view {
namespace {

// Thumbnails and batch pictures are looked at small, many side by side: the
// model on a plain dark grey, 0x333333. Lit faces of the default 0.6 grey
// and of most materials are far brighter, so outlines stand out, and white
// highlights stay visible, as they would not on a light grey; a mid grey
// sits inside the lit grey's range and loses the outline.
constexpr uint32_t kPlainBackground = 0x00333333;

// The picture of one file of many: the framed front view (never the file's
// own camera, which may look anywhere), on the plain background unless the
// user chose colours.
void MakeOverviewPicture(Options* options) {
    options->cameraIndex = -1;
    if (!options->coloursGiven)
        options->colour = options->gradient = kPlainBackground;
}

// A render's memory budget is not cut below this to fit more jobs: fewer
// jobs run instead.
constexpr unsigned long long kLeastShareMb = 512;

bool Refuse(const char* what, std::string* error) {
    *error = what;
    return false;
}

} // namespace

int RunBatchMode(const Options& options, const RenderOne& renderOne) {
    if (!options.outputPath.empty() || options.thumbnailSize != 0 || options.infoOnly) {
        std::fprintf(stderr, "q5view: --batch writes into --out-dir: it takes no --out, "
                             "--thumbnail or --info\n");
        return kExitBadInput;
    }
    if (options.animationFrames > 1) {
        std::fprintf(stderr, "q5view: --batch writes one picture of each file: "
                             "--animation-frames is for --out\n");
        return kExitBadInput;
    }
    // The renders share one X server: without a DISPLAY the batch starts it
    // before the first render process (each would otherwise start its own).
    std::unique_ptr<host::PrivateXServer> server;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0) {
        server = host::PrivateXServer::Start({}, "1280x1024x24");
        if (server == nullptr) {
            std::fprintf(stderr, "q5view: no DISPLAY and no Xvfb could be started\n");
            return kExitNoDriver;
        }
        setenv("DISPLAY", server->Display().c_str(), 1);
    }
    // Mesa's software rasteriser starts a thread per core in every context:
    // with a render per core that is cores x cores threads fighting over the
    // cores. One each, unless the user said otherwise.
    if (options.jobs != 1)
        setenv("LP_NUM_THREADS", "1", 0);
    Options shared = options;
    MakeOverviewPicture(&shared);
    // The renders' budgets together fit the machine: each gets its share.
    const int jobs = options.jobs > 0 ? options.jobs : UsableCpus();
    const unsigned long long memory = UsableMemoryMegabytes();
    const MemoryShare share = ShareMemory(jobs, options.budget.megabytes, memory, kLeastShareMb);
    shared.budget.megabytes = share.budget;
    if (share.jobs < jobs)
        std::fprintf(stderr,
                     "q5view: batch: %d jobs of %llu MB each would not fit in %llu MB: "
                     "running %d\n",
                     jobs, share.budget, memory, share.jobs);
    BatchOptions batch;
    batch.inputs = options.modelPaths;
    batch.outDir = options.outDir;
    batch.jobs = share.jobs;
    batch.force = options.force;
    batch.timeLimit = options.batchTimeLimit;
    batch.shard = options.shard;
    batch.shards = options.shards;
    batch.settings = RenderSettings(shared);
    batch.alsoRead = options.texturePath;
    batch.render = [shared, &renderOne](const std::string& source, const std::string& picture,
                                        const std::string& report) {
        Options one = shared;
        one.batch = false;
        one.modelPaths = {source};
        one.outputPath = picture;
        one.reportPath = report;
        one.verbosity = Verbosity::kQuiet;
        one.confine = true;
        return renderOne(one);
    };
    return RunBatch(batch);
}

bool PrepareThumbnail(Options* options, std::string* error) {
    if (options->modelPaths.size() != 2)
        return Refuse("--thumbnail SIZE INPUT OUTPUT takes one model and one output file", error);
    if (!options->outputPath.empty() || options->batch || options->infoOnly)
        return Refuse("--thumbnail names its output itself: no --out, --batch or --info", error);
    if (options->animationFrames > 1)
        return Refuse("--thumbnail writes one picture: --animation-frames is for --out", error);
    options->outputPath = options->modelPaths[1];
    options->modelPaths.resize(1);
    options->width = options->height = options->thumbnailSize;
    options->verbosity = Verbosity::kQuiet;
    options->confine = true;
    MakeOverviewPicture(options);
    return true;
}

} // namespace q5view
