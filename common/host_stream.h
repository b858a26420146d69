// The host's stream objects (q5_STREAM), as the library sees them: operations
// called by position. The stream's own framing belongs to the host.
#pragma once

#include <cstdint>

#include "common/host_call.h"

struct q5_STREAM {
    enum Slot {
        kRelease = 2,
        kSize = 12,
        kRead = 15,
        kWrite = 16,
        kWriteWord = 24,
        kReadWord = 25,
        kBeginChunk = 39,
        kEndChunk = 40,
        kChunkSize = 41,
        kReadArray = 45,
        kWriteArray = 46,
        kWriteFloat = 54,
        kReadFloat = 55,
    };

    int32_t Release() { return q5::CallSlot<int32_t>(this, kRelease); }
    int32_t Size() { return q5::CallSlot<int32_t>(this, kSize); }
    void Read(void* buffer, int32_t bytes) { q5::CallSlot<void>(this, kRead, buffer, bytes); }
    void Write(const void* buffer, int32_t bytes) {
        q5::CallSlot<void>(this, kWrite, buffer, bytes);
    }
    void WriteWord(int32_t word) { q5::CallSlot<void>(this, kWriteWord, word); }
    int32_t ReadWord() { return q5::CallSlot<int32_t>(this, kReadWord); }
    void BeginChunk(int32_t id) { q5::CallSlot<void>(this, kBeginChunk, id); }
    void EndChunk() { q5::CallSlot<void>(this, kEndChunk); }
    int32_t ChunkSize() { return q5::CallSlot<int32_t>(this, kChunkSize); }
    // Only the low byte of the answers is meaningful.
    bool ReadArray(void* elements, int32_t count, int32_t size) {
        return (q5::CallSlot<int32_t>(this, kReadArray, elements, count, size) & 0xFF) != 0;
    }
    bool WriteArray(const void* elements, int32_t count, int32_t size) {
        return (q5::CallSlot<int32_t>(this, kWriteArray, elements, count, size) & 0xFF) != 0;
    }
    void WriteFloat(float value) { q5::CallSlot<void>(this, kWriteFloat, value); }
    float ReadFloat() { return q5::CallSlot<float>(this, kReadFloat); }

    q5_STREAM() = delete; // only ever reached through host pointers
};
