// Batch rendering: every model file under some files and folders rendered to
// a picture of its own, each by a q5view process of its own, N at a time,
// with an index (index.json, and index.html as a contact sheet) of what came
// of each file. Also the merge of such indexes made on several machines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace q5view {

// One setting of the renders, as the index records it: "size" "256x256".
// A change of a picture setting renders every file again; a change of a
// limit (a budget) retries the files that failed.
struct BatchSetting {
    std::string name;
    std::string value;
    bool limit = false;
};

struct BatchOptions {
    std::vector<std::string> inputs; // files and folders
    std::string outDir;
    int jobs = 0;              // 0: one per CPU this process may use
    bool force = false;        // render files whose picture is newer than their source too
    double timeLimit = 300.0;  // seconds a single file may take before it is stopped
    int shard = 1, shards = 1; // render only the shard-th of `shards` parts
    std::vector<BatchSetting> settings;
    // Folders outside the models' trees that the renders read (texture
    // folders): a change in them retries the failures.
    std::vector<std::string> alsoRead;
    double indexInterval = 2.0; // seconds between two writes of the index while running
    // Renders `source` into the picture `picture` and writes its report
    // (render_report.h) to `report`; returns the exit status. Called in a
    // process of its own for each file (forked, so the batch itself must
    // not have opened the display or a GL context).
    std::function<int(const std::string& source, const std::string& picture,
                      const std::string& report)>
        render;
};

// A model file found under one of the inputs.
struct BatchSource {
    std::string path; // as it is opened
    // To its input folder; a file given by name keeps the relative path it
    // was given by, or its name when that was absolute or climbs out ("..").
    // Longer when two sources would otherwise share it (DistinctNames).
    // Bytes, as the file system has them.
    std::string relative;
    std::string absolute; // its folder resolved (realpath) and its name
};

// The model files under `inputs`, by `extensions` ("*.obj;*.ply;..."),
// matched without regard to case; folders are walked recursively in name
// order, symbolic links to folders are not followed, only regular files are
// taken, a file reached twice is taken once. A file given by name is taken
// whatever its extension. Problems (a missing input) are appended to
// `problems`.
std::vector<BatchSource> FindModelFiles(const std::vector<std::string>& inputs,
                                        const std::string& extensions,
                                        std::vector<std::string>* problems);

// Makes the sources' relative paths (and so their pictures) distinct: two
// that share one take as many folders more of their absolute paths as tell
// them apart ("a/x.obj", "b/x.obj"). False, with both named in `error`,
// when that cannot be done.
bool DistinctNames(std::vector<BatchSource>* sources, std::string* error);

// Whether the source of this relative path falls in the shard-th (1-based)
// of `shards` parts: by a hash of the path, so a file stays in its shard
// however many files are added.
bool InShard(const std::string& relative, int shard, int shards);

// What came of one file. Paths are bytes; the index shows them as UTF-8.
struct BatchEntry {
    std::string source;  // relative path of the model
    std::string picture; // relative to the index's folder; empty when none was written
    long triangles = -1; // -1: not known
    long materials = -1;
    std::vector<std::string> warnings;
    std::string error; // why it failed; empty when it did not
    int status = 0;    // the render's exit status; 128 + n for signal n
    double seconds = 0.0;
    int64_t finished = 0;     // when the render ended, microseconds since 1970 (UTC)
    std::string settings;     // digest of the picture settings it was rendered with
    std::string limits;       // digest of the limits it was rendered under
    int64_t inputsStamp = 0;  // latest change among the files it could read, ns
    bool environment = false; // failed for its surroundings (a write): always tried again
    bool blank = false;       // the picture shows the background alone
    bool skipped = false;     // up to date: not rendered again in this run
};

// The settings that the entries name by digest.
struct BatchSettingsSet {
    std::string digest;
    std::vector<BatchSetting> settings;
};

struct BatchIndex {
    std::vector<BatchEntry> entries;
    std::vector<BatchSettingsSet> settings;
};

// The digest of the picture settings (limits false) or of the limits.
std::string SettingsDigest(const std::vector<BatchSetting>& settings, bool limits);
// The sets that `settings` gives, the picture settings' first.
std::vector<BatchSettingsSet> SettingsSets(const std::vector<BatchSetting>& settings);

// index.json of `index` in `dir`, and index.html beside it, each replaced
// whole.
bool WriteBatchIndex(const std::string& dir, const BatchIndex& index, std::string* error);
// `dir`/index.json; false with a one-line reason when it cannot be read or
// is no index this program writes (not a regular file, too large, nested
// deeper than an index is).
bool ReadBatchIndex(const std::string& dir, BatchIndex* index, std::string* error);
// Its JSON text; ParseBatchIndex reads it back.
std::string BatchIndexJson(const BatchIndex& index);
bool ParseBatchIndex(const std::string& text, const std::string& name, BatchIndex* index,
                     std::string* error);

// A time (microseconds since 1970) in UTC as g_date_time_format writes it.
std::string BatchTime(int64_t microseconds, const char* format);

// The contact sheet of `index`, made at `made` (microseconds since 1970).
std::string BatchIndexHtml(const BatchIndex& index, int64_t made);

// Runs the batch; the exit status: 0 every file rendered, 1 some failed, 2
// bad arguments (no output folder, nothing to render, clashing names, the
// folder in use by another run), 128 + n when signal n stopped it.
int RunBatch(const BatchOptions& options);

// Merges the indexes of `dirs` into `outDir`'s (pictures named relative to
// it), sorted by source; a source in several keeps its newest result. The
// exit status as above.
int MergeBatchIndexes(const std::vector<std::string>& dirs, const std::string& outDir);

} // namespace q5view
