// What a batch knows of the files behind a render without the render's
// help: when anything a model could read last changed, and whether its
// picture shows anything but the background.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace q5view {

// The latest change (modification or status change, in ns) of anything in
// a folder tree, each folder walked once. A confined render reads only its
// model's folder tree (and the texture folders it is given): when nothing
// there changed, neither did the files it read. Links are not followed;
// the batch's own output folder is left out.
class InputStamps {
public:
    explicit InputStamps(const std::string& outDir, std::vector<std::string> alsoRead);
    // For the model at `path`: its folder's tree and the other folders.
    int64_t ForModel(const std::string& path);

private:
    int64_t OfTree(const std::string& folder);

    std::pair<dev_t, ino_t> outDir_{0, 0};
    std::vector<std::string> alsoRead_;
    std::map<std::pair<dev_t, ino_t>, int64_t> trees_;
};

// Whether the PNG at `path` shows the background alone: every row of one
// colour (the background is a plain colour or a top-to-bottom gradient). A
// picture that cannot be read is not taken for one.
bool ShowsBackgroundAlone(const std::string& path);

} // namespace q5view
