#include "text/q5string.h"

#include <cstdlib>
#include <cstring>

namespace {
const wchar_t kEmpty[1] = {0};

wchar_t* Characters(int32_t* block) { return reinterpret_cast<wchar_t*>(block + 1); }
} // namespace

q5_STRING::q5_STRING(const q5_STRING& other) { *this = other; }

q5_STRING& q5_STRING::operator=(const q5_STRING& other) {
    if (this == &other)
        return *this;
    Done();
    if (other.Length() > 0)
        Set(other.GetCStr());
    return *this;
}

q5_STRING::~q5_STRING() { Done(); }

void q5_STRING::Done() {
    std::free(block_);
    block_ = nullptr;
}

bool q5_STRING::ReAlloc(int n) {
    if (n == 0) {
        Done();
        return true;
    }
    void* grown = std::realloc(block_, size_t(n) * sizeof(wchar_t) + 8);
    if (grown == nullptr)
        return false;
    block_ = static_cast<int32_t*>(grown);
    block_[0] = n;
    return true;
}

int q5_STRING::Length() const { return block_ ? block_[0] : 0; }

bool q5_STRING::Set(const wchar_t* text) {
    if (text == nullptr || text[0] == 0) {
        Done();
        return true;
    }
    const int n = int(std::wcslen(text));
    if (!ReAlloc(n))
        return false;
    std::wmemcpy(Characters(block_), text, size_t(n) + 1);
    return true;
}

bool q5_STRING::Set(const char* text) {
    if (text == nullptr || text[0] == 0) {
        Done();
        return true;
    }
    const size_t n = std::mbstowcs(nullptr, text, 0);
    if (n == size_t(-1) || !ReAlloc(int(n)))
        return false;
    std::mbstowcs(Characters(block_), text, n + 1);
    return true;
}

const wchar_t* q5_STRING::GetCStr() const { return Length() > 0 ? Characters(block_) : kEmpty; }

wchar_t* q5_STRING::GetBuffer() const { return Length() > 0 ? Characters(block_) : nullptr; }

int q5_STRING::Get(char* buffer, int size) const {
    if (Length() == 0) {
        buffer[0] = 0;
        return 0;
    }
    if (size <= 0)
        return 0;
    const size_t n = std::wcstombs(buffer, Characters(block_), size_t(size));
    buffer[size - 1] = 0;
    return n == size_t(-1) ? 0 : size;
}
