// The stream record of q5_STRING through the reference host's streams.
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "host/host_stream.h"
#include "common/host_stream.h"
#include "text/q5string.h"

namespace {

using Call = host::HostStream::Call;

// A memory stream released at the end of the test.
class Stream {
public:
    // A Stream holds one host object and its destructor releases it, so keep a Stream as a local
    // and do not copy it.
    Stream() : host_(host::HostStream::CreateMemory()) {}
    explicit Stream(std::vector<uint8_t> bytes)
        : host_(host::HostStream::CreateMemory(std::move(bytes))) {}
    ~Stream() { host_->Release(); }
    host::HostStream& host() { return *host_; }
    q5_STREAM* stream() { return host_->AsStream(); }

    // The calls as "slot:argument" words, e.g. "24:3" for WriteWord(3).
    std::vector<std::string> Calls() const {
        // Only the slot and the first argument go into a word. The value of a written byte is not
        // visible here, which is why some tests also compare the host's Bytes().
        std::vector<std::string> out;
        for (const Call& c : host_->Calls())
            out.push_back(std::to_string(c.slot) + ":" + std::to_string(c.a));
        return out;
    }

private:
    host::HostStream* host_;
};

// The mask turns a negative length into its unsigned 16-bit form: WriteWord(-3) gives "24:65533".
std::string WriteWord(int word) { return "24:" + std::to_string(word & 0xFFFF); }
// The 1 is the same for every narrow character, so a three-character text leaves three equal
// words.
std::string WriteByte() { return "16:1"; }
const std::string kBeginChunk9 = "39:9";
const std::string kEndChunk = "40:0";

// Set gets a pointer without a length, so the text must not contain a zero character.
q5_STRING Make(const std::wstring& text) {
    q5_STRING s;
    s.Set(text.c_str());
    return s;
}

class StringRecord : public ::testing::Test {
protected:
    // The empty name selects the locale of the environment, and setlocale returns null if that
    // locale is not installed. The fatal assertion then keeps the test body from running.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr); }
};

TEST_F(StringRecord, NarrowRecordHasOneBytePerCharacter) {
    Stream s;
    EXPECT_TRUE(Make(L"Ab\u00E9").Save(s.stream(), 0));
    EXPECT_EQ(s.Calls(),
              (std::vector<std::string>{WriteWord(3), WriteByte(), WriteByte(), WriteByte()}));
    // The host writes words little-endian.
    EXPECT_EQ(s.host().Bytes(), (std::vector<uint8_t>{0x03, 0x00, 0x41, 0x62, 0xE9}));
}

// One character above 255 makes the whole record wide, so even 'A' takes a word. The length is
// stored negated to mark this form. A character beyond 16 bits loses its high part: 0x1F600 is
// written as 0xF600.
TEST_F(StringRecord, WideRecordHasOneWordPerCharacter) {
    Stream s;
    EXPECT_TRUE(Make(L"A\u0416\U0001F600").Save(s.stream(), 0));
    EXPECT_EQ(s.Calls(), (std::vector<std::string>{WriteWord(-3), WriteWord(0x0041),
                                                   WriteWord(0x0416), WriteWord(0xF600)}));
}

TEST_F(StringRecord, ANonZeroIdWrapsTheRecordInAChunk) {
    Stream s;
    EXPECT_TRUE(Make(L"Ab\u00E9").Save(s.stream(), 9));
    EXPECT_EQ(s.Calls(), (std::vector<std::string>{kBeginChunk9, WriteWord(3), WriteByte(),
                                                   WriteByte(), WriteByte(), kEndChunk}));
    Stream w;
    EXPECT_TRUE(Make(L"\u0416").Save(w.stream(), 9));
    EXPECT_EQ(w.Calls(),
              (std::vector<std::string>{kBeginChunk9, WriteWord(-1), WriteWord(0x416), kEndChunk}));

    // The reader opens the chunk itself; Load reads only the record.
    w.host().Seek(0);
    // Starting from 0 shows that the 9 comes from the chunk and not from the variable.
    uint16_t id = 0;
    ASSERT_TRUE(w.host().OpenChunk(&id));
    EXPECT_EQ(id, 9);
    q5_STRING loaded;
    ASSERT_TRUE(loaded.Load(w.stream()));
    EXPECT_STREQ(loaded.GetCStr(), L"\u0416");
    EXPECT_EQ(w.host().Position(), w.host().Bytes().size());
}

// A false result does not mean that the stream is untouched. Without an id the length word 0 is
// still written, and Load accepts that word as an empty text. With an id the chunk is not even
// begun.
TEST_F(StringRecord, SavingTheEmptyStringReturnsFalse) {
    Stream s;
    EXPECT_FALSE(q5_STRING().Save(s.stream(), 0));
    EXPECT_EQ(s.Calls(), (std::vector<std::string>{WriteWord(0)}));
    Stream chunked;
    EXPECT_FALSE(q5_STRING().Save(chunked.stream(), 9));
    EXPECT_TRUE(chunked.Calls().empty()) << "nothing is written with an id";
}

// The sign of the length word selects the form. 0xFFFE is -2, so two words follow and the record
// takes 2 + 2 * 2 = 6 bytes; 0x0003 means three single bytes, 5 in all.
TEST_F(StringRecord, LoadReadsBothForms) {
    const struct {
        const char* description;
        std::vector<uint8_t> bytes;
        std::wstring expected;
    } rows[] = {
        {"word 0", {0x00, 0x00}, L""},
        {"narrow", {0x03, 0x00, 0x41, 0x62, 0xE9}, L"Ab\u00E9"},
        {"wide -2", {0xFE, 0xFF, 0x41, 0x00, 0x42, 0x00}, L"AB"},
        {"wide keeps 16 bits", {0xFF, 0xFF, 0x16, 0x04}, L"\u0416"},
    };
    for (const auto& r : rows) {
        Stream s(r.bytes);
        // The old text shows that Load replaces the content, also when the record is empty.
        q5_STRING loaded = Make(L"old");
        EXPECT_TRUE(loaded.Load(s.stream())) << r.description;
        EXPECT_EQ(std::wstring(loaded.GetCStr()), r.expected) << r.description;
        EXPECT_EQ(loaded.Length(), int(r.expected.size())) << r.description;
        EXPECT_EQ(s.host().Position(), r.bytes.size()) << r.description << ": all read";
    }
}

TEST_F(StringRecord, SaveAndLoadRoundTrip) {
    // The texts sit on the borders of the format: 0xFF is the last narrow character, 0x100 the
    // first wide one, and 32767 the largest length that a signed 16-bit word holds.
    for (const std::wstring& text :
         {std::wstring(L"x"), std::wstring(L"\u00FF\u00E9"), std::wstring(L"\u0100"),
          std::wstring(300, L'\u20AC'), std::wstring(32767, L'n')}) {
        Stream s;
        ASSERT_TRUE(Make(text).Save(s.stream(), 0));
        s.host().Seek(0);
        q5_STRING loaded;
        ASSERT_TRUE(loaded.Load(s.stream()));
        EXPECT_EQ(loaded.Length(), int(text.size()));
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of up to 32767
        // characters.
        EXPECT_TRUE(std::wstring(loaded.GetCStr()) == text) << "length " << text.size();
    }
}

TEST_F(StringRecord, LongerStringsKeepARecordTheLoaderCanRead) {
    // 40000 characters do not fit the 16-bit length: the record holds the
    // first 32767 and stays consistent with its length word.
    Stream s;
    // Save reports success although the text is cut, so a caller cannot learn of the loss from its
    // result.
    ASSERT_TRUE(Make(std::wstring(40000, L'k')).Save(s.stream(), 0));
    EXPECT_EQ(s.host().Bytes().size(), 2u + 32767u);
    Stream w;
    ASSERT_TRUE(Make(std::wstring(40000, L'\u0416')).Save(w.stream(), 0));
    EXPECT_EQ(w.host().Bytes().size(), 2u + 2u * 32767u);
    w.host().Seek(0);
    q5_STRING loaded;
    ASSERT_TRUE(loaded.Load(w.stream()));
    EXPECT_EQ(loaded.Length(), 32767);
    EXPECT_EQ(w.host().Position(), w.host().Bytes().size());
}

// The length word is only a claim about what follows. 0x8000 is -32768 and asks for 65536 bytes
// where two exist; its count, 32768, does not fit a signed 16-bit variable.
TEST_F(StringRecord, LoadRefusesARecordTheStreamEndsBefore) {
    const struct {
        const char* description;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"narrow 3 with one byte", {0x03, 0x00, 0x41}},
        {"narrow 32767 with 2 bytes", {0xFF, 0x7F, 0x41, 0x42}},
        {"wide -32768 with one word", {0x00, 0x80, 0x41, 0x00}},
        {"wide -2 with one word", {0xFE, 0xFF, 0x41, 0x00}},
        {"narrow 5 with nothing", {0x05, 0x00}},
    };
    for (const auto& r : rows) {
        Stream s(r.bytes);
        q5_STRING loaded = Make(L"kept");
        EXPECT_FALSE(loaded.Load(s.stream())) << r.description;
        // A refused record must leave both the old text and its length as they were.
        EXPECT_STREQ(loaded.GetCStr(), L"kept") << r.description;
        EXPECT_EQ(loaded.Length(), 4) << r.description;
    }
}

// A stream of the bytes given that cannot tell its size (it answers 0), as a
// pipe or a host's chunk reader may.
class SizelessStream {
public:
    explicit SizelessStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        // Only these three slots are filled. The others stay null, so Load must not call any other
        // stream method on this object.
        table_[q5_STREAM::kSize] = reinterpret_cast<void*>(&Size);
        table_[q5_STREAM::kRead] = reinterpret_cast<void*>(&Read);
        table_[q5_STREAM::kReadWord] = reinterpret_cast<void*>(&ReadWord);
    }
    // The cast works because vtable_ is the first member and the class has no virtual functions. A
    // virtual method or a member placed before vtable_ would move the table pointer.
    q5_STREAM* stream() { return reinterpret_cast<q5_STREAM*>(this); }
    std::size_t position() const { return position_; }

private:
    static SizelessStream* Self(const void* s) {
        return const_cast<SizelessStream*>(static_cast<const SizelessStream*>(s));
    }
    static int32_t Size(const void*) { return 0; }
    static void Read(const void* s, void* buffer, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            static_cast<uint8_t*>(buffer)[i] = Self(s)->Next();
    }
    static int32_t ReadWord(const void* s) {
        // The low byte is read in its own statement because the order of two Next calls within one
        // expression is not fixed. The result is unsigned, 0xFFFE for the bytes FE FF, so the
        // caller has to restore the sign.
        const uint8_t low = Self(s)->Next();
        return low | (Self(s)->Next() << 8);
    }
    // Past the end the stream yields zeros and reports nothing, so a short read looks like real
    // data.
    uint8_t Next() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }

    [[maybe_unused]] void* const* vtable_ = table_; // first: a host object's table pointer
    void* table_[64] = {};
    std::vector<uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Size answers 0 although the whole record is there, so Load must not take that answer as proof
// that the record is cut short.
TEST_F(StringRecord, LoadDoesNotDependOnTheStreamSize) {
    const struct {
        const char* description;
        std::vector<uint8_t> bytes;
        std::wstring expected;
    } rows[] = {
        {"narrow", {0x03, 0x00, 0x41, 0x62, 0xE9}, L"Ab\u00E9"},
        {"wide", {0xFE, 0xFF, 0x41, 0x00, 0x16, 0x04}, L"A\u0416"},
    };
    for (const auto& r : rows) {
        SizelessStream s(r.bytes);
        q5_STRING loaded = Make(L"old");
        EXPECT_TRUE(loaded.Load(s.stream())) << r.description;
        EXPECT_EQ(std::wstring(loaded.GetCStr()), r.expected) << r.description;
        EXPECT_EQ(s.position(), r.bytes.size()) << r.description;
    }
}

TEST_F(StringRecord, LoadWhenMemoryRunsOut) {
    Stream s({0x03, 0x00, 0x41, 0x62, 0x63});
    q5_STRING loaded = Make(L"kept");
    // The failure is armed after Make, so that the allocation for "kept" is not the one meant. The
    // size must equal the request for three characters, 20 bytes; if the string's allocation size
    // changes, the FailureHappened check fails.
    alloctest::FailNextAllocationOf(3 * 4 + 8);
    EXPECT_FALSE(loaded.Load(s.stream()));
    EXPECT_TRUE(alloctest::FailureHappened());
    EXPECT_STREQ(loaded.GetCStr(), L"kept");
    EXPECT_EQ(loaded.Length(), 4);
}

} // namespace
