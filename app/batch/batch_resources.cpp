/*
 * Works out how many renders may run at once and how many megabytes each may take. A memory figure
 * of 0 means no known limit, and ShareMemory then grants the request uncut.
 */
#include "app/batch/batch_resources.h"

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace q5view {
namespace {

// cgroup v2's memory.max of this process's group: "max" or a byte count.
unsigned long long GroupLimitMegabytes() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line, group;
    while (std::getline(groups, line))
        if (line.rfind("0::", 0) == 0)
            group = line.substr(3);
    if (group.empty())
        return 0;
    std::ifstream limit("/sys/fs/cgroup" + group + "/memory.max");
    unsigned long long bytes = 0;
    // The word "max" fails to parse as a number, so no limit gives 0, as does an unreadable file.
    return limit >> bytes ? bytes >> 20 : 0;
}

} // namespace

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

unsigned long long UsableMemoryMegabytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    unsigned long long memory =
        pages > 0 && size > 0 ? (unsigned long long)(pages) * (unsigned long long)(size) >> 20 : 0;
    const unsigned long long group = GroupLimitMegabytes();
    if (group != 0 && (memory == 0 || group < memory))
        memory = group;
    return memory;
}

MemoryShare ShareMemory(int jobs, unsigned long long budget, unsigned long long memory,
                        unsigned long long floor) {
    jobs = std::max(1, jobs);
    if (memory == 0 || budget * (unsigned long long)(jobs) <= memory)
        return {jobs, budget};
    // Keeps a floor above the budget from granting more than was asked.
    floor = std::min(floor, budget);
    const unsigned long long share = memory / (unsigned long long)(jobs);
    if (share >= floor)
        return {jobs, share};
    // With 8 jobs, 6000 MB and a floor of 1024, the share of 750 is too small, so 5 jobs get 1024
    // each. One job remains even when memory is below the floor.
    return {int(std::max(1ULL, memory / std::max(1ULL, floor))), floor};
}

} // namespace q5view
