// The private X server: it comes up on a display of its own, stops with its
// owner, and does not outlive an owner that dies without cleaning up.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/platform/private_xserver.h"

namespace {

// True while `pid` runs; an exited process still waiting to be reaped (a
// zombie, for example under a parent that died) counts as gone.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running(pid)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(PrivateXServer, ServesItsDisplayAndStopsWithItsOwner) {
    pid_t pid = -1;
    {
        auto server = host::PrivateXServer::Start();
        ASSERT_NE(server, nullptr) << "Xvfb did not start";
        pid = server->Pid();
        ASSERT_TRUE(Running(pid));
        Display* display = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(display, nullptr) << "cannot open " << server->Display();
        XCloseDisplay(display);
        // The last client went: the server must still take a new one.
        display = XOpenDisplay(server->Display().c_str());
        EXPECT_NE(display, nullptr) << "the server refused a client after its last one left";
        if (display != nullptr)
            XCloseDisplay(display);
    }
    EXPECT_FALSE(Running(pid));
}

TEST(PrivateXServer, GoesWhenItsOwnerAborts) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t owner = fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        close(pipeFds[0]);
        auto server = host::PrivateXServer::Start();
        const pid_t pid = server != nullptr ? server->Pid() : -1;
        if (write(pipeFds[1], &pid, sizeof pid) != sizeof pid)
            _exit(1);
        // No destructor runs: the server must go by itself.
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    close(pipeFds[1]);
    pid_t pid = -1;
    const bool got = read(pipeFds[0], &pid, sizeof pid) == sizeof pid;
    close(pipeFds[0]);
    int status = 0;
    waitpid(owner, &status, 0);
    ASSERT_TRUE(got);
    ASSERT_GT(pid, 0) << "Xvfb did not start in the owner";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(5)))
        << "Xvfb " << pid << " outlived its owner";
    if (Running(pid))
        kill(pid, SIGKILL);
}

} // namespace
