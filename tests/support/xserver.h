// A private X server for tests that need a special one (no GLX, indirect
// rendering...): Xvfb on a free display number, stopped by its process id.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace q5test {

class PrivateXServer {
public:
    // Starts Xvfb with the given extra arguments (for example
    // {"-extension", "GLX"}); null when it does not come up.
    static std::unique_ptr<PrivateXServer> Start(const std::vector<std::string>& extraArgs = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N"
    const std::string& Display() const { return display_; }

private:
    PrivateXServer() = default;
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace q5test
