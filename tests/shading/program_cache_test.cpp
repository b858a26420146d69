// The program cache: sharing by target and text, reference counts, GL names
// released with the last user, programs that do not compile, the text buffer
// and program files.
#include "tests/shading/shading_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "drvOpenGL/glProgram.h"

namespace shadetest {
namespace {

// Differs from the plain fragment text in one operand only. It compiles, so the cache has to give
// it a record and a GL name of its own.
constexpr const char kOtherFragment[] =
    "!!ARBfp1.0\r\nMOV result.color,fragment.color.secondary;\r\nEND\r\n";
// No register or declared variable is called `nothing`, so GL refuses the text at that operand
// although its header and END are in order.
constexpr const char kBrokenFragment[] = "!!ARBfp1.0\r\nMOV result.color,nothing;\r\nEND\r\n";
// The header names the vertex language: the text compiles for the vertex target and is refused for
// the fragment target.
constexpr const char kPlainVertex[] =
    "!!ARBvp1.0\r\nMOV result.position,vertex.position;\r\nEND\r\n";

using ProgramCache = ShadingTest;

TEST_F(ProgramCache, SameTextAndTargetShareOneRecordUntilItsLastUserFreesIt) {
    q5_PROGRAM* first = gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kPlainFragment);
    ASSERT_NE(first, nullptr);
    const std::string copy = kPlainFragment; // another buffer, the same text
    q5_PROGRAM* second = gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, copy.c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refs, 2);
    EXPECT_STREQ(first->text, kPlainFragment);
    EXPECT_NE(first->text, kPlainFragment) << "the record keeps its own copy";
    EXPECT_EQ(first->target, GLenum(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(ProgramCount(), 1u);
    // Kept apart from the record, because GL is asked about the name after the last FreeProgram,
    // when `first` must no longer be read.
    const GLuint id = first->id;
    EXPECT_TRUE(IsProgram(id));
    EXPECT_EQ(BoundProgram(GL_FRAGMENT_PROGRAM_ARB), GLint(id)) << "left bound after loading";

    q5_PROGRAM* other = gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kOtherFragment);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_NE(other->id, id);
    EXPECT_EQ(ProgramCount(), 2u);

    gl().FreeProgram(first);
    // `first` and `second` are one pointer, so the first free only takes the count from 2 to 1 and
    // the record can still be read.
    EXPECT_EQ(first->refs, 1);
    EXPECT_TRUE(IsProgram(id));
    EXPECT_EQ(ProgramCount(), 2u);
    gl().FreeProgram(second);
    EXPECT_FALSE(IsProgram(id)) << "the last user's free leaves no GL name behind";
    EXPECT_EQ(ProgramCount(), 1u);
    // The freed record was made first, yet it leaves no hole in the list: the remaining record is
    // now found at index 0.
    EXPECT_EQ(gl().mProgramList->Item(0), other);
    // The same text again is a new program.
    q5_PROGRAM* again = gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kPlainFragment);
    ASSERT_NE(again, nullptr);
    // The count starts afresh at 1; nothing of the freed record's two users is carried over.
    EXPECT_EQ(again->refs, 1);
    gl().FreeProgram(again);
    gl().FreeProgram(other);
    EXPECT_EQ(ProgramCount(), 0u);
    EXPECT_EQ(q5test::DrainGlErrors(), 0);
}

TEST_F(ProgramCache, TheTargetIsPartOfTheKey) {
    q5_PROGRAM* vertex = gl().GetProgram(GL_VERTEX_PROGRAM_ARB, kPlainVertex);
    ASSERT_NE(vertex, nullptr);
    EXPECT_EQ(vertex->target, GLenum(GL_VERTEX_PROGRAM_ARB));
    // The vertex text asked for as a fragment program is not the vertex
    // record: it is compiled for its own target, where it fails.
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kPlainVertex), nullptr);
    // The failed request took no reference on the vertex record and added no record of its own.
    // Its only trace is the one message to the host.
    EXPECT_EQ(vertex->refs, 1);
    EXPECT_EQ(ProgramCount(), 1u);
    EXPECT_EQ(HostMessages().size(), 1u);
    gl().FreeProgram(vertex);
    EXPECT_EQ(ProgramCount(), 0u);
}

TEST_F(ProgramCache, ASharingDriverUsesItsRootsPrograms) {
    Q5GL& sharing = SharingDriver();
    // Programs belong to the root of a sharing group. Here the root is the fixture's driver, so
    // requests and frees made through `sharing` work on that driver's list.
    EXPECT_EQ(sharing.ProgramRoot(), &gl());
    q5_PROGRAM* mine = gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kPlainFragment);
    q5_PROGRAM* theirs = sharing.GetProgram(GL_FRAGMENT_PROGRAM_ARB, kPlainFragment);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(theirs, mine);
    EXPECT_EQ(mine->refs, 2);
    // The sharing driver's own list stays empty; both users are counted in the root's record.
    EXPECT_EQ(sharing.mProgramList->Count(), 0u);
    EXPECT_EQ(ProgramCount(), 1u);
    sharing.FreeProgram(theirs);
    // Freed through the other driver, the record loses one of its two references and stays for
    // `mine`.
    EXPECT_EQ(ProgramCount(), 1u);
    const GLuint id = mine->id;
    gl().FreeProgram(mine);
    EXPECT_FALSE(IsProgram(id));
    EXPECT_EQ(ProgramCount(), 0u);
}

TEST_F(ProgramCache, AProgramThatDoesNotCompileIsReportedOnceAndNotKept) {
    // GL's own wording is fetched first, outside the cache, so that the message can be compared in
    // full without a driver's error text being written into the test.
    const std::string glError = GlErrorOf(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment);
    ASSERT_FALSE(glError.empty()) << "Mesa took the broken text";
    ClearMessages();

    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment), nullptr);
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment), nullptr) << "asked again";
    // Comparing the whole list checks the wording and the number together: two requests, one
    // message. The second request gets null without another report.
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"GPU program error: >" + glError});
    EXPECT_EQ(ProgramCount(), 0u);
    EXPECT_EQ(BoundProgram(GL_FRAGMENT_PROGRAM_ARB), 0) << "nothing bound to draw with";
    EXPECT_EQ(q5test::DrainGlErrors(), 0) << "the failed load's error is the message";
    EXPECT_TRUE(DriverErrors().empty());
}

TEST_F(ProgramCache, AFailureIsForgottenWithTheContextThatSawIt) {
    ClearMessages();
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment), nullptr);
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment), nullptr);
    EXPECT_EQ(HostMessages().size(), 1u) << "not retried in the same context";

    // Attached elsewhere the driver has a new context (it might be another
    // GL): the text is compiled, and reported, again.
    q5test::TestWindow other(16, 16);
    ASSERT_EQ(gl().Attach(other.area(), scene.viewport->Record(), nullptr, 0), 1);
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment), nullptr);
    EXPECT_EQ(HostMessages().size(), 2u) << "the new context was not asked";
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, kBrokenFragment), nullptr);
    EXPECT_EQ(HostMessages().size(), 2u) << "the new context's failure is remembered";
    // Back on the fixture's window before this one goes.
    ASSERT_EQ(gl().Attach(window->area(), scene.viewport->Record(), nullptr, 0), 1);
    // Failures are remembered apart from the program list, so the failed compiles in both contexts
    // leave no record in it.
    EXPECT_EQ(ProgramCount(), 0u);
}

TEST_F(ProgramCache, NewStrGLCopiesOrAnswersNull) {
    // Null and empty text both give null, so a caller has one case to check before using the copy.
    EXPECT_EQ(NewStrGL(nullptr), nullptr);
    EXPECT_EQ(NewStrGL(""), nullptr);
    const char text[] = "MOV";
    char* copy = NewStrGL(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    // The copy is an array the caller owns, to be freed with delete[].
    delete[] copy;
    EXPECT_EQ(gl().GetProgram(GL_FRAGMENT_PROGRAM_ARB, ""), nullptr);
}

TEST_F(ProgramCache, WriteEndsEveryLineAndNeverOverrunsItsBuffers) {
    gl().BeginProgramText("!!ARBfp1.0\r\n");
    // write() ends even a comment with ";\r\n". The header and END take no semicolon in this
    // language, so they go in through BeginProgramText and AppendProgramText, which add their text
    // unchanged.
    gl().write("#comment");
    gl().write("MOV result.color,program.env[%d]", 3);
    gl().AppendProgramText("END\r\n");
    EXPECT_STREQ(gl().mProgramText,
                 "!!ARBfp1.0\r\n#comment;\r\nMOV result.color,program.env[3];\r\nEND\r\n");
    EXPECT_FALSE(gl().mProgramTextOverflow);

    // A line of 252 characters fills the 256-byte line with ";\r\n" and its
    // terminator; one more character does not fit and is not cut.
    struct Case {
        std::size_t lineLength;
        bool fits;
    } cases[] = {{252, true}, {253, false}, {1000, false}};
    for (const Case& c : cases) {
        // Starting from an empty text leaves each case with only its own line in the buffer.
        gl().BeginProgramText("");
        const std::string line(c.lineLength, '#');
        gl().write("%s", line.c_str());
        EXPECT_EQ(gl().mProgramTextOverflow, !c.fits) << c.lineLength;
        // A line that does not fit is dropped whole: the text stays empty instead of holding part
        // of an instruction.
        EXPECT_EQ(std::string(gl().mProgramText), c.fits ? line + ";\r\n" : "") << c.lineLength;
    }

    // Lines until the 4096 bytes are full: the buffer keeps whole lines.
    gl().BeginProgramText("!!ARBfp1.0\r\n");
    const std::string line(97, '#'); // 100 bytes with ";\r\n"
    // The header is 12 bytes, so 40 lines make 12 + 4000 = 4012. The 41st would need 4112, past
    // the 4096 of the buffer, and sets the overflow flag.
    for (int i = 0; i < 41; ++i)
        gl().write("%s", line.c_str());
    EXPECT_EQ(std::strlen(gl().mProgramText), 12u + 40u * 100u);
    EXPECT_TRUE(gl().mProgramTextOverflow);
    gl().AppendProgramText("END\r\n");
    // The 5 bytes of END would fit in the 84 still free, so it is the overflow flag, not the lack
    // of room, that keeps them out. A text with a gap in it must not get a valid end.
    EXPECT_EQ(std::strlen(gl().mProgramText), 12u + 40u * 100u) << "nothing after an overflow";

    ClearMessages();
    // An overflowed text is answered with null and a driver error that names its source; no
    // program is kept for it.
    EXPECT_EQ(gl().GetProgramFromText(GL_FRAGMENT_PROGRAM_ARB), nullptr);
    ASSERT_EQ(DriverErrors().size(), 1u);
    EXPECT_NE(DriverErrors()[0].find("drvOpenGL/glPrograms"), std::string::npos);
    EXPECT_EQ(ProgramCount(), 0u);

    // A new text starts clean.
    gl().BeginProgramText(kPlainFragment);
    // Compiles what the buffer holds, which works again because BeginProgramText cleared the
    // overflow. The program counts as one use and needs its own free.
    q5_PROGRAM* program = gl().GetProgramFromText(GL_FRAGMENT_PROGRAM_ARB);
    ASSERT_NE(program, nullptr);
    gl().FreeProgram(program);
}

// Gives each test an empty temporary folder as the host's program folder, and afterwards removes
// the files that Put recorded and then the folder.
class ProgramFiles : public ShadingTest {
protected:
    void SetUp() override {
        // The host services used below come from the base fixture. A fatal failure in a called
        // function returns only from that function, so the macro is needed to stop here too.
        ASSERT_NO_FATAL_FAILURE(ShadingTest::SetUp());
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/q5programsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Without the trailing '/': the host's path completion adds it.
        services().SetProgramFolder(std::wstring(folder.begin(), folder.end()));
    }
    void TearDown() override {
        // The files go first, since rmdir removes only an empty folder.
        for (const std::string& file : files)
            std::remove(file.c_str());
        // GoogleTest runs TearDown even after a SetUp that failed; `folder` is still empty if that
        // happened before mkdtemp succeeded.
        if (!folder.empty())
            rmdir(folder.c_str());
        ShadingTest::TearDown();
    }
    void Put(const std::string& name, const std::string& content) {
        files.push_back(folder + "/" + name);
        // The stream is a temporary that is closed at the end of this statement, so the content is
        // written out before a test loads the file.
        std::ofstream(files.back(), std::ios::binary) << content;
    }
    std::string folder;
    std::vector<std::string> files;
};

TEST_F(ProgramFiles, AreReadFromTheHostsProgramFolder) {
    Put("plain.fp", kPlainFragment);
    Put("empty.fp", "");
    const GLuint id = gl().LoadProgram(GL_FRAGMENT_PROGRAM_ARB, L"plain.fp");
    // LoadProgram answers with the GL name, not the record, and leaves the program bound. 0 stands
    // for failure.
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(IsProgram(id));
    EXPECT_EQ(BoundProgram(GL_FRAGMENT_PROGRAM_ARB), GLint(id));
    EXPECT_EQ(gl().LoadProgram(GL_FRAGMENT_PROGRAM_ARB, L"missing.fp"), 0u);
    EXPECT_EQ(gl().LoadProgram(GL_FRAGMENT_PROGRAM_ARB, L"empty.fp"), 0u);
    // A missing file and an empty one both give 0 quietly, with no word to the host or the
    // driver's error list.
    EXPECT_TRUE(HostMessages().empty());
    EXPECT_TRUE(DriverErrors().empty());

    // A name that would take the path past 259 characters is refused whole.
    const std::wstring longName(260, L'a');
    // 260 letters pass the limit whatever the folder's length. Unlike a missing file, this is
    // reported as a driver error.
    EXPECT_EQ(gl().LoadProgram(GL_FRAGMENT_PROGRAM_ARB, longName.c_str()), 0u);
    EXPECT_EQ(DriverErrors().size(), 1u);
}

} // namespace
} // namespace shadetest
