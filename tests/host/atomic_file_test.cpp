// Files replaced whole or not at all: the configuration, saved pictures and
// the atomic writer beneath them keep the old file through a failed write
// and a kill during the write, and leave no temporary file behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/platform/atomic_file.h"
#include "host/platform/config_store.h"
#include "host/platform/paths.h"
#include "host/picture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets a temporary folder of its own, as the fixture is built anew for every test. A
// test writes through the atomic writer, the configuration store or a picture, then reads the path
// back. Failures come from a size limit that lasts for one inner block, from a missing folder, or
// from killing a forked child; in the first and last case the old file must still be there
// unchanged.
class AtomicWrite : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    std::string Plant(const std::string& name, const std::string& text) const {
        return dir_.Write(name, text);
    }
    // A file that cannot be opened reads as an empty string, so a vanished file fails the
    // comparison with the old text.
    static std::string Contents(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The names in the folder: a temporary file left over shows here.
    std::vector<std::string> Entries() const { return host::FolderEntries(Path("")); }

    q5test::TempDir dir_;
};

const std::string kOld = "the old contents\n";
// 20000 bytes against a limit of 4096, so a write under the limit cannot complete.
const std::string kLong(20000, 'n');
constexpr rlim_t kLimit = 4096;

TEST_F(AtomicWrite, ReplacesTheFileWholeAndKeepsItsMode) {
    const std::string path = Plant("file", kOld);
    // chmod ignores the umask, so the old file has exactly 0640 for the replacement to carry over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(host::WriteFileAtomically(path, kLong, &error)) << error;
    EXPECT_EQ(Contents(path), kLong);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});
}

TEST_F(AtomicWrite, ANewFileGetsTheModeLessTheUmask) {
    // 0666 with the bits of 027 cleared is 0640. The mask is process-wide, so the write is checked
    // with EXPECT, which carries on after a failure and lets the old mask be restored.
    const mode_t mask = umask(027);
    std::string error;
    EXPECT_TRUE(host::WriteFileAtomically(Path("new"), kOld, &error)) << error;
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(Path("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Contents(Path("new")), kOld);
}

TEST_F(AtomicWrite, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    const std::string path = Plant("file", kOld);
    std::string error;
    {
        q5test::FileSizeLimit full(kLimit);
        EXPECT_FALSE(host::WriteFileAtomically(path, kLong, &error));
    }
    EXPECT_NE(error.find("cannot write " + path + ": File too large"), std::string::npos) << error;
    EXPECT_EQ(Contents(path), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file"});

    // The folder "gone" was never made, so this fails on creating a file, before a byte is
    // written, and the message differs.
    EXPECT_FALSE(host::WriteFileAtomically(Path("gone/file"), kOld, &error));
    EXPECT_NE(error.find("cannot create a file in " + Path("gone")), std::string::npos) << error;
}

TEST_F(AtomicWrite, AKillDuringTheWriteKeepsTheOldFile) {
    const std::string path = Plant("file", kOld);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::AtomicFile file(path);
        // Half the text is written and the file is never finished. SIGKILL cannot be caught, so no
        // destructor runs to tidy up; _exit is reached only if the signal was not delivered, and
        // the parent's WIFSIGNALED check then fails.
        file.Write(kLong.data(), kLong.size() / 2);
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Contents(path), kOld);
}

TEST_F(AtomicWrite, AConfigurationThatCannotBeSavedKeepsTheOldFile) {
    const std::string path = Plant("config", "Render\\OpenGLVendor=Mesa\n");
    host::ConfigStore config;
    ASSERT_TRUE(config.Load(path));
    // The values alone come to 200 * 40 = 8000 bytes, past the limit of 4096.
    for (int i = 0; i < 200; ++i)
        config.Write("Viewer\\RecentModel" + std::to_string(i), std::string(40, 'm'));
    std::string error;
    {
        q5test::FileSizeLimit full(kLimit);
        EXPECT_FALSE(config.Save(path, &error));
    }
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(Contents(path), "Render\\OpenGLVendor=Mesa\n");
    // With the limit lifted the same store saves in full: the failed save lost none of its
    // entries.
    EXPECT_TRUE(config.Save(path, &error)) << error;
    host::ConfigStore loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.Get("Viewer\\RecentModel199"), std::string(40, 'm'));
}

TEST_F(AtomicWrite, APictureThatCannotBeSavedKeepsTheOlderPicture) {
    const std::string path = Path("frame.png");
    std::string error;
    ASSERT_TRUE(host::Picture::Filled(4, 4, 24, {10, 20, 30, 255})->Save(path, &error)) << error;
    // Noise does not compress: far more than the limit.
    host::Ref<host::Picture> noise = host::Picture::Create(128, 128, 24);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            noise->SetPixel(x, y,
                            {uint8_t(x * 91 ^ y * 37), uint8_t(x * y), uint8_t(x + y * 7), 255});
    {
        q5test::FileSizeLimit full(kLimit);
        EXPECT_FALSE(noise->Save(path, &error));
    }
    EXPECT_NE(error.find("cannot write " + path + ": File too large"), std::string::npos) << error;
    host::Ref<host::Picture> kept = host::Picture::Load(path, &error);
    ASSERT_TRUE(kept) << error;
    // The width tells the pictures apart: 4 for the old one, 128 for the noise.
    EXPECT_EQ(kept->Width(), 4);
    EXPECT_EQ(Entries(), std::vector<std::string>{"frame.png"});
}

} // namespace
