// Work run on a second core beside the caller's own. Join waits for it and
// rethrows what it threw; destruction waits too, so the work never outlives
// what it reads.
#pragma once

#include <exception>
#include <thread>
#include <utility>

namespace host {

class WorkBeside {
public:
    WorkBeside() = default;
    ~WorkBeside() { Wait(); }
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    template <typename Work> void Start(Work work) {
        thread_ = std::thread([this, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
    }
    void Join() {
        Wait();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void Wait() {
        if (thread_.joinable())
            thread_.join();
    }
    std::thread thread_;
    std::exception_ptr failure_;
};

} // namespace host
