// The POINT3D and MATRIX3D stream records, through the reference host's
// memory stream: the order and arguments of the stream calls, and the
// values read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/matrix3d.h"
#include "host/host_stream.h"
#include "host/slot_table.h"
#include "tests/geometry/geometry_testing.h"

namespace {
using geomtest::BitEqual;
using geomtest::Identity;

// One recorded stream call: the slot, two integer arguments and a floating value. Fields a call
// doesn't use are 0, since all four are compared. For example {kArray, 3, 4, 0} is an array of
// three 4-byte elements, and {kBegin, 7, 0, 0} opens chunk 7.
struct Expected {
    int slot;
    int64_t a;
    int64_t b;
    double value;
};

::testing::AssertionResult CallsAre(const host::HostStream& stream,
                                    const std::vector<Expected>& expected) {
    const auto& calls = stream.Calls();
    // The counts must match before the loop, which indexes both lists with the same i.
    if (calls.size() != expected.size())
        return ::testing::AssertionFailure()
               << calls.size() << " stream calls, expected " << expected.size();
    // The values are compared exactly, so a double narrowed to float on its way to the stream
    // would show up here.
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].slot != expected[i].slot || calls[i].a != expected[i].a ||
            calls[i].b != expected[i].b || calls[i].value != expected[i].value)
            return ::testing::AssertionFailure()
                   << "call " << i << " is slot " << calls[i].slot << " (" << calls[i].a << ", "
                   << calls[i].b << ", " << calls[i].value << "), expected slot "
                   << expected[i].slot << " (" << expected[i].a << ", " << expected[i].b << ", "
                   << expected[i].value << ")";
    return ::testing::AssertionSuccess();
}

// Streams are released through their own operation.
class StreamRecord : public ::testing::Test {
protected:
    // Releases the last stream a test made; the earlier ones were released by Fresh.
    void TearDown() override {
        if (stream_ != nullptr)
            stream_->AsStream()->Release();
    }
    // Replaces the fixture's stream. The pointer returned earlier is dead after this call, so a
    // test must take what it needs from the old stream first. Bytes passed as an argument are
    // copied out before the old stream is released, so they may come from it.
    host::HostStream* Fresh(std::vector<uint8_t> bytes = {}) {
        if (stream_ != nullptr)
            stream_->AsStream()->Release();
        stream_ = host::HostStream::CreateMemory(std::move(bytes));
        return stream_;
    }
    host::HostStream* stream_ = nullptr;
};

// The translation sits in the fourth row, so x, y and z are elements 12, 13 and 14 when counted
// row by row.
MATRIX3D Translated(double x, double y, double z) {
    MATRIX3D m = Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

const int kWord = q5_STREAM::kWriteWord, kBegin = q5_STREAM::kBeginChunk,
          kEnd = q5_STREAM::kEndChunk, kArray = q5_STREAM::kWriteArray,
          kFloat = q5_STREAM::kWriteFloat;

TEST_F(StreamRecord, IdentityMatrixWritesNothingOrAnEmptyMask) {
    host::HostStream* s = Fresh();
    EXPECT_EQ(Identity().Save(s->AsStream(), 0, false), 1);
    EXPECT_TRUE(CallsAre(*s, {}));
    EXPECT_TRUE(s->Bytes().empty());

    // With the last argument true, the zero mask is written even though no element differs from
    // the identity: two bytes and nothing else.
    s = Fresh();
    EXPECT_EQ(Identity().Save(s->AsStream(), 0, true), 1);
    EXPECT_TRUE(CallsAre(*s, {{kWord, 0, 0, 0}}));
    EXPECT_EQ(s->Bytes(), (std::vector<uint8_t>{0, 0}));

    // A non-zero id frames the mask in a chunk, so the order is begin, mask, end.
    s = Fresh();
    EXPECT_EQ(Identity().Save(s->AsStream(), 7, true), 1);
    EXPECT_TRUE(CallsAre(*s, {{kBegin, 7, 0, 0}, {kWord, 0, 0, 0}, {kEnd, 0, 0, 0}}));
}

// Floats need both conditions: a chunk, whose size lets Load recognise the layout, and values that
// survive the trip through float. One inexact element is enough to switch the whole record to
// doubles: with y = 0.1 even the 5 takes eight bytes.
TEST_F(StreamRecord, TranslationIsWrittenAsFloatsOnlyWhenExactInItsOwnChunk) {
    struct Row {
        const char* what;
        double y;
        unsigned short id;
        bool floats;
    };
    const Row rows[] = {
        {"exact, own chunk", 0.5, 7, true},
        {"not exact in float", 0.1, 7, false},
        {"no chunk", 0.5, 0, false},
    };
    for (const Row& row : rows) {
        host::HostStream* s = Fresh();
        EXPECT_EQ(Translated(5, row.y, 0).Save(s->AsStream(), row.id, false), 1);
        std::vector<Expected> calls;
        if (row.id != 0)
            calls.push_back({kBegin, row.id, 0, 0});
        // Bit 4 * row + column marks an element that differs from the identity. Here 5 and y set
        // bits 12 and 13, giving 0x3000; z is 0 as in the identity, so bit 14 stays clear.
        calls.push_back({kWord, 0x3000, 0, 0}); // elements 12 and 13
        if (row.floats) {
            calls.push_back({kFloat, 0, 0, 5.0});
            calls.push_back({kFloat, 0, 0, row.y});
        } else {
            // Each double is its own array call of one 8-byte element. The call record holds no
            // value for arrays, so the stored bytes are checked further down.
            calls.push_back({kArray, 1, 8, 0});
            calls.push_back({kArray, 1, 8, 0});
        }
        if (row.id != 0)
            calls.push_back({kEnd, 0, 0, 0});
        EXPECT_TRUE(CallsAre(*s, calls)) << row.what;
        // The data bytes: the mask, then 4 or 8 bytes per element.
        const std::size_t header = row.id != 0 ? 6 : 0;
        // The chunk header is a 2-byte id and a 4-byte size. The first row therefore takes 6 + 2 +
        // 8 = 16 bytes, the second 6 + 2 + 16 = 24 and the third 2 + 16 = 18.
        EXPECT_EQ(s->Bytes().size(), header + 2 + (row.floats ? 8 : 16)) << row.what;
        if (!row.floats) {
            double stored;
            // Skips the header, the mask and the first double to reach y.
            std::memcpy(&stored, s->Bytes().data() + header + 2 + 8, 8);
            EXPECT_EQ(stored, row.y) << row.what;
        }
    }
}

TEST_F(StreamRecord, SavedMatricesLoadBack) {
    MATRIX3D general;
    general.SetRotate(POINT3D(0.1f, 0.2f, 0.3f));
    general.m[3][0] = 1.0 / 3;
    MATRIX3D lastElement = Identity();
    lastElement.m[3][3] = 2; // bit 15
    MATRIX3D all;
    for (int k = 0; k < 16; ++k)
        all.m[k / 4][k % 4] = 100 + k * 0.25; // all sixteen differ, all floats
    // The last matrix has mask 0xFFFF and values exact in float, so it is stored as sixteen floats
    // under id 9 but as sixteen doubles under id 0.
    for (const MATRIX3D* m : {&general, &lastElement, &all}) {
        for (unsigned short id : {0, 9}) {
            host::HostStream* s = Fresh();
            m->Save(s->AsStream(), id, false);
            // A second stream starts reading at the first byte. The fixture doesn't own it, so the
            // loop releases it itself.
            host::HostStream* in = host::HostStream::CreateMemory(s->Bytes());
            if (id != 0) {
                // Load doesn't open the chunk; the caller has to do it first.
                uint16_t readId = 0;
                ASSERT_TRUE(in->OpenChunk(&readId));
                EXPECT_EQ(readId, id);
            }
            MATRIX3D loaded;
            loaded.m[0][0] = 42; // overwritten by the identity
            EXPECT_EQ(loaded.Load(in->AsStream()), 1);
            EXPECT_TRUE(BitEqual(loaded, *m)) << "id " << id;
            EXPECT_FALSE(in->Failed());
            // Load must consume exactly the mask and the marked elements, leaving nothing behind.
            EXPECT_EQ(in->Position(), in->Bytes().size());
            in->AsStream()->Release();
        }
    }
    host::HostStream* s = Fresh();
    lastElement.Save(s->AsStream(), 0, false);
    // Only bit 15 is set, so the mask is 0x8000, stored low byte first.
    EXPECT_EQ(s->Bytes()[0], 0x00);
    EXPECT_EQ(s->Bytes()[1], 0x80);
}

TEST_F(StreamRecord, LoadTellsFloatsFromDoublesByTheChunkSize) {
    // Mask 0x3000 and two values, framed in a chunk of the given data size.
    auto chunk = [](const std::vector<uint8_t>& data) {
        // The size field counts the data only, without the six header bytes: 2 + 2 * 4 = 10 for
        // the floats and 2 + 2 * 8 = 18 for the doubles.
        std::vector<uint8_t> bytes = {7, 0, uint8_t(data.size()), 0, 0, 0};
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    };
    auto append = [](std::vector<uint8_t>& to, const void* value, std::size_t size) {
        const auto* p = static_cast<const uint8_t*>(value);
        to.insert(to.end(), p, p + size);
    };
    std::vector<uint8_t> floats = {0x00, 0x30};
    const float f5 = 5, fHalf = 0.5f;
    append(floats, &f5, 4);
    append(floats, &fHalf, 4);
    ASSERT_EQ(floats.size(), 10u);
    std::vector<uint8_t> doubles = {0x00, 0x30};
    const double d5 = 5, dTenth = 0.1;
    append(doubles, &d5, 8);
    append(doubles, &dTenth, 8);

    host::HostStream* s = Fresh(chunk(floats));
    ASSERT_TRUE(s->OpenChunk(nullptr));
    MATRIX3D m;
    m.Load(s->AsStream());
    EXPECT_TRUE(BitEqual(m, Translated(5, 0.5, 0)));
    EXPECT_TRUE(CallsAre(*s, {{q5_STREAM::kReadWord, 0, 0, 0},
                              {q5_STREAM::kReadFloat, 0, 0, 0},
                              {q5_STREAM::kReadFloat, 0, 0, 0}}));

    s = Fresh(chunk(doubles));
    ASSERT_TRUE(s->OpenChunk(nullptr));
    m.Load(s->AsStream());
    EXPECT_TRUE(BitEqual(m, Translated(5, 0.1, 0)));
    EXPECT_TRUE(CallsAre(*s, {{q5_STREAM::kReadWord, 0, 0, 0},
                              {q5_STREAM::kReadArray, 1, 8, 0},
                              {q5_STREAM::kReadArray, 1, 8, 0}}));

    // Outside any chunk the size is not the float layout's: doubles.
    s = Fresh(doubles);
    m.Load(s->AsStream());
    EXPECT_TRUE(BitEqual(m, Translated(5, 0.1, 0)));
}

TEST_F(StreamRecord, ShortMatrixDataStillLoadsAndReturnsOne) {
    // The mask promises two doubles; only three bytes follow. The stream
    // reads the missing bytes as zero; the record does not report it.
    host::HostStream* s = Fresh({0x00, 0x30, 1, 2, 3});
    MATRIX3D m;
    EXPECT_EQ(m.Load(s->AsStream()), 1);
    EXPECT_TRUE(s->Failed());
    // The three bytes go to element 12; element 13 gets none of them, so it is exactly zero.
    // Element 0 isn't in the mask and keeps its identity value.
    EXPECT_EQ(m.m[3][1], 0.0);
    EXPECT_EQ(m.m[0][0], 1.0);
}

TEST_F(StreamRecord, PointIsOneArrayOfThreeFloats) {
    const POINT3D p(1.5f, -2, 1e-3f);
    host::HostStream* s = Fresh();
    EXPECT_EQ(p.Save(s->AsStream(), 0), 1);
    EXPECT_TRUE(CallsAre(*s, {{kArray, 3, 4, 0}}));
    ASSERT_EQ(s->Bytes().size(), 12u);
    float raw[3];
    std::memcpy(raw, s->Bytes().data(), 12);
    EXPECT_EQ(raw[0], 1.5f);
    EXPECT_EQ(raw[2], 1e-3f);

    s = Fresh();
    EXPECT_EQ(p.Save(s->AsStream(), 3), 1);
    // The chunk only wraps the same array call; the id doesn't change how the point is written.
    EXPECT_TRUE(CallsAre(*s, {{kBegin, 3, 0, 0}, {kArray, 3, 4, 0}, {kEnd, 0, 0, 0}}));

    // Loading reads the array without chunk handling, into an unaligned
    // point as well.
    host::HostStream* in = Fresh(std::vector<uint8_t>(s->Bytes().begin() + 6, s->Bytes().end()));
    unsigned char buffer[1 + sizeof(POINT3D)];
    auto* loaded = reinterpret_cast<POINT3D*>(buffer + 1);
    EXPECT_EQ(loaded->Load(in->AsStream()), 1);
    EXPECT_TRUE(geomtest::PointNear(*loaded, 1.5, -2, 1e-3f, 0));
}

// A stream whose array operations answer 0x100: only the low byte counts,
// so that is a failure.
struct RefusingStream {
    struct Tag {
        static constexpr const char kName[] = "refusing stream";
    };
    // 0x100 is non-zero as a whole but has a zero low byte, so a caller testing the full int would
    // take it for success.
    static int32_t RefuseRead(const void*, void*, int32_t, int32_t) { return 0x100; }
    static int32_t RefuseWrite(const void*, const void*, int32_t, int32_t) { return 0x100; }
    // The chunk calls do nothing, so a Save with an id can get as far as the array write that
    // fails.
    static void Ignore(const void*, int32_t) {}
    static void IgnoreEnd(const void*) {}

    RefusingStream() {
        table.Set(q5_STREAM::kWriteArray, &RefuseWrite)
            .Set(q5_STREAM::kReadArray, &RefuseRead)
            .Set(q5_STREAM::kBeginChunk, &Ignore)
            .Set(q5_STREAM::kEndChunk, &IgnoreEnd);
        vtable = table.Table();
    }
    // A stream pointer is the address of a word that points to the function table, so the struct
    // must outlive every use of the result.
    q5_STREAM* AsStream() { return reinterpret_cast<q5_STREAM*>(&vtable); }

    host::SlotTable<Tag, 64> table;
    const void* const* vtable;
};

TEST_F(StreamRecord, PointReportsAFailedArrayWrite) {
    host::ClearUnlistedCalls();
    RefusingStream refusing;
    const POINT3D p(1, 2, 3);
    EXPECT_EQ(p.Save(refusing.AsStream(), 0), -8);
    // A failure inside a chunk gives the same -8 as one without.
    EXPECT_EQ(p.Save(refusing.AsStream(), 5), -8);
    POINT3D q(1, 2, 3);
    EXPECT_EQ(q.Load(refusing.AsStream()), -8);
    EXPECT_TRUE(host::UnlistedCalls().empty());
}

TEST_F(StreamRecord, PointReportsAFailedArrayRead) {
    // The bytes 00 00 80 3F are 1.0f, low byte first.
    host::HostStream* s = Fresh({0, 0, 0x80, 0x3F}); // one float of three
    POINT3D p(9, 9, 9);
    // A failed read still overwrites the point: x gets the one float present, and y loses its 9.
    EXPECT_EQ(p.Load(s->AsStream()), -8);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.0f); // the stream's zeros for the missing bytes
}
} // namespace
