// Ref<T>: holds one reference on a reference-counted host object (anything
// with AddRef and Release). Create functions return a Ref that adopts the
// object's first reference.
#pragma once

#include <utility>

namespace host {

template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Takes over a reference the caller already owns.
    static Ref Adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Adds a reference of its own.
    static Ref Share(T* object) {
        if (object != nullptr)
            object->AddRef();
        return Adopt(object);
    }

    Ref(const Ref& other) : object_(other.object_) {
        if (object_ != nullptr)
            object_->AddRef();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() { Reset(); }

    void Reset() {
        if (object_ != nullptr)
            std::exchange(object_, nullptr)->Release();
    }
    // Gives the reference to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

} // namespace host
