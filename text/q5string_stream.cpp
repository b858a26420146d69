// The stream record of q5_STRING: a signed 16-bit length L, then L bytes
// (codes 0 to 255) or -L 16-bit words.
#include <cstdlib>
#include <cstring>

#include "common/host_stream.h"
#include "text/q5string.h"

namespace {
// The largest count a 16-bit signed length can carry for both forms.
constexpr int kMaxRecordCharacters = 32767;

// Reads never say how much they got: a stream that runs out pads with zeros
// or leaves the buffer alone. No saved string holds the character 0, so a 0
// among the characters read means the record was cut short.
bool ReadWords(q5_STREAM* stream, wchar_t* chars, int n) {
    for (int i = 0; i < n; ++i) {
        chars[i] = wchar_t(stream->ReadWord() & 0xFFFF);
        if (chars[i] == 0)
            return false;
    }
    return true;
}

// The bytes land at the start of the characters and are widened in place,
// last first, so none is overwritten before it is read.
bool ReadBytes(q5_STREAM* stream, wchar_t* chars, int n) {
    auto* raw = reinterpret_cast<unsigned char*>(chars);
    std::memset(raw, 0, std::size_t(n));
    stream->Read(raw, n);
    if (std::memchr(raw, 0, std::size_t(n)) != nullptr)
        return false;
    for (int i = n - 1; i >= 0; --i)
        chars[i] = wchar_t(raw[i]);
    return true;
}
} // namespace

bool q5_STRING::Save(q5_STREAM* stream, unsigned short id) const {
    if (IsEmpty()) {
        if (id == 0)
            stream->WriteWord(0);
        return false;
    }
    if (id != 0)
        stream->BeginChunk(id);
    // A longer string would get a length word that disagrees with the data
    // after it; the record keeps the characters that fit.
    const int n = Length() < kMaxRecordCharacters ? Length() : kMaxRecordCharacters;
    const wchar_t* c = Characters();
    bool wide = false;
    for (int i = 0; i < n && !wide; ++i)
        wide = int32_t(c[i]) > 255;
    if (wide) {
        stream->WriteWord((-n) & 0xFFFF);
        for (int i = 0; i < n; ++i)
            stream->WriteWord(int32_t(c[i]) & 0xFFFF);
    } else {
        stream->WriteWord(n & 0xFFFF);
        for (int i = 0; i < n; ++i) {
            const uint8_t byte = uint8_t(c[i]);
            stream->Write(&byte, 1);
        }
    }
    if (id != 0)
        stream->EndChunk();
    return true;
}

bool q5_STRING::Load(q5_STREAM* stream) {
    const int length = int16_t(stream->ReadWord() & 0xFFFF);
    if (length == 0) {
        Done();
        return true;
    }
    const int n = length < 0 ? -length : length;
    // Read into a block of its own, so that a failure leaves the string as
    // it was.
    auto* block = static_cast<int32_t*>(std::malloc(std::size_t(n) * sizeof(wchar_t) + 8));
    if (block == nullptr)
        return false;
    block[0] = n;
    wchar_t* chars = reinterpret_cast<wchar_t*>(block + 1);
    chars[n] = 0;
    const bool complete = length < 0 ? ReadWords(stream, chars, n) : ReadBytes(stream, chars, n);
    if (!complete) {
        std::free(block);
        return false;
    }
    std::free(block_);
    block_ = block;
    return true;
}
