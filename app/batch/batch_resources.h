// What a batch may take of the machine: the CPUs this process may run on,
// and the memory its renders share.
#pragma once

namespace q5view {

// The CPUs of this process's affinity mask (as nproc counts them): a batch
// pinned to some cores, or in a container given some, runs that many jobs.
int UsableCpus();

// The memory the machine gives this process, in MB: the physical memory,
// or the control group's limit when that is lower (a container's).
unsigned long long UsableMemoryMegabytes();

// How `jobs` renders share `memory` MB when each may take `budget` MB: the
// budget cut so that jobs x budget fits, but not below `floor` MB; where
// even that does not fit, fewer jobs.
struct MemoryShare {
    int jobs;
    unsigned long long budget;
};
MemoryShare ShareMemory(int jobs, unsigned long long budget, unsigned long long memory,
                        unsigned long long floor);

} // namespace q5view
