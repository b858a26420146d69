// Replays a fuzz target's seed corpus and its kept crash inputs: one test per
// input file, each in its own process, so a fault names the input that shows
// it. The target's own checks abort on a broken property.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/platform/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::string> InputFiles() {
    std::vector<std::string> files;
    std::stringstream dirs(Q5_FUZZ_INPUTS);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const std::string& name : host::FolderEntries(dir))
            if (name[0] != '.')
                files.push_back(dir + "/" + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    const std::string& path = info.param;
    std::string name = host::NameOf(host::FolderOf(path)) + "/" + host::NameOf(path);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class FuzzInput : public testing::TestWithParam<std::string> {};

TEST_P(FuzzInput, RunsCleanThroughTheTarget) {
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << GetParam();
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (LLVMFuzzerInitialize != nullptr) {
        int argc = 0;
        char** argv = nullptr;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    // A copy of exactly the input's size, as libFuzzer passes it, so a read
    // past the end is caught by the sanitized build.
    std::vector<uint8_t> exact(bytes);
    EXPECT_EQ(LLVMFuzzerTestOneInput(exact.data(), exact.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInput, testing::ValuesIn(InputFiles()), TestName);

} // namespace
