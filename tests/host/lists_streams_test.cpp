// The reference host's lists and streams, driven through their positions as
// the library drives them.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/host_list.h"
#include "host/host_stream.h"
#include "host/slot_table.h"
#include "plugin/host_list.h"
#include "common/host_stream.h"

namespace {

// The tests make the host's lists and streams, then call them through the q5_LIST and q5_STREAM
// interfaces. Data is written to a stream, the position is set back to 0, and the same sequence is
// read again. Rewinding, opening chunks and the call log belong to the host's own class, so
// several tests keep both pointers to one object. Release through the interface ends its use, and
// neither pointer may be touched afterwards.
TEST(HostList, AppendItemRemoveAndCountAtItsOffset) {
    q5_LIST* list = host::HostList::Create()->AsList();
    int a = 1, b = 2, c = 3;
    list->Append(&a);
    list->Append(&b);
    list->Append(&c);
    EXPECT_EQ(list->Count(), 3u); // read from the interface offset
    EXPECT_EQ(list->Item(0), &a);
    EXPECT_EQ(list->Item(2), &c);
    // One past the last index gives null rather than a stray read.
    EXPECT_EQ(list->Item(3), nullptr);
    list->Remove(&b);
    EXPECT_EQ(list->Count(), 2u);
    // Removal closes the gap: the third item moves from index 2 to 1.
    EXPECT_EQ(list->Item(1), &c);
    list->Remove(&b); // not there: nothing happens
    EXPECT_EQ(list->Count(), 2u);
    // Sampled just before the release, so the check holds however many other lists are alive.
    const int live = host::HostList::LiveCount();
    list->Release();
    EXPECT_EQ(host::HostList::LiveCount(), live - 1);
}

TEST(HostList, CountIsReadWithoutAssumingAlignment) {
    // The count sits at a fixed byte offset of the object; read it there.
    host::HostList* list = host::HostList::Create();
    int x = 0;
    list->Append(&x);
    uint32_t count;
    // The offset counts from the interface pointer, not from the HostList. Copying the bytes
    // avoids a read through a misaligned uint32_t pointer, which is undefined behaviour.
    std::memcpy(&count, reinterpret_cast<unsigned char*>(list->AsList()) + q5_LIST::kCountOffset,
                sizeof count);
    EXPECT_EQ(count, 1u);
    list->Release();
}

TEST(HostStream, WordsFloatsArraysAndBytesRoundTrip) {
    host::HostStream* stream = host::HostStream::CreateMemory();
    q5_STREAM* s = stream->AsStream();
    const double d = 0.1;
    const char text[3] = {'a', 'b', 'c'};
    s->WriteWord(0xBEEF);
    s->WriteWord(-3);
    s->WriteFloat(1.5f);
    EXPECT_TRUE(s->WriteArray(&d, 1, 8));
    s->Write(text, 3);
    // Two words of 2 bytes, a float of 4, one array element of 8 and 3 raw bytes: 19, with no
    // padding between them.
    EXPECT_EQ(s->Size(), 2 + 2 + 4 + 8 + 3);

    stream->Seek(0);
    // Words come back unsigned; a sign-extended 0xBEEF would be negative and fail here.
    EXPECT_EQ(s->ReadWord(), 0xBEEF);
    EXPECT_EQ(s->ReadWord(), 0xFFFD); // the low 16 bits of -3
    EXPECT_EQ(s->ReadFloat(), 1.5f);
    double back = 0;
    EXPECT_TRUE(s->ReadArray(&back, 1, 8));
    EXPECT_EQ(back, d);
    char bytes[3];
    s->Read(bytes, 3);
    EXPECT_EQ(std::memcmp(bytes, text, 3), 0);
    EXPECT_FALSE(stream->Failed());
    // All 19 bytes are used up by now, so this read has nothing left to take and sets the failure
    // flag, which was still clear a line earlier.
    EXPECT_FALSE(s->ReadArray(&back, 1, 8)) << "read past the end reported success";
    EXPECT_TRUE(stream->Failed());
    s->Release();
}

TEST(HostStream, ChunksFrameTheirDataAndReportTheirSize) {
    host::HostStream* stream = host::HostStream::CreateMemory();
    q5_STREAM* s = stream->AsStream();
    s->BeginChunk(7);
    s->WriteWord(1);
    s->WriteFloat(2.0f);
    s->EndChunk();
    s->WriteWord(0x55);

    stream->Seek(0);
    EXPECT_EQ(s->ChunkSize(), 0) << "no chunk is open yet";
    uint16_t id = 0;
    ASSERT_TRUE(stream->OpenChunk(&id));
    EXPECT_EQ(id, 7);
    // A word and a float, 2 + 4 bytes; the chunk's own header is not counted.
    EXPECT_EQ(s->ChunkSize(), 6);
    EXPECT_EQ(s->ReadWord(), 1);
    // The float is still unread. Closing the chunk has to skip it, or the next word would come
    // from its bytes instead of being 0x55.
    stream->CloseChunk();
    EXPECT_EQ(s->ReadWord(), 0x55);
    s->Release();
}

TEST(HostStream, FileStreamWritesOnReleaseAndReadsBack) {
    // A writable array, because mkstemp replaces the X characters in place. It also creates the
    // file, and the descriptor is closed since the streams open it by path.
    char path[] = "/tmp/q5streamXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    q5_STREAM* out = host::HostStream::OpenForWriting(path)->AsStream();
    out->WriteWord(0x1234);
    out->Release();

    host::HostStream* in = host::HostStream::OpenForReading(path);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->AsStream()->Size(), 2);
    EXPECT_EQ(in->AsStream()->ReadWord(), 0x1234);
    in->AsStream()->Release();
    std::remove(path);
    EXPECT_EQ(host::HostStream::OpenForReading(path), nullptr);
}

TEST(HostStream, CallLogRecordsTheOrderOfOperations) {
    host::HostStream* stream = host::HostStream::CreateMemory();
    q5_STREAM* s = stream->AsStream();
    float xyz[3] = {1, 2, 3};
    s->BeginChunk(3);
    s->WriteArray(xyz, 3, 4);
    s->EndChunk();
    // One entry per interface call: the array of three floats is logged once, not per element.
    ASSERT_EQ(stream->Calls().size(), 3u);
    EXPECT_EQ(stream->Calls()[0].slot, q5_STREAM::kBeginChunk);
    EXPECT_EQ(stream->Calls()[1].slot, q5_STREAM::kWriteArray);
    EXPECT_EQ(stream->Calls()[1].a, 3);
    EXPECT_EQ(stream->Calls()[1].b, 4);
    EXPECT_EQ(stream->Calls()[2].slot, q5_STREAM::kEndChunk);
    s->Release();
}

TEST(HostStream, UnlistedPositionIsReportedNotJumpedInto) {
    // The record of unlisted calls is shared, so it is emptied first for the count of 1 to be
    // exact.
    host::ClearUnlistedCalls();
    q5_STREAM* s = host::HostStream::CreateMemory()->AsStream();
    q5::CallSlot<std::intptr_t>(s, 30); // as the reference host fills the slot
    ASSERT_EQ(host::UnlistedCalls().size(), 1u);
    EXPECT_EQ(host::UnlistedCalls()[0].record, "stream");
    EXPECT_EQ(host::UnlistedCalls()[0].position, 30u);
    s->Release();
}

} // namespace
