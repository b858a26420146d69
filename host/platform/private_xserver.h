// A private X server: Xvfb on a free display number, stopped by its process
// id. Tests start one when they need a special server (no GLX, indirect
// rendering); q5view starts one when there is no display.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace host {

class PrivateXServer {
public:
    // Starts Xvfb with the given extra arguments (for example
    // {"-extension", "GLX"}); null when it does not come up.
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH of screen 0.
    static std::unique_ptr<PrivateXServer> Start(const std::vector<std::string>& extraArgs = {},
                                                 const std::string& screen = "640x480x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N"
    const std::string& Display() const { return display_; }
    pid_t Pid() const { return pid_; }

private:
    PrivateXServer() = default;
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace host
