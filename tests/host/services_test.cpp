// The reference host's services object, called through its positions.
#include <cstdio>
#include <cstring>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "geometry/point3d.h"
#include "host/host_list.h"
#include "host/platform/config_store.h"
#include "host/services.h"
#include "host/slot_table.h"
#include "plugin/host_list.h"
#include "plugin/host_services.h"
#include "common/host_stream.h"

namespace {

// Runs one host::Services per test and drives it mostly through the q5_API pointer that a driver
// would hold, then checks what came back or what the object recorded in Assertions(),
// GetMessages() and Config(). The member order matters: api is initialised from services, so
// services has to be declared first. A call made through api therefore shows up in the accessors
// of the same object. The configuration round trip and the UTF-8 test at the end go round api and
// use host code directly.
class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() { services.GetMessages().SetEcho(false); }
    host::Services services;
    q5_API* api = services.Api();
};

TEST_F(ServicesTest, LanguageAndTheDriversStringTable) {
    const uint32_t language = api->LanguageOf(nullptr);
    EXPECT_EQ(language, host::Services::kEnglish);
    // The texts need only be present, so their wording can change without touching this test.
    for (int number : {1, 10, 11, 13, 14})
        EXPECT_GT(std::wcslen(api->String(language, number)), 0u) << "text " << number;
    // An unknown number gives an empty string and not null: this comparison would fail for a null
    // pointer.
    EXPECT_STREQ(api->String(language, 999), L"");
}

TEST_F(ServicesTest, AssertionReportKeepsFileLineAndComment) {
    // A null comment has to stay distinguishable from an empty one, which is what hasComment
    // records.
    api->ReportAssertion("drvOpenGL/gl", 1417, nullptr);
    api->ReportAssertion("a.cpp", 3, "why");
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(services.Assertions().size(), 2u);
    EXPECT_EQ(services.Assertions()[0].file, "drvOpenGL/gl");
    EXPECT_EQ(services.Assertions()[0].line, 1417);
    EXPECT_FALSE(services.Assertions()[0].hasComment);
    EXPECT_EQ(services.Assertions()[1].comment, "why");
}

TEST_F(ServicesTest, PlaneThroughThreePoints) {
    // The edges from p0 are (1,0,0) and (0,1,0); their cross product is (0,0,1), and d is minus
    // its dot product with p0, so -2. The order of the points decides the sign: swapping p1 and p2
    // would turn the normal to -z.
    const POINT3D p0{0, 0, 2}, p1{1, 0, 2}, p2{0, 1, 2};
    float a, b, c, d;
    api->PlaneThroughPoints(&p0, &p1, &p2, &a, &b, &c, &d);
    EXPECT_FLOAT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 0);
    EXPECT_FLOAT_EQ(c, 1);
    EXPECT_FLOAT_EQ(d, -2); // z - 2 = 0
}

TEST_F(ServicesTest, ListCreationGivesANewEmptyList) {
    q5_LIST* list = api->CreateList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0u);
    // Made while the first list is still held, so that different addresses prove different lists;
    // after a release the same address could come back.
    q5_LIST* second = api->CreateList();
    EXPECT_NE(second, list);
    second->Release();
    list->Release();
}

TEST_F(ServicesTest, FolderPathAndFileServicesOpenAProgramFile) {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder[] = "/tmp/q5progXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    services.SetProgramFolder(host::FromUtf8(folder)); // no trailing '/'
    const std::string file = std::string(folder) + "/p.txt";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Ten characters without a newline, which is the size expected of the stream below.
    std::fputs("!!ARBfp1.0", f);
    std::fclose(f);

    wchar_t path[260];
    api->QueryFolder(1, path, 260);
    // Has to leave a separator at the end: the file name is appended as it stands, and without one
    // the path would name a sibling of the folder.
    api->CompletePath(path);
    std::wcscat(path, L"p.txt");
    q5_STREAM* stream = api->OpenFile(0, path, 0x101);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), 10);
    stream->Release();
    EXPECT_EQ(api->OpenFile(0, L"/no/such/file", 0x101), nullptr);
    // The file goes first because rmdir removes only an empty folder.
    std::remove(file.c_str());
    rmdir(folder);
}

TEST_F(ServicesTest, MessagesKeepTheirLevel) {
    api->Message(0, "a driver error");
    api->Message(1, "a selection problem");
    // Comparing the whole list also shows that the other level's text did not land here.
    EXPECT_EQ(services.GetMessages().Texts(0), std::vector<std::string>{"a driver error"});
    EXPECT_EQ(services.GetMessages().Texts(1), std::vector<std::string>{"a selection problem"});
}

TEST_F(ServicesTest, FormattedMessageTakesWideAndNarrowText) {
    // In these formats %s takes wide text and %S narrow text, as in Microsoft's wide printf
    // family. The standard wide functions read a plain %s as narrow, so the format cannot simply
    // be handed on to them.
    api->FormattedMessage(L"%s: >%S [%d]", L"wide", "narrow", 42);
    api->FormattedMessage(L"MAP[%d] %s 01", 5, L"x\u00e9");
    const auto texts = services.GetMessages().Texts(host::Message::kFormatted);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "wide: >narrow [42]");
    // The message is kept as UTF-8: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(texts[1], "MAP[5] x\xc3\xa9 01");
}

TEST_F(ServicesTest, ConfigurationReadLeavesTheBufferWhenTheKeyHasNoValue) {
    // Filled beforehand so that a buffer left alone can be told from one that was emptied.
    char buffer[256] = "untouched";
    api->ReadConfig(0, "Render\\OpenGLVendor", buffer, 256);
    EXPECT_STREQ(buffer, "untouched");
    api->WriteConfig(0, "Render\\OpenGLVendor", "Mesa");
    api->ReadConfig(0, "Render\\OpenGLVendor", buffer, 256);
    EXPECT_STREQ(buffer, "Mesa");
    // Room for two characters and the terminator, so "Mesa" is cut to "Me" and still ends
    // properly.
    char small[3];
    api->ReadConfig(0, "Render\\OpenGLVendor", small, 3);
    EXPECT_STREQ(small, "Me");
}

// The file is a key file as GLib reads it: "Section\\Name" is Name in
// [Section], a key without a section is in [General]; values come back as
// they were written, escapes and all. A file of the older "key=value" lines
// is read as before.
TEST_F(ServicesTest, ConfigurationSavesAKeyFileAndReadsTheOlderLines) {
    char folder[] = "/tmp/q5cfgXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The folders sub and q5view do not exist yet, so Save has to create them.
    const std::string path = std::string(folder) + "/sub/q5view/config";
    struct Entry {
        const char* key;
        const char* group;
        const char* name;
        const char* value;
    };
    // The second key shows that the first backslash alone splits off the section; the third value
    // holds a leading space and a newline, which a key file can carry only escaped.
    const Entry entries[] = {
        {"Render\\OpenGLVendor", "Render", "OpenGLVendor", "Vendor X"},
        {"Viewer\\Last\\Folder", "Viewer", "Last\\Folder", "C:\\models\\a b"},
        {"Plain", "General", "Plain", " leading space, = and\nnewline"},
    };
    for (const Entry& e : entries)
        services.Config().Write(e.key, e.value);
    services.Config().Write("Bad[key]", "cannot be held"); // left out, no warning
    ASSERT_TRUE(services.Config().Save(path));

    // Read with GLib itself as well as with ConfigStore, since a round trip through ConfigStore
    // alone would also pass if Save and Load shared a format of their own.
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr));
    host::ConfigStore loaded;
    ASSERT_TRUE(loaded.Load(path));
    for (const Entry& e : entries) {
        gchar* value = g_key_file_get_string(file, e.group, e.name, nullptr);
        EXPECT_STREQ(value, e.value) << e.key;
        g_free(value);
        EXPECT_EQ(loaded.Get(e.key), e.value) << e.key;
    }
    g_key_file_free(file);
    EXPECT_FALSE(loaded.Has("Bad[key]"));

    // The older form: a value runs to the end of its line.
    FILE* old = std::fopen(path.c_str(), "w");
    ASSERT_NE(old, nullptr);
    // No [group] line comes first, which GLib's parser would reject; in the second line the first
    // '=' ends the key and the other belongs to the value.
    std::fputs("Render\\OpenGLVendor=Mesa\nPlain=a=b\n", old);
    std::fclose(old);
    host::ConfigStore older;
    ASSERT_TRUE(older.Load(path));
    EXPECT_EQ(older.Get("Render\\OpenGLVendor"), "Mesa");
    EXPECT_EQ(older.Get("Plain"), "a=b");
    EXPECT_EQ(std::system((std::string("rm -rf ") + folder).c_str()), 0);
}

TEST_F(ServicesTest, DriverCreationUsesTheFactoriesForUnknownNames) {
    EXPECT_EQ(api->CreateDriver("nothing"), nullptr);
    int asked = 0;
    // Returning null declines the name, so the result stays null and the counter is what proves
    // the factory was asked.
    services.AddDriverFactory([&](const char*) -> DRIVER3D* {
        ++asked;
        return nullptr;
    });
    EXPECT_EQ(api->CreateDriver("nothing"), nullptr);
    EXPECT_EQ(asked, 1);
}

TEST_F(ServicesTest, UnlistedPositionReportsTheCall) {
    // The record is reached through free functions and not through services, so entries from an
    // earlier test in the same process could still be in it.
    host::ClearUnlistedCalls();
    q5::CallSlot<std::intptr_t>(api, 7); // as the reference host fills the slot
    ASSERT_EQ(host::UnlistedCalls().size(), 1u);
    EXPECT_EQ(host::UnlistedCalls()[0].record, "services");
    EXPECT_EQ(host::UnlistedCalls()[0].position, 7u);
}

// One code point of each UTF-8 length, and a 0 inside the text, which
// neither direction ends at.
TEST(Utf8, WideTextAndItsBytesConvertBothWays) {
    const std::wstring wide{L'a', 0xE9, 0x20AC, 0x1F600, 0, L'z'};
    // The length is given because the text holds a 0 byte: 1 + 2 + 3 + 4 bytes for the first four
    // characters, then one each for the 0 and the z.
    const std::string bytes("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0z", 12);
    EXPECT_EQ(host::ToUtf8(wide), bytes);
    EXPECT_EQ(host::FromUtf8(bytes), wide);
}

} // namespace
