/*
 * Backs the q5_STREAM interface with a byte vector that has one position shared by reads and
 * writes. The library calls through a table of thunks, which turn the stream pointer back into a
 * HostStream and run the growing operations under a guard. Reads end in Take and writes in Put,
 * and both keep the position within the data. BeginChunk and EndChunk nest on one stack for
 * writing, OpenChunk and CloseChunk on another for reading. A stream opened for writing reaches
 * its file only through Flush, which Release runs on the last reference and Destroy runs in any
 * case.
 */
#include "host/host_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/guarded.h"
#include "host/slot_table.h"

namespace host {
namespace {
struct StreamTag {
    static constexpr const char kName[] = "stream";
};

HostStream* S(const void* self) { return HostStream::From(self); }

// Writes grow the stream's bytes: one that finds no memory fails the
// stream (the library's calls answer nothing) instead of unwinding into it.
template <typename Work> void Writing(const void* self, Work work) {
    // The work may stop halfway, so the failure is kept in the stream, where the host finds it
    // later through Failed().
    if (!GuardedVoid(work))
        S(self)->NoteFailure();
}

void DestroyThunk(const void* self) { S(self)->Destroy(); }
int32_t AddRefThunk(const void* self) { return S(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return S(self)->Release(); }
int32_t SizeThunk(const void* self) { return S(self)->Size(); }
void ReadThunk(const void* self, void* buffer, int32_t count) {
    Writing(self, [&] { S(self)->Read(buffer, count); }); // the call log grows too
}
void WriteThunk(const void* self, const void* buffer, int32_t count) {
    Writing(self, [&] { S(self)->Write(buffer, count); });
}
void WriteWordThunk(const void* self, int32_t word) {
    Writing(self, [&] { S(self)->WriteWord(word); });
}
int32_t ReadWordThunk(const void* self) {
    return Guarded(0, [&] { return S(self)->ReadWord(); });
}
void BeginChunkThunk(const void* self, int32_t id) {
    Writing(self, [&] { S(self)->BeginChunk(id); });
}
void EndChunkThunk(const void* self) {
    Writing(self, [&] { S(self)->EndChunk(); });
}
int32_t ChunkSizeThunk(const void* self) { return S(self)->ChunkSize(); }
int32_t ReadArrayThunk(const void* self, void* elements, int32_t count, int32_t size) {
    // The bool becomes the 1 or 0 of an int32_t result, so unlike the void calls this one can tell
    // the library directly that it failed.
    return Guarded(0, [&] { return S(self)->ReadArray(elements, count, size) ? 1 : 0; });
}
int32_t WriteArrayThunk(const void* self, const void* elements, int32_t count, int32_t size) {
    return Guarded(0, [&] { return S(self)->WriteArray(elements, count, size) ? 1 : 0; });
}
void WriteFloatThunk(const void* self, float value) {
    Writing(self, [&] { S(self)->WriteFloat(value); });
}
float ReadFloatThunk(const void* self) {
    return Guarded(0.0f, [&] { return S(self)->ReadFloat(); });
}

constexpr std::size_t kStreamSlots = 64;

// Built once, on the first stream's construction, and shared by all of them. It is static because
// each stream keeps a bare pointer into it.
const SlotTable<StreamTag, kStreamSlots>& Table() {
    static const SlotTable<StreamTag, kStreamSlots> table = [] {
        SlotTable<StreamTag, kStreamSlots> t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(q5_STREAM::kRelease, &ReleaseThunk)
            .Set(q5_STREAM::kSize, &SizeThunk)
            .Set(q5_STREAM::kRead, &ReadThunk)
            .Set(q5_STREAM::kWrite, &WriteThunk)
            .Set(q5_STREAM::kWriteWord, &WriteWordThunk)
            .Set(q5_STREAM::kReadWord, &ReadWordThunk)
            .Set(q5_STREAM::kBeginChunk, &BeginChunkThunk)
            .Set(q5_STREAM::kEndChunk, &EndChunkThunk)
            .Set(q5_STREAM::kChunkSize, &ChunkSizeThunk)
            .Set(q5_STREAM::kReadArray, &ReadArrayThunk)
            .Set(q5_STREAM::kWriteArray, &WriteArrayThunk)
            .Set(q5_STREAM::kWriteFloat, &WriteFloatThunk)
            .Set(q5_STREAM::kReadFloat, &ReadFloatThunk);
        return t;
    }();
    return table;
}

// Appends the low `bytes` bytes of `value`, lowest first: 0x0102 with 2 bytes gives 02 01.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

HostStream::HostStream() : vtable_(Table().Table()) {}

HostStream::~HostStream() = default;

// Only valid for a pointer that came from AsStream(), since the cast checks nothing.
HostStream* HostStream::From(const void* stream) {
    // vtable_ is the first member, so the stream pointer is the object's.
    return reinterpret_cast<HostStream*>(const_cast<void*>(stream));
}

HostStream* HostStream::CreateMemory() { return new HostStream(); }

// The position stays 0, so reads start at the first byte and writes overwrite the given bytes
// before they extend them.
HostStream* HostStream::CreateMemory(std::vector<uint8_t> bytes) {
    HostStream* stream = new HostStream();
    stream->bytes_ = std::move(bytes);
    return stream;
}

HostStream* HostStream::OpenForReading(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    return CreateMemory(std::move(bytes));
}

// Touches no file yet: a path that cannot be written shows only in the result of Flush.
HostStream* HostStream::OpenForWriting(const std::string& path) {
    HostStream* stream = new HostStream();
    stream->writePath_ = path;
    return stream;
}

// The count starts at 1 for the creator, so a stream nobody else holds goes with its first
// Release. Flush has to come before the delete because the destructor writes nothing.
int32_t HostStream::Release() {
    if (--refs_ > 0)
        return refs_;
    Flush();
    delete this;
    return 0;
}

void HostStream::Destroy() {
    Flush();
    delete this;
}

// Rewrites the whole file each time, so it can be called repeatedly and the last call wins. A
// stream without a path has nothing to write and answers true.
bool HostStream::Flush() {
    if (writePath_.empty())
        return true;
    std::ofstream file(writePath_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    return bool(file);
}

// The operations log before they act, so a call that fails afterwards still appears in the order
// the tests check.
void HostStream::Log(int slot, int64_t a, int64_t b, double value) {
    calls_.push_back({slot, a, b, value});
}

// Relies on position_ never passing the end, or the subtraction would wrap. With 10 bytes,
// position 8 and a count of 4, it copies 2 bytes, zeroes 2, leaves the position at 10 and marks
// the stream failed.
bool HostStream::Take(void* out, std::size_t count) {
    if (count > bytes_.size() - position_) {
        // Short data: what is missing reads as zero.
        const std::size_t available = bytes_.size() - position_;
        std::memcpy(out, bytes_.data() + position_, available);
        std::memset(static_cast<uint8_t*>(out) + available, 0, count - available);
        position_ = bytes_.size();
        failed_ = true;
        return false;
    }
    std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
    return true;
}

// Overwrites from the position and grows only by what passes the end: 4 bytes at position 8 of 10
// make the size 12. The resize comes first, so if it throws, the data and the position are as they
// were.
void HostStream::Put(const void* in, std::size_t count) {
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, in, count);
    position_ += count;
}

void HostStream::Read(void* buffer, int32_t count) {
    Log(q5_STREAM::kRead, count);
    if (count > 0)
        Take(buffer, std::size_t(count));
}

void HostStream::Write(const void* buffer, int32_t count) {
    Log(q5_STREAM::kWrite, count);
    if (count > 0)
        Put(buffer, std::size_t(count));
}

void HostStream::WriteWord(int32_t word) {
    // Logs the 16 bits that are stored, not the argument: -1 is logged as 65535.
    Log(q5_STREAM::kWriteWord, word & 0xFFFF);
    const uint8_t bytes[2] = {uint8_t(word), uint8_t(word >> 8)};
    Put(bytes, 2);
}

int32_t HostStream::ReadWord() {
    Log(q5_STREAM::kReadWord);
    uint8_t bytes[2];
    Take(bytes, 2);
    // The word comes back without sign extension, so a written -1 reads as 65535.
    return int32_t(bytes[0] | (bytes[1] << 8));
}

void HostStream::BeginChunk(int32_t id) {
    Log(q5_STREAM::kBeginChunk, id & 0xFFFF);
    std::vector<uint8_t> header;
    PutLE(header, uint32_t(id) & 0xFFFF, 2);
    PutLE(header, 0, 4);
    Put(header.data(), header.size());
    // Keeps an offset, not a pointer, because later writes may move the vector's storage. A chunk
    // begun at position 0 leaves the position at 6 and its size field at 2.
    writingChunks_.push_back(position_ - 4);
}

void HostStream::EndChunk() {
    Log(q5_STREAM::kEndChunk);
    if (writingChunks_.empty())
        return;
    const std::size_t sizeField = writingChunks_.back();
    writingChunks_.pop_back();
    // The size leaves out the chunk's own header: with the field at 2 and the position at 11, it
    // is 11 - 6 = 5. Headers and data of chunks nested inside do count.
    const uint32_t size = uint32_t(position_ - (sizeField + 4));
    // Patches the bytes directly, since Put would move the position away from the end of the
    // chunk.
    for (int i = 0; i < 4; ++i)
        bytes_[sizeField + std::size_t(i)] = uint8_t(size >> (8 * i));
}

int32_t HostStream::ChunkSize() const {
    return readingChunks_.empty() ? 0 : int32_t(readingChunks_.back().size);
}

bool HostStream::ReadArray(void* elements, int32_t count, int32_t size) {
    Log(q5_STREAM::kReadArray, count, size);
    // Checked before the casts, which would turn a negative number into a huge size. A count of
    // zero passes and moves nothing.
    if (count < 0 || size < 0)
        return false;
    return Take(elements, std::size_t(count) * std::size_t(size));
}

bool HostStream::WriteArray(const void* elements, int32_t count, int32_t size) {
    Log(q5_STREAM::kWriteArray, count, size);
    if (count < 0 || size < 0)
        return false;
    Put(elements, std::size_t(count) * std::size_t(size));
    return true;
}

void HostStream::WriteFloat(float value) {
    Log(q5_STREAM::kWriteFloat, 0, 0, value);
    uint32_t bits;
    // Copies the bit pattern, so PutLE fixes the byte order whatever the machine's own is.
    std::memcpy(&bits, &value, 4);
    std::vector<uint8_t> bytes;
    PutLE(bytes, bits, 4);
    Put(bytes.data(), 4);
}

float HostStream::ReadFloat() {
    Log(q5_STREAM::kReadFloat);
    uint8_t bytes[4];
    // Needs no check of the result: Take zeroes what is missing, so the bytes are always set, and
    // at the end of the data the value is 0.0.
    Take(bytes, 4);
    const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool HostStream::OpenChunk(uint16_t* id) {
    uint8_t header[6];
    // Tested ahead of Take so that running out of chunks is a plain false and does not mark the
    // stream failed. A caller can loop on it.
    if (bytes_.size() - position_ < sizeof header)
        return false;
    Take(header, sizeof header);
    if (id != nullptr)
        *id = uint16_t(header[0] | header[1] << 8);
    const uint32_t size = uint32_t(header[2]) | uint32_t(header[3]) << 8 |
                          uint32_t(header[4]) << 16 | uint32_t(header[5]) << 24;
    // The end is taken from the file's size field and may lie beyond the data; CloseChunk limits
    // it.
    readingChunks_.push_back({position_ + size, size});
    return true;
}

void HostStream::CloseChunk() {
    if (readingChunks_.empty())
        return;
    // Goes to the chunk's end however much was read, so a reader can skip data it does not want.
    position_ = std::min(readingChunks_.back().end, bytes_.size());
    readingChunks_.pop_back();
}

// The limit keeps the position within the data, which Take's subtraction depends on.
void HostStream::Seek(std::size_t position) { position_ = std::min(position, bytes_.size()); }

} // namespace host
