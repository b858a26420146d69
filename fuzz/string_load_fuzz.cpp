// q5_STRING's stream record read from arbitrary bytes of a memory-backed host
// stream: records one after another into the same string, each one that
// loads written again and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/host_stream.h"
#include "text/q5string.h"

namespace {

constexpr int kMaxRecords = 16;

bool SameCharacters(const q5_STRING& a, const q5_STRING& b) {
    if (a.Length() != b.Length())
        return false;
    for (int i = 0; i < a.Length(); ++i)
        if (a.GetCStr()[i] != b.GetCStr()[i])
            return false;
    return true;
}

void CheckRoundTrip(const q5_STRING& loaded) {
    host::HostStream* out = host::HostStream::CreateMemory();
    loaded.Save(out->AsStream(), 0);
    host::HostStream* in = host::HostStream::CreateMemory(out->Bytes());
    q5_STRING again;
    FUZZ_CHECK(again.Load(in->AsStream()));
    FUZZ_CHECK(!in->Failed());
    FUZZ_CHECK(SameCharacters(loaded, again));
    in->Destroy();
    out->Destroy();
}

bool CutWhereItCannotBeSeen(const uint8_t* record, std::size_t available) {
    if (available < 2)
        return true;
    const int length = int16_t(uint16_t(record[0] | record[1] << 8));
    return length < 0 && available == 2 + 2 * std::size_t(-length) - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    host::HostStream* stream =
        host::HostStream::CreateMemory(std::vector<uint8_t>(data, data + size));
    q5_STRING text;
    for (int i = 0; i < kMaxRecords && stream->Position() < size; ++i) {
        const std::size_t start = stream->Position();
        if (!text.Load(stream->AsStream()))
            break;
        // A record that loads was read whole, not padded out by the stream.
        // Two cuts cannot be seen, as the stream's reads do not say how much
        // they got: a cut length word reads as 0 (the empty string), and the
        // last word of a wide record cut after its low byte keeps that byte.
        if (stream->Failed())
            FUZZ_CHECK(CutWhereItCannotBeSeen(data + start, size - start));
        // The count and the terminator agree with the characters read.
        FUZZ_CHECK(text.Length() >= 0 && text.Length() <= 32768);
        FUZZ_CHECK(text.GetCStr()[text.Length()] == 0);
        if (text.Length() <= 32767)
            CheckRoundTrip(text);
    }
    stream->Destroy();
    return 0;
}
