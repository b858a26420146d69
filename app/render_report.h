// --report FILE: what a one-frame render made of its model, as JSON, for a
// program that runs q5view (the batch runs one q5view per file and reads it).
#pragma once

#include <string>
#include <vector>

namespace q5view {

struct RenderReport {
    long triangles = -1;
    long materials = -1;
    std::vector<std::string> warnings;
};

bool WriteRenderReport(const std::string& path, const RenderReport& report, std::string* error);
bool ReadRenderReport(const std::string& path, RenderReport* report, std::string* error);

} // namespace q5view
