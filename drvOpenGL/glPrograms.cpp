// The GPU program cache: identical texts for one target share one GL
// program, reference-counted, in the list of the root driver.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glProgram.h"
#include "plugin/host_list.h"
#include "common/host_stream.h"
#include "plugin/module.h"

namespace {

// Assembles program text in one buffer, then finds or compiles the matching GL program. The order
// is BeginProgramText, any number of write and AppendProgramText calls, then GetProgramFromText; a
// second text must wait until the first is fetched, as they share the buffer and the overflow
// flag. GetProgram compiles only when neither the cached programs nor the remembered failures hold
// the text. Each program it returns carries one reference, to be given back through FreeProgram.
constexpr int32_t kTextProgramError = 10;
constexpr int32_t kProgramFolder = 1;
constexpr uint32_t kOpenForReading = 0x101;
constexpr std::size_t kPathCapacity = 260;
constexpr std::size_t kLineCapacity = 256;
constexpr char kLineEnd[] = ";\r\n";

q5_PROGRAM* ProgramAt(q5_LIST* list, uint32_t index) {
    return static_cast<q5_PROGRAM*>(list->Item(index));
}

} // namespace

char* NewStrGL(const char* text) {
    if (text == nullptr || *text == 0)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

// The single reference belongs to whoever asked for the program; GetProgram fills in id and target
// afterwards.
q5_PROGRAM::q5_PROGRAM(const char* programText)
    : text(NewStrGL(programText)), id(0), refs(1), target(0) {}

// Frees the text alone. The GL object needs the driver's entry points, so FreeProgram deletes it
// beforehand.
q5_PROGRAM::~q5_PROGRAM() { delete[] text; }

// Follows the share links to the driver that has none, which may be this one. The links must not
// form a ring, or the walk would not end.
Q5GL* Q5GL::ProgramRoot() {
    Q5GL* root = this;
    while (root->mShareDriver != nullptr)
        root = static_cast<Q5GL*>(static_cast<DRIVER3D*>(root->mShareDriver));
    return root;
}

q5_PROGRAM* Q5GL::GetProgram(GLenum target, const char* text) {
    if (text == nullptr || *text == 0)
        return nullptr;
    Q5GL* root = ProgramRoot();
    q5_LIST* list = root->mProgramList;
    if (list == nullptr)
        return nullptr;
    const uint32_t count = list->Count();
    for (uint32_t i = 0; i < count; ++i) {
        q5_PROGRAM* program = ProgramAt(list, i);
        if (program != nullptr && program->target == target && program->text != nullptr &&
            std::strcmp(text, program->text) == 0) {
            // A hit counts as a new user: three materials with the same text leave refs at 3 and
            // need three FreeProgram calls.
            ++program->refs;
            return program;
        }
    }
    // A text that failed once fails again: do not compile and report it anew.
    for (const auto& failed : root->mFailedPrograms) {
        if (failed.first == target && failed.second == text)
            return nullptr;
    }
    // Zero means failure here. The root compiles, and FreeProgram also deletes through the root's
    // entry points.
    const GLuint id = root->LoadProgram(target, text);
    if (id == 0) {
        root->mFailedPrograms.emplace_back(target, text);
        return nullptr;
    }
    auto* program = new q5_PROGRAM(text);
    program->id = id;
    program->target = target;
    list->Append(program);
    return program;
}

void Q5GL::FreeProgram(q5_PROGRAM* program) {
    if (program == nullptr)
        return;
    Q5GL* root = ProgramRoot();
    // With two users the first call stops here and leaves the program cached for the other.
    if (--program->refs > 0)
        return;
    // The last user is gone: so is the GL object, or its name would leak.
    if (program->id != 0 && root->glDeleteProgramsARB != nullptr)
        root->glDeleteProgramsARB(1, &program->id);
    // The entry must leave the list before the delete, or the next GetProgram would compare
    // against freed memory.
    if (root->mProgramList != nullptr)
        root->mProgramList->Remove(program);
    delete program;
}

// Returns the new GL name, or 0 on failure, which includes a GL without program support, where id
// is never set. The string goes to the program currently bound to the target, so binding comes
// first, and after a successful load the new program stays bound.
GLuint Q5GL::LoadProgram(GLenum target, const char* text) {
    if (text == nullptr)
        return 0;
    GLint position = -1;
    GLuint id = 0;
    if (glGenProgramsARB != nullptr)
        glGenProgramsARB(1, &id);
    if (glBindProgramARB != nullptr)
        glBindProgramARB(target, id);
    if (glProgramStringARB != nullptr)
        glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
    // GL reports -1 when the last program string loaded without error, otherwise the offset of the
    // error in the text.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position == -1)
        return id;

    const GLubyte* error = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    q5::api->FormattedMessage(L"%s: >%S", q5::ModuleText(kTextProgramError),
                              error != nullptr ? reinterpret_cast<const char*>(error) : "");
    // The failed load raised GL_INVALID_OPERATION; it is reported above.
    glGetError();
    // A program that did not compile must not be bound and drawn with.
    if (id != 0 && glDeleteProgramsARB != nullptr)
        glDeleteProgramsARB(1, &id);
    return 0;
}

// Loads a program from a file in the host's program folder. This bypasses the cache: the caller
// gets a bare GL name that is neither shared nor counted.
GLuint Q5GL::LoadProgram(GLenum target, const wchar_t* fileName) {
    if (fileName == nullptr)
        return 0;
    wchar_t path[kPathCapacity] = {};
    q5::api->QueryFolder(kProgramFolder, path, int32_t(kPathCapacity));
    // The terminator is forced after each host call because wcslen and wcscat below depend on it.
    path[kPathCapacity - 1] = 0;
    q5::api->CompletePath(path);
    path[kPathCapacity - 1] = 0;
    const std::size_t used = std::wcslen(path);
    // One place is kept for the terminator: a 250-character folder takes a 9-character name (259),
    // while 10 characters are refused.
    if (used + std::wcslen(fileName) >= kPathCapacity) {
        ReportError("Program file path longer than 259 characters");
        return 0;
    }
    std::wcscat(path, fileName);

    q5_STREAM* stream = q5::api->OpenFile(0, path, kOpenForReading);
    if (stream == nullptr)
        return 0;
    const int32_t size = stream->Size();
    if (size <= 0) {
        stream->Release();
        return 0;
    }
    // The extra zeroed byte ends the text, whose length LoadProgram measures with strlen.
    char* buffer = static_cast<char*>(std::calloc(std::size_t(size) + 1, 1));
    if (buffer == nullptr) {
        stream->Release();
        return 0;
    }
    stream->Read(buffer, size);
    const GLuint id = LoadProgram(target, buffer);
    std::free(buffer);
    stream->Release();
    return id;
}

void Q5GL::BeginProgramText(const char* header) {
    if (mProgramText == nullptr)
        mProgramText = static_cast<char*>(std::calloc(kProgramTextSize, 1));
    // The overflow flag is cleared only when a new text begins, and a failed allocation sets it at
    // once, so GetProgramFromText refuses both cases.
    mProgramTextOverflow = mProgramText == nullptr;
    if (mProgramText != nullptr)
        mProgramText[0] = 0;
    AppendProgramText(header);
}

void Q5GL::AppendProgramText(const char* text) {
    if (mProgramText == nullptr || text == nullptr || mProgramTextOverflow)
        return;
    const std::size_t used = std::strlen(mProgramText);
    const std::size_t length = std::strlen(text);
    // Room for the terminator too; a text that does not fit is not cut.
    if (used + length >= kProgramTextSize) {
        // From here on later pieces are dropped too, even short ones that would fit, so no text
        // with a gap in it gets compiled.
        mProgramTextOverflow = true;
        return;
    }
    std::memcpy(mProgramText + used, text, length + 1);
}

// Formats one statement and ends it with a semicolon and line break, so the format must not bring
// its own. Text that already has its line ends goes through AppendProgramText.
void Q5GL::write(const char* format, ...) {
    char line[kLineCapacity];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The line end takes 4 bytes with its terminator, so 252 formatted characters fit the 256-byte
    // line and 253 set the overflow flag.
    if (length < 0 || std::size_t(length) + sizeof kLineEnd > sizeof line) {
        mProgramTextOverflow = true;
        return;
    }
    std::memcpy(line + length, kLineEnd, sizeof kLineEnd);
    AppendProgramText(line);
}

q5_PROGRAM* Q5GL::GetProgramFromText(GLenum target) {
    if (mProgramTextOverflow || mProgramText == nullptr) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "Program text longer than its %zu-byte buffer: no program made (%s)",
                      kProgramTextSize, q5gl::kFilePrograms);
        ReportError(message);
        return nullptr;
    }
    // A newly cached program keeps its own copy of the text, so the buffer may be refilled right
    // after this call, as the bump passes do for their fragment program.
    return GetProgram(target, mProgramText);
}
