// The extension flag word from constructed extension strings (glGetString is
// interposed), the capability answers, and the GL strings of GetInfo with the
// context guard among several drivers.
#include <gtest/gtest.h>

#include <cwchar>

#include "tests/context/context_fixture.h"
#include "tests/context/gl_recorder.h"

namespace {

using ctx::ContextTest;
using q5test::TestWindow;

// The flag word expected when every extension the scan looks for is present. The reattachment test
// also expects it from the real library's string, so that test needs a GL that offers all six.
constexpr uint32_t kSix = Q5GL::kExtBorderClamp | Q5GL::kExtGenerateMipmap |
                          Q5GL::kExtVertexProgram | Q5GL::kExtFragmentProgram |
                          Q5GL::kExtMultitexture | Q5GL::kExtTextureEnvCombine;

// The scan runs inside Attach, so each row gets a fresh window and driver, and no flag can carry
// over from the row before. Comparing the whole word also catches a flag set by mistake.
TEST_F(ContextTest, ExtensionTokensAreMatchedAsWholeNamesOfTheString) {
    struct Row {
        const char* comment;
        const char* extensions;
        uint32_t flags;
    };
    // The near misses matter as much as the hits: a token counts only if it ends at a blank or at
    // the end of the string. GL_ARB_fragment_program therefore matches while
    // GL_ARB_fragment_program_shadow does not, although the fragment program token is also
    // accepted without its GL_ prefix.
    const Row rows[] = {
        {"empty string", "", 0},
        {"all six, blank separated",
         "GL_ARB_texture_border_clamp GL_SGIS_generate_mipmap GL_ARB_vertex_program "
         "GL_ARB_fragment_program GL_ARB_multitexture GL_ARB_texture_env_combine",
         kSix},
        {"last name without a trailing blank", "GL_EXT_foo GL_ARB_multitexture",
         Q5GL::kExtMultitexture},
        {"longer name that begins with the token", "GL_ARB_multitexture_plus GL_EXT_foo", 0},
        {"fragment program with its GL_ prefix", "GL_ARB_fragment_program",
         Q5GL::kExtFragmentProgram},
        {"fragment program without the prefix", "ARB_fragment_program", Q5GL::kExtFragmentProgram},
        {"fragment program shadow does not count", "GL_ARB_fragment_program_shadow", 0},
        {"vertex program only", "GL_ARB_vertex_program ", Q5GL::kExtVertexProgram},
        {"env combine and border clamp", "GL_ARB_texture_env_combine GL_ARB_texture_border_clamp",
         Q5GL::kExtTextureEnvCombine | Q5GL::kExtBorderClamp},
        {"SGIS mipmap between others", "GL_A GL_SGIS_generate_mipmap GL_B",
         Q5GL::kExtGenerateMipmap},
        {"env combine's EXT twin does not count", "GL_EXT_texture_env_combine", 0},
    };
    recorder::Get().overrideExtensions = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.comment);
        // Must be set before Attach. The interposed glGetString returns a pointer into this
        // string, which stays valid only until the next assignment.
        recorder::Get().extensions = row.extensions;
        TestWindow window(16, 16);
        auto d = NewDriver();
        ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
        EXPECT_EQ(d->gl()->mExtFlags, row.flags) << std::hex << d->gl()->mExtFlags;
        // The entry points are fetched whatever the string says.
        EXPECT_NE(d->gl()->glActiveTexture, nullptr);
        EXPECT_NE(d->gl()->glProgramStringARB, nullptr);
    }
}

TEST_F(ContextTest, ReattachingSetsAndClearsTheFlagsAndLeavesOtherBits) {
    TestWindow first(16, 16), second(16, 16);
    auto d = NewDriver();
    Q5GL* gl = d->gl();
    gl->mExtFlags = 0x00FF00FFu; // bits the extension scan does not own
    ASSERT_EQ(d->get()->Attach(first.area(), nullptr, nullptr, 0), 1);
    EXPECT_EQ(gl->mExtFlags, kSix | 0x00FF00FFu);
    recorder::Get().overrideExtensions = true;
    recorder::Get().extensions = "GL_ARB_multitexture";
    // Attaching to a different widget makes the driver scan again. Five of the six flags set by
    // the first attachment must now disappear, while the foreign bits 0x00FF00FF survive both
    // scans.
    ASSERT_EQ(d->get()->Attach(second.area(), nullptr, nullptr, 0), 1);
    EXPECT_EQ(gl->mExtFlags, Q5GL::kExtMultitexture | 0x00FF00FFu);
}

TEST_F(ContextTest, GetCapsAnswersEveryCode) {
    auto d = NewDriver();
    struct Row {
        int32_t code;
        int32_t answer;
    };
    // Asked of a driver that was never attached, so these answers need no context. Code 11 is left
    // out because it depends on the extensions and has its own test below.
    const Row rows[] = {
        {-100, 0}, {-1, 0}, {0, 0},  {1, 1},  {2, 3},  {3, 1},    {4, 1},
        {5, 0},    {6, 1},  {7, 1},  {8, 1},  {9, 1},  {10, 0},   {12, 0},
        {13, 0},   {14, 0}, {15, 0}, {16, 0}, {17, 1}, {18, 312}, {19, 812},
        {20, 336}, {21, 1}, {22, 0}, {23, 1}, {24, 1}, {25, 0},   {1000, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(d->get()->GetCaps(row.code), row.answer) << "code " << row.code;
    EXPECT_EQ(d->gl()->mAccelerated, 3);
    // Codes outside the known range must be answered with 0 silently, without a message to the
    // host.
    EXPECT_TRUE(plugin.services().GetMessages().All().empty());

    // Code 8 follows the map-enable bit of kind 2.
    d->gl()->mMapMask = 0xFFFF & ~(1u << 2);
    EXPECT_EQ(d->get()->GetCaps(8), 0);
}

TEST_F(ContextTest, GetCapsElevenReportsMissingMultitexture) {
    // Compared character for character with what the driver reports, spelling included.
    const std::string fatal =
        "OpenGL fatal error: multi-texturing is not suppoted, driver cannot run.";
    {
        // Attached on Mesa: multitexturing is there.
        TestWindow window(16, 16);
        auto d = NewDriver();
        ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
        EXPECT_EQ(d->get()->GetCaps(11), 0);
        EXPECT_TRUE(plugin.services().GetMessages().All().empty());
    }
    recorder::Get().overrideExtensions = true;
    // The second name merely begins with the multitexture token, so the whole-name rule must treat
    // multitexturing as missing.
    recorder::Get().extensions = "GL_ARB_vertex_program GL_ARB_multitexture_not";
    TestWindow window(16, 16);
    auto d = NewDriver();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    // Here 1 means that multitexturing is missing, and asking also posts one driver error to the
    // host.
    EXPECT_EQ(d->get()->GetCaps(11), 1);
    const auto errors = plugin.services().GetMessages().Texts(host::Message::kDriverError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], fatal);
}

// The buffer holds 511 characters and a terminator. It starts as "?" so that an empty result
// proves GetInfo wrote the terminator itself. The return value must be 1 even for codes without an
// answer.
std::wstring Info(DRIVER3D* d, int32_t code) {
    wchar_t buffer[512];
    buffer[0] = L'?';
    buffer[1] = 0;
    EXPECT_EQ(d->GetInfo(buffer, code), 1);
    return buffer;
}

// Maps each byte to the character of the same number, with no UTF-8 decoding. The cast matters
// where char is signed: byte 0xE9 would otherwise widen as -23 instead of U+00E9.
std::wstring Widened(const char* text) {
    std::wstring wide;
    for (const char* p = text; *p != 0; ++p)
        wide += wchar_t(static_cast<unsigned char>(*p));
    return wide;
}

// Needs a current context, since glGetString returns null without one and a string cannot be built
// from null. The call goes through the recorder, so it obeys the overrides and is added to
// stringCalls.
std::string Real(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

TEST_F(ContextTest, GetInfoAnswersVendorRendererAndTheirLine) {
    TestWindow window(16, 16);
    auto d = NewDriver();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    const std::string vendor = Real(GL_VENDOR), renderer = Real(GL_RENDERER),
                      version = Real(GL_VERSION);
    EXPECT_EQ(Info(d->get(), 2), Widened(vendor.c_str()));
    EXPECT_EQ(Info(d->get(), 1), Widened(renderer.c_str()));
    EXPECT_EQ(Info(d->get(), 10), Widened((vendor + " " + renderer + " " + version).c_str()));
    for (int32_t code : {0, 3, 9, 11, -1})
        EXPECT_EQ(Info(d->get(), code), L"") << "code " << code;
}

TEST_F(ContextTest, GetInfoCutsAt511AndWidensEachByte) {
    TestWindow window(16, 16);
    auto d = NewDriver();
    ASSERT_EQ(d->get()->Attach(window.area(), nullptr, nullptr, 0), 1);
    recorder::Get().overrideRenderer = true;

    recorder::Get().renderer = "caf\xE9 \xFFGL";
    EXPECT_EQ(Info(d->get(), 1), std::wstring(L"caf\u00E9 \u00FFGL"));

    // 600 characters exceed the 512-element buffer, so 511 remain in front of the terminator.
    recorder::Get().renderer = std::string(600, 'r');
    EXPECT_EQ(Info(d->get(), 1), std::wstring(511, L'r'));
    // The cut applies to the joined line, not to each part. With a vendor of 4 letters, the vendor
    // and a blank take 5 places, 506 of the r's follow, and the version no longer fits.
    const std::wstring line = Info(d->get(), 10);
    EXPECT_EQ(line.size(), 511u);
    EXPECT_EQ(line,
              Widened((Real(GL_VENDOR) + " " + std::string(600, 'r')).substr(0, 511).c_str()));
}

// GetInfo reads its strings in its own context and gives the caller's back,
// on the caller's window.
TEST_F(ContextTest, GetInfoGuardsTheCallersContext) {
    TestWindow windowA(16, 16), windowB(16, 16);
    auto a = NewDriver();
    auto b = NewDriver();
    ASSERT_EQ(a->get()->Attach(windowA.area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ(b->get()->Attach(windowB.area(), nullptr, nullptr, 0), 1);
    Q5GL* ga = a->gl();
    Q5GL* gb = b->gl();
    // B attached last and so left its own context current; this makes A the caller whose context
    // has to come back.
    ASSERT_TRUE(ctx::CallReAttach(a->get(), nullptr));
    ASSERT_EQ(glXGetCurrentContext(), ga->mContext);

    // Drops the glGetString calls recorded during the attachments, so that only those of the next
    // GetInfo are counted.
    recorder::ClearCalls();
    EXPECT_FALSE(Info(b->get(), 10).empty());
    const auto& calls = recorder::Get().stringCalls;
    // Code 10 joins vendor, renderer and version, reading each once.
    ASSERT_EQ(calls.size(), 3u);
    for (const recorder::StringCall& call : calls) {
        EXPECT_EQ(call.context, gb->mContext) << "name 0x" << std::hex << call.name;
        EXPECT_EQ(call.drawable, gb->mWindow);
    }
    EXPECT_EQ(glXGetCurrentContext(), ga->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), ga->mWindow) << "A's context came back on B's window";

    // Asked from A's own context, nothing changes hands.
    recorder::ClearCalls();
    EXPECT_FALSE(Info(a->get(), 2).empty());
    ASSERT_EQ(recorder::Get().stringCalls.size(), 1u);
    EXPECT_EQ(recorder::Get().stringCalls[0].context, ga->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), ga->mWindow);

    // With nothing current before, B's context stays current.
    ASSERT_TRUE(glXMakeCurrent(ga->mDisplay, None, nullptr));
    EXPECT_FALSE(Info(b->get(), 1).empty());
    EXPECT_EQ(glXGetCurrentContext(), gb->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), gb->mWindow);
}

// Destroying the driver whose context is current leaves none current, so
// another driver's guard has no dead context to give back afterwards.
TEST_F(ContextTest, GetInfoAfterTheCurrentDriverWasDestroyed) {
    TestWindow windowA(16, 16), windowB(16, 16);
    auto b = NewDriver();
    // Attached last, A's context is the current one when A is released below.
    auto a = NewDriver();
    ASSERT_EQ(b->get()->Attach(windowB.area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ(a->get()->Attach(windowA.area(), nullptr, nullptr, 0), 1);
    ASSERT_EQ(glXGetCurrentContext(), a->gl()->mContext);
    // Drops the wrapper's reference and sets its pointer to null, so a->gl() must not be
    // dereferenced from here on. A's window is still alive at this point.
    a->Reset();
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_FALSE(Info(b->get(), 2).empty());
    EXPECT_EQ(glXGetCurrentContext(), b->gl()->mContext);

    // Detaching does the same.
    ASSERT_EQ(b->get()->Attach(nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
}

// A driver whose attachment failed has no context to switch to: GetInfo
// leaves the caller's context where it was.
TEST_F(ContextTest, GetInfoOfADriverWithoutContextLeavesTheCallersContext) {
    TestWindow windowA(16, 16), windowB(16, 16);
    auto a = NewDriver();
    ASSERT_EQ(a->get()->Attach(windowA.area(), nullptr, nullptr, 0), 1);
    // Switched on only after A has its context, so that just the second attachment fails.
    recorder::Get().noVisual = true;
    auto failed = NewDriver();
    ASSERT_EQ(failed->get()->Attach(windowB.area(), nullptr, nullptr, 0), -8);
    recorder::Get().noVisual = false;
    // The text is not checked, but Info still expects GetInfo to return 1.
    Info(failed->get(), 2);
    EXPECT_EQ(glXGetCurrentContext(), a->gl()->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), a->gl()->mWindow);
}

} // namespace
