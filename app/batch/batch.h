// Batch rendering: every model file under some files and folders rendered to
// a picture of its own, each by a q5view process of its own, N at a time,
// with an index (index.json, and index.html as a contact sheet) of what came
// of each file. Also the merge of such indexes made on several machines.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace q5view {

struct BatchOptions {
    std::vector<std::string> inputs; // files and folders
    std::string outDir;
    int width = 256;
    int height = 256;
    int jobs = 0;             // 0: the number of cores
    bool force = false;       // render files whose picture is newer than their source too
    double timeLimit = 300.0; // seconds a single file may take before it is stopped
    // Renders `source` into the picture `picture` at the size above and
    // writes its report (render_report.h) to `report`; returns the exit
    // status. Called in a process of its own for each file (forked, so
    // the batch itself must not have opened the display or a GL context).
    std::function<int(const std::string& source, const std::string& picture,
                      const std::string& report)>
        render;
};

// A model file found under one of the inputs.
struct BatchSource {
    std::string path; // as it is opened
    // To its input folder; a file given by name keeps the relative path it
    // was given by, or its name when that was absolute or climbs out ("..").
    std::string relative;
};

// The model files under `inputs`, by `extensions` ("*.obj;*.ply;..."),
// matched without regard to case; folders are walked recursively in name
// order, symbolic links to folders are not followed, only regular files are
// taken. A file given by name is taken whatever its extension. Problems
// (a missing input) are appended to `problems`.
std::vector<BatchSource> FindModelFiles(const std::vector<std::string>& inputs,
                                        const std::string& extensions,
                                        std::vector<std::string>* problems);

// What came of one file.
struct BatchEntry {
    std::string source;  // relative path of the model
    std::string picture; // relative to the index's folder; empty when none was written
    long triangles = -1; // -1: not known
    long materials = -1;
    std::vector<std::string> warnings;
    std::string error; // why it failed; empty when it did not
    int status = 0;    // the render's exit status; 128 + n for signal n
    double seconds = 0.0;
    bool skipped = false; // up to date: not rendered again in this run
};

// index.json of `entries` in `dir`, and index.html beside it.
bool WriteBatchIndex(const std::string& dir, const std::vector<BatchEntry>& entries,
                     std::string* error);
// The entries of `dir`/index.json; false with a reason when it cannot be read.
bool ReadBatchIndex(const std::string& dir, std::vector<BatchEntry>* entries, std::string* error);
std::string BatchIndexHtml(const std::vector<BatchEntry>& entries);

// Runs the batch; the exit status: 0 every file rendered, 1 some failed, 2
// bad arguments (no output folder, nothing to render).
int RunBatch(const BatchOptions& options);

// Merges the indexes of `dirs` into `outDir`'s (pictures named relative to
// it); the exit status as above.
int MergeBatchIndexes(const std::vector<std::string>& dirs, const std::string& outDir);

} // namespace q5view
