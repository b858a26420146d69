// The many-model modes of q5view: --batch, --merge-index and --thumbnail,
// turned into the one-model render that q5view's main runs.
#pragma once

#include <functional>
#include <string>

#include "app/batch/batch.h"
#include "app/options.h"

namespace q5view {

// Renders one model as main does; the exit status.
using RenderOne = std::function<int(const Options&)>;

// --batch: every model under options.modelPaths into options.outDir, each
// file by `renderOne` in a process of its own, with --confine and quiet.
int RunBatchMode(const Options& options, const RenderOne& renderOne);

// The settings of the renders that the index records, from one table.
std::vector<BatchSetting> RenderSettings(const Options& options);

// --thumbnail SIZE INPUT OUTPUT: `options` made into the one-model render of
// a square thumbnail (quiet, confined, plain background); false with a
// message on a bad combination.
bool PrepareThumbnail(Options* options, std::string* error);

} // namespace q5view
