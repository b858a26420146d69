// The stream records of POINT3D and MATRIX3D.
//
// The matrix record is a mask word of the elements that differ from the
// identity's (bit k for element k in memory order), then those elements in
// increasing k: floats when the record has a chunk of its own and every
// stored element is exactly a float, doubles otherwise. The reader tells the
// two apart by the chunk size 2 + 4 n of the float form.
#include <cstdint>

#include "geometry/matrix3d.h"
#include "common/host_stream.h"

namespace {
constexpr int kStreamFailed = -8;

double Element(const MATRIX3D& matrix, int k) { return matrix.m[k / 4][k % 4]; }

double IdentityElement(int k) { return k % 5 == 0 ? 1.0 : 0.0; }

// A double that survives the round trip through float unchanged. The range
// test comes first: narrowing a double beyond float range is undefined.
bool IsExactFloat(double v) {
    constexpr double kFloatMax = 3.4028234663852886e38;
    if (!(v >= -kFloatMax && v <= kFloatMax))
        return false;
    return double(float(v)) == v;
}

int SetBits(unsigned mask) {
    int n = 0;
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}
} // namespace

// The components go through a local array: the point is packed and may
// sit anywhere, the stream expects plain floats.
int POINT3D::Save(q5_STREAM* s, unsigned short id) const {
    const float values[3] = {x, y, z};
    if (id != 0)
        s->BeginChunk(id);
    const bool written = s->WriteArray(values, 3, 4);
    if (id != 0)
        s->EndChunk();
    return written ? 1 : kStreamFailed;
}

int POINT3D::Load(q5_STREAM* s) {
    float values[3] = {x, y, z};
    const bool read = s->ReadArray(values, 3, 4);
    *this = POINT3D(values[0], values[1], values[2]);
    return read ? 1 : kStreamFailed;
}

int MATRIX3D::Save(q5_STREAM* s, unsigned short id, bool always) const {
    unsigned mask = 0;
    bool allFloat = id != 0;
    for (int k = 0; k < 16; ++k) {
        const double v = Element(*this, k);
        if (v == IdentityElement(k))
            continue;
        mask |= 1u << k;
        if (!IsExactFloat(v))
            allFloat = false;
    }
    if (mask == 0 && !always)
        return 1;
    if (id != 0)
        s->BeginChunk(id);
    s->WriteWord(int32_t(mask));
    for (int k = 0; k < 16; ++k) {
        if ((mask & (1u << k)) == 0)
            continue;
        const double v = Element(*this, k);
        if (allFloat)
            s->WriteFloat(float(v));
        else
            s->WriteArray(&v, 1, 8);
    }
    if (id != 0)
        s->EndChunk();
    return 1;
}

int MATRIX3D::Load(q5_STREAM* s) {
    const unsigned mask = unsigned(s->ReadWord()) & 0xFFFFu;
    IdentityMatrix();
    const int n = SetBits(mask);
    const bool floats = s->ChunkSize() == n * 4 + 2;
    for (int k = 0; k < 16; ++k) {
        if ((mask & (1u << k)) == 0)
            continue;
        double v = Element(*this, k);
        if (floats)
            v = s->ReadFloat();
        else
            s->ReadArray(&v, 1, 8);
        m[k / 4][k % 4] = v;
    }
    return 1;
}
