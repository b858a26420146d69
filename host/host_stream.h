// The reference host's streams (q5_STREAM). Backed by memory; a file stream
// reads its file on opening and, when opened for writing, writes it back on
// Flush or release.
//
// Framing (the host's own): words are 16-bit little-endian, floats 32-bit
// IEEE little-endian, array elements their raw bytes in native order. A chunk
// is a 16-bit id and a 32-bit data size, followed by the data; BeginChunk
// writes the header with a placeholder size that EndChunk patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/host_stream.h"

namespace host {

class HostStream {
public:
    // One call as the library made it, for tests that check the call order.
    struct Call {
        int slot;
        int64_t a;
        int64_t b;
        double value;
    };

    static HostStream* CreateMemory();
    static HostStream* CreateMemory(std::vector<uint8_t> bytes);
    // Reads the whole file; null when it cannot be read.
    static HostStream* OpenForReading(const std::string& path);
    // Starts empty; the bytes go to `path` on Flush or release.
    static HostStream* OpenForWriting(const std::string& path);

    q5_STREAM* AsStream() { return reinterpret_cast<q5_STREAM*>(&vtable_); }
    static HostStream* From(const void* stream);

    // The operations at their positions.
    int32_t Size() const { return int32_t(bytes_.size()); }
    void Read(void* buffer, int32_t count);
    void Write(const void* buffer, int32_t count);
    void WriteWord(int32_t word);
    int32_t ReadWord();
    void BeginChunk(int32_t id);
    void EndChunk();
    int32_t ChunkSize() const;
    bool ReadArray(void* elements, int32_t count, int32_t size);
    bool WriteArray(const void* elements, int32_t count, int32_t size);
    void WriteFloat(float value);
    float ReadFloat();
    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    // Position 0: destroys the stream whatever its count.
    void Destroy();

    // Host side.
    // Reads a chunk header at the current position and opens the chunk, so
    // that ChunkSize answers its data size. False when no header fits.
    bool OpenChunk(uint16_t* id);
    // Moves to the end of the innermost open chunk and closes it.
    void CloseChunk();
    void Seek(std::size_t position);
    std::size_t Position() const { return position_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // A read ran past the end of the data, or a write found no memory.
    bool Failed() const { return failed_; }
    void NoteFailure() { failed_ = true; }
    bool Flush();
    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    HostStream();
    ~HostStream();
    bool Take(void* out, std::size_t count);
    void Put(const void* in, std::size_t count);
    void Log(int slot, int64_t a = 0, int64_t b = 0, double value = 0.0);

    const void* const* vtable_; // must stay first: the library sees this
    int32_t refs_ = 1;
    std::vector<uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
    std::string writePath_;
    std::vector<std::size_t> writingChunks_; // offsets of the size fields
    struct OpenChunkFrame {
        std::size_t end;
        uint32_t size;
    };
    std::vector<OpenChunkFrame> readingChunks_;
    std::vector<Call> calls_;
};

} // namespace host
