// Work that may crash, hang or exhaust memory inside a library (a model
// importer) runs in a forked child under limits: address space, CPU time, a
// large stack. The child writes its result into shared memory; the parent
// maps it. Whatever happens to the child, the parent gets one reason.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host/array_view.h"

namespace host {

// What the child may use; beyond either it is stopped.
struct ChildLimits {
    unsigned long long megabytes = 0; // address space, on top of what it inherits
    unsigned long long seconds = 0;   // run time
};

// The limit a child passed, when that is why it ended.
enum class ChildLimit { kNone, kMemory, kTime };

// Shared by the viewer and its import child: the share of the import done,
// and whether the viewer wants it stopped.
class ChildProgress {
public:
    // In the child: false once the viewer has stopped the import.
    bool Report(float share) {
        share_.store(share);
        return !stopped_.load();
    }
    float Share() const { return share_.load(); }
    void Stop() { stopped_.store(true); }
    // In the child, once its result is written: the exit code it ends with.
    // The viewer takes the result then, while the kernel still frees the
    // child's memory (0.03 s at 4M triangles).
    void Finished(int exitCode) { exitCode_.store(exitCode); }
    int ExitCode() const { return exitCode_.load(); } // -1 until finished
    // In the child, before its work returns false: the work's own code for
    // why (its error says it in words), for the viewer to act on; 0 unset.
    void SetRefusal(int code) { refusal_.store(code); }
    int Refusal() const { return refusal_.load(); }

private:
    std::atomic<float> share_{-1.0f};
    std::atomic<bool> stopped_{false};
    std::atomic<int> exitCode_{-1};
    std::atomic<int> refusal_{0};
};

using ChildWork = std::function<bool(int fd, ChildProgress& progress, std::string* error)>;

// Bytes the child wrote, mapped read-only; unmapped when it goes.
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(SharedBytes&& other) noexcept;
    SharedBytes& operator=(SharedBytes&& other) noexcept;
    SharedBytes(const SharedBytes&) = delete;
    SharedBytes& operator=(const SharedBytes&) = delete;
    ~SharedBytes();

    const uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    friend class IsolatedChild;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// `work` run in a child: started, then waited for, so that the caller can
// do other work meanwhile. The child writes its result to the file
// descriptor it is given and returns true; or returns false with a reason,
// which is then Finish's error. A crash, abort, time-out or exhausted memory
// of the child is the error too, saying which (LimitPassed tells the limits
// apart). A child not waited for is killed with this object; it also ends
// when the thread that started it does (or the whole viewer).
class IsolatedChild {
public:
    IsolatedChild() = default;
    IsolatedChild(const IsolatedChild&) = delete;
    IsolatedChild& operator=(const IsolatedChild&) = delete;
    ~IsolatedChild();

    // False with a reason when no child could be started.
    bool Start(const ChildLimits& limits, const ChildWork& work, std::string* error);
    // Waits for the child; the shares it reports go to `progress` (when set)
    // meanwhile, and its false stops the child ("load cancelled").
    bool Finish(const std::function<bool(float)>& progress, SharedBytes* result,
                std::string* error);
    // After a Finish that failed: the limit the child passed, if that is why;
    // and the code its work refused with (ChildProgress::SetRefusal), 0 for
    // none.
    ChildLimit LimitPassed() const { return limitPassed_; }
    int Refusal() const { return shared_ != nullptr ? shared_->Refusal() : 0; }

private:
    void Close();

    ChildLimits limits_;
    ChildLimit limitPassed_ = ChildLimit::kNone;
    pid_t pid_ = -1;
    int fd_ = -1;
    ChildProgress* shared_ = nullptr;
    double deadline_ = 0;
};

// The result is a row of sections, each its length and its bytes.
bool WriteSection(int fd, const void* bytes, std::size_t size);
template <typename T> bool WriteSection(int fd, const std::vector<T>& items) {
    return WriteSection(fd, items.data(), items.size() * sizeof(T));
}

class SectionReader {
public:
    explicit SectionReader(const SharedBytes& bytes)
        : at_(bytes.Data()), end_(bytes.Data() + bytes.Size()) {}
    // False past the end or on a section running past it.
    bool Next(const uint8_t** data, std::size_t* size);
    bool AtEnd() const { return at_ == end_; }
    // The section in place; false when its size is no whole number of
    // items or its place is not aligned for them.
    template <typename T> bool Next(ArrayView<T>* items) {
        const uint8_t* data = nullptr;
        std::size_t size = 0;
        if (!Next(&data, &size) || size % sizeof(T) != 0 ||
            reinterpret_cast<std::uintptr_t>(data) % alignof(T) != 0)
            return false;
        *items = ArrayView<T>(reinterpret_cast<const T*>(data), size / sizeof(T));
        return true;
    }
    // The section copied; `inPlace`, when given, is told where it was.
    template <typename T> bool Next(std::vector<T>* items, ArrayView<T>* inPlace = nullptr) {
        ArrayView<T> view;
        if (!Next(&view))
            return false;
        items->resize(view.size());
        if (!view.empty())
            std::memcpy(static_cast<void*>(items->data()), view.data(), view.size() * sizeof(T));
        if (inPlace != nullptr)
            *inPlace = view;
        return true;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

} // namespace host
