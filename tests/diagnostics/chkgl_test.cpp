// The driver's GL error check with real GL errors in a real context. The end
// of a frame, RenderPhase(1), runs the check in whatever context is current,
// so the test makes a context of its own current on a window of the suite's
// X server and drives a driver that was never attached.
// GoogleTest before Xlib, whose None macro clashes with a GoogleTest name.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "gl_error_queue.h"
#include "plugin/q5_driver.h"
#include "tests/support/glx_window.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Invalid calls, one per kind of error.
void InvalidEnum() { glEnable(0xFFFF); }
void InvalidValue() { glLineWidth(-1.0f); }
void InvalidOperation() { glEndList(); } // no list is being compiled

struct Reported {
    unsigned code;
    std::string label;
    int line;
    std::string file;
    std::string suffix;
};

// Parses "OpenGL error code: 0x%x (%s at line %d) %s" with an optional " [n]".
std::vector<Reported> Parse(const std::vector<std::string>& messages) {
    static const std::regex form(
        R"(OpenGL error code: 0x([0-9a-f]+) \((.*) at line (\d+)\) (\S+)( \[\d+\])?)");
    std::vector<Reported> out;
    for (const std::string& m : messages) {
        std::smatch match;
        if (!std::regex_match(m, match, form)) {
            ADD_FAILURE() << "not in the error format: '" << m << "'";
            continue;
        }
        out.push_back({unsigned(std::stoul(match[1], nullptr, 16)), match[2], std::stoi(match[3]),
                       match[4], match[5]});
    }
    return out;
}

class GlErrorCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.Ok()) << "no GL context on $DISPLAY";
        ASSERT_EQ(q5test::GlErrorQueue::RealGetError(), GLenum(GL_NO_ERROR));
        driver = plugin.NewDriver();
        ASSERT_NE(driver, nullptr);
        q5test::GlErrorQueue::Queued().clear();
        q5test::GlErrorQueue::ResetReads();
    }
    void TearDown() override {
        if (driver != nullptr)
            driver->Release();
    }
    std::vector<std::string> DriverErrors() {
        return plugin.services().GetMessages().Texts(host::Message::kDriverError);
    }

    // A direct GLX context current on a small window of its own.
    q5test::GlxWindow context{16, 16};
    q5test::LoadedPlugin plugin;
    DRIVER3D* driver = nullptr;
};

TEST_F(GlErrorCheck, ARealErrorIsReportedWithPlaceLineAndFile) {
    InvalidEnum(); // left in GL itself, not in the queue
    EXPECT_EQ(driver->RenderPhase(RPHASE_END), 1);
    const std::vector<Reported> reported = Parse(DriverErrors());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, unsigned(GL_INVALID_ENUM));
    EXPECT_EQ(reported[0].label, "TGL::DeActivate");
    EXPECT_GT(reported[0].line, 0);
    EXPECT_EQ(reported[0].file, "drvOpenGL/gl");
    EXPECT_EQ(reported[0].suffix, "");
    EXPECT_EQ(q5test::GlErrorQueue::RealGetError(), GLenum(GL_NO_ERROR)) << "the error was read";
    EXPECT_EQ(q5test::GlErrorQueue::Reads(), 2) << "one error and the final GL_NO_ERROR";

    // Nothing pending: nothing reported.
    EXPECT_EQ(driver->RenderPhase(RPHASE_END), 1);
    EXPECT_EQ(DriverErrors().size(), 1u);
}

TEST_F(GlErrorCheck, ThreeQueuedErrorsGiveThreeMessagesNumberedFromTheSecond) {
    ASSERT_EQ(q5test::GlErrorQueue::Raise(InvalidEnum), GLenum(GL_INVALID_ENUM));
    ASSERT_EQ(q5test::GlErrorQueue::Raise(InvalidValue), GLenum(GL_INVALID_VALUE));
    ASSERT_EQ(q5test::GlErrorQueue::Raise(InvalidOperation), GLenum(GL_INVALID_OPERATION));
    EXPECT_EQ(driver->RenderPhase(RPHASE_END), 1);
    const std::vector<Reported> reported = Parse(DriverErrors());
    ASSERT_EQ(reported.size(), 3u);
    const unsigned codes[] = {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION};
    const char* suffixes[] = {"", " [1]", " [2]"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reported[i].code, codes[i]) << "message " << i;
        EXPECT_EQ(reported[i].suffix, suffixes[i]) << "message " << i;
        EXPECT_EQ(reported[i].label, "TGL::DeActivate");
        EXPECT_EQ(reported[i].line, reported[0].line);
        EXPECT_EQ(reported[i].file, "drvOpenGL/gl");
    }
    EXPECT_TRUE(q5test::GlErrorQueue::Queued().empty());
}

TEST_F(GlErrorCheck, OneCheckReportsTenErrorsAndLeavesTheRestQueued) {
    // Through an errorProc of the host's own (a header field it may set).
    static std::vector<std::string> received;
    received.clear();
    driver->errorProc = [](const char* text) { received.push_back(text); };
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(q5test::GlErrorQueue::Raise(i % 2 == 0 ? InvalidEnum : InvalidValue),
                  GLenum(GL_NO_ERROR));

    EXPECT_EQ(driver->RenderPhase(RPHASE_END), 1);
    const std::vector<Reported> reported = Parse(received);
    ASSERT_EQ(reported.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(reported[i].code, unsigned(i % 2 == 0 ? GL_INVALID_ENUM : GL_INVALID_VALUE));
        EXPECT_EQ(reported[i].suffix, i == 0 ? "" : " [" + std::to_string(i) + "]");
    }
    EXPECT_EQ(q5test::GlErrorQueue::Queued().size(), 2u) << "the last two stay queued";
    EXPECT_EQ(q5test::GlErrorQueue::Reads(), 10);
    EXPECT_TRUE(DriverErrors().empty()) << "the host's errorProc replaced the default";

    // The next check reports them.
    EXPECT_EQ(driver->RenderPhase(RPHASE_END), 1);
    EXPECT_EQ(received.size(), 12u);
    EXPECT_TRUE(q5test::GlErrorQueue::Queued().empty());
}

TEST_F(GlErrorCheck, WithoutAnErrorProcNoErrorIsRead) {
    driver->errorProc = nullptr;
    InvalidEnum();
    EXPECT_EQ(driver->RenderPhase(RPHASE_END), 1);
    EXPECT_EQ(q5test::GlErrorQueue::Reads(), 0);
    EXPECT_EQ(q5test::GlErrorQueue::RealGetError(), GLenum(GL_INVALID_ENUM)) << "still pending";
    EXPECT_TRUE(DriverErrors().empty());
}

} // namespace
