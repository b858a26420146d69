// The geometry stream records read from arbitrary bytes: points and matrices
// inside chunks, as the host frames them, and compact normals.
//
// Input: one control byte, then the stream's bytes. Bit 0 of the control byte
// opens a chunk header before each matrix (so the float layout is reachable).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "host/host_stream.h"

namespace {

constexpr int kMaxRecords = 32;

// Equal elements, NaN included. The record compares with the identity by
// value, so a -0 where the identity has 0 comes back as 0.
bool SameElements(const MATRIX3D& a, const MATRIX3D& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.m[r][c] == b.m[r][c] || (std::isnan(a.m[r][c]) && std::isnan(b.m[r][c]))))
                return false;
    return true;
}

// A matrix that was read is written and read back unchanged, in both forms.
void CheckMatrixRoundTrip(const MATRIX3D& loaded) {
    for (unsigned short id : {0, 7}) {
        host::HostStream* out = host::HostStream::CreateMemory();
        FUZZ_CHECK(loaded.Save(out->AsStream(), id, true) == 1);
        host::HostStream* in = host::HostStream::CreateMemory(out->Bytes());
        uint16_t chunk = 0;
        if (id != 0)
            FUZZ_CHECK(in->OpenChunk(&chunk) && chunk == id);
        MATRIX3D again;
        FUZZ_CHECK(again.Load(in->AsStream()) == 1);
        FUZZ_CHECK(!in->Failed());
        FUZZ_CHECK(SameElements(loaded, again));
        in->Destroy();
        out->Destroy();
    }
}

void CheckNormal(uint32_t code, unsigned steps) {
    POINT3D n;
    n.DecodeNormal(code, steps);
    const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    FUZZ_CHECK(std::fabs(length - 1.0) < 1e-3);
    POINT3D back;
    back.DecodeNormal(n.EncodeNormal(steps), steps);
    const double dot = double(n.x) * back.x + double(n.y) * back.y + double(n.z) * back.z;
    FUZZ_CHECK(std::isfinite(dot));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool chunked = (data[0] & 1) != 0;
    host::HostStream* stream =
        host::HostStream::CreateMemory(std::vector<uint8_t>(data + 1, data + size));
    for (int i = 0; i < kMaxRecords && stream->Position() < size - 1; ++i) {
        if (i % 2 == 0) {
            if (chunked && !stream->OpenChunk(nullptr))
                break;
            MATRIX3D m;
            FUZZ_CHECK(m.Load(stream->AsStream()) == 1);
            if (chunked)
                stream->CloseChunk();
            CheckMatrixRoundTrip(m);
        } else {
            POINT3D p(1.0f, 2.0f, 3.0f);
            const int read = p.Load(stream->AsStream());
            FUZZ_CHECK(read == 1 || read == -8);
            // The point read may be anything, NaN and infinities included.
            const unsigned steps = 1u + unsigned(data[0] >> 1) * 516u;
            p.EncodeNormal(steps);
            uint32_t code;
            std::memcpy(&code, &p, sizeof code);
            CheckNormal(code, steps);
        }
    }
    stream->Destroy();
    return 0;
}
