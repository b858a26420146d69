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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    host::HostStream* stream = host::HostStream::CreateMemory(std::vector<uint8_t>(data, data + size));
    q5_STRING text;
    for (int i = 0; i < kMaxRecords && stream->Position() < size; ++i) {
        if (!text.Load(stream->AsStream()))
            break;
        // The count and the terminator agree with the characters read.
        FUZZ_CHECK(text.Length() >= 0 && text.Length() <= 32768);
        FUZZ_CHECK(text.GetCStr()[text.Length()] == 0);
        if (text.Length() <= 32767)
            CheckRoundTrip(text);
    }
    stream->Destroy();
    return 0;
}
