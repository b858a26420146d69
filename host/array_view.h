// A run of elements read in place (an import result's mapped arrays, or a
// vector's), without owning them.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

template <typename T> class ArrayView {
public:
    ArrayView() = default;
    ArrayView(const T* data, std::size_t size) : data_(data), size_(size) {}
    ArrayView(const std::vector<T>& items) : data_(items.data()), size_(items.size()) {}

    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    const T* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace host
