#include "tests/app/run_q5view.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace q5test {

std::string Q5View() { return Q5_TEST_Q5VIEW_PATH; }

int RunCommand(const std::string& command, std::string* output) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunQ5View(const std::string& arguments, std::string* output) {
    return RunCommand(Q5View() + " " + arguments + " 2>&1", output);
}

int RunQ5ViewWithin(int seconds, const std::string& arguments, std::string* output) {
    return RunCommand("timeout -k 5 " + std::to_string(seconds) + " " + Q5View() + " " + arguments +
                          " 2>&1",
                      output);
}

std::string QuadObj(const std::string& mtl) {
    return "mtllib " + mtl +
           "\n"
           "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
           "vn 0 0 1\n"
           "usemtl m\n"
           "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
}

} // namespace q5test
