// The host calls the driver by virtual-table position. These tests hold the
// positions as the host knows them and check (a) that the driver's class
// puts each operation there and (b) that calling a position of a live driver
// reaches the operation.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "drvOpenGL/Q5GL.h"
#include "host/camera.h"
#include "host/host_list.h"
#include "host/picture.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "tests/support/gl_probe.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Itanium C++ ABI: a pointer to a virtual member holds 1 + its byte offset
// in the virtual table.
template <typename Pmf> long PositionOf(Pmf pmf) {
    // Mirrors the two words of a member function pointer under this ABI: the function's address or
    // table offset, and the adjustment of the object pointer.
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } repr;
    static_assert(sizeof(repr) == sizeof(pmf), "member pointer layout");
    // The language has no cast from a member pointer to an integer, so its bytes are copied.
    std::memcpy(&repr, &pmf, sizeof repr);
    // For a function that is not virtual the word is a plain code address, whose lowest bit is
    // clear on x86. ARM targets keep the virtual mark in adj instead, so this test would not work
    // there.
    if ((repr.ptr & 1) == 0)
        return -1; // not virtual
    // With 8-byte pointers, position 10 lies at byte offset 80 and is stored as 81: (81 - 1) / 8 =
    // 10.
    return long((repr.ptr - 1) / sizeof(void*));
}

// One operation, with its position from two sources: the number written by hand for the host's
// side and the one computed from the class. Taking both from the class would make the comparison
// empty.
struct Row {
    const char* name;
    long position; // as the host knows it
    long declared; // where the driver's class puts it
};

// Works for names that are not overloaded; with several overloads the address would be ambiguous.
#define POS(fn) PositionOf(&Q5GL::fn)
#define POS_SIG(fn, sig) PositionOf(static_cast<sig>(&Q5GL::fn))

// An operation inserted, removed or moved among the virtual functions shifts those after it, and
// each shifted row then fails under its own name. An operation that is no longer virtual shows up
// as position -1.
TEST(VTablePositions, EveryOperationSitsAtItsHostPosition) {
    const Row rows[] = {
        {"DeleteThis", 0, POS(DeleteThis)},
        {"AddRef", 1, POS(AddRef)},
        {"Release", 2, POS(Release)},
        {"GetInterfaceName", 3, POS(GetInterfaceName)},
        {"GetInterfaceVersion", 4, POS(GetInterfaceVersion)},
        {"IsTypeOf", 5, POS(IsTypeOf)},
        {"SetParam", 6, POS(SetParam)},
        {"GetParam", 7, POS(GetParam)},
        {"QueryInfo", 8, POS(QueryInfo)},
        {"Invoke", 9, POS(Invoke)},
        {"Attach", 10, POS(Attach)},
        {"GetTextureData", 11, POS(GetTextureData)},
        {"GetDriverData", 12, POS(GetDriverData)},
        {"GetCaps", 13, POS(GetCaps)},
        {"GetInfo", 14, POS(GetInfo)},
        {"Config", 15, POS(Config)},
        {"QualifyForPlatform", 16, POS(QualifyForPlatform)},
        {"PaintSolid", 17, POS(PaintSolid)},
        {"PaintWired", 18, POS(PaintWired)},
        {"SetMatrix", 19, POS(SetMatrix)},
        {"OffsetZ", 20, POS(OffsetZ)},
        {"RenderPhase", 21, POS(RenderPhase)},
        {"PaintLines", 22, POS(PaintLines)},
        {"SetSize", 23, POS(SetSize)},
        {"Clear", 24, POS(Clear)},
        {"Present", 25, POS(Present)},
        {"SetBkImage", 26, POS(SetBkImage)},
        {"RenderLine", 27, POS(RenderLine)},
        {"RenderFace", 28, POS(RenderFace)},
        {"RenderText", 29, POS(RenderText)},
        {"SetDynamicsUp", 30, POS(SetDynamicsUp)},
        {"DynamicsValid", 31, POS(DynamicsValid)},
        {"DrawLine", 32, POS(DrawLine)},
        {"SetPos", 33, POS(SetPos)},
        {"PaintVertexes", 34, POS(PaintVertexes)},
        {"PaintPointed", 35, POS(PaintPointed)},
        {"PaintPointed2", 36, POS(PaintPointed2)},
        {"PaintShadedPointed", 37, POS(PaintShadedPointed)},
        {"PaintClipWired", 38, POS(PaintClipWired)},
        {"PaintClipSolid", 39, POS(PaintClipSolid)},
        {"PaintColorPoints", 40, POS(PaintColorPoints)},
        {"LoadTexture", 41, POS(LoadTexture)},
        {"UpdateSubTexture", 42, POS(UpdateSubTexture)},
        {"Notify", 43, POS(Notify)},
        {"SetImage", 44, POS(SetImage)},
        {"PaintSprite", 45, POS(PaintSprite)},
        {"ReAttach", 46, POS(ReAttach)},
    };
    // Positions 0 to 46 make 47 rows. This guards the table against a lost row, which the loop
    // could not notice; it does not count the functions of the class.
    EXPECT_EQ(std::size(rows), 47u);
    for (const Row& row : rows)
        EXPECT_EQ(row.declared, row.position) << row.name;
}

// Calls position `p` of `object` with the arguments, as the host does.
template <typename R, typename... A> R CallPosition(void* object, int p, A... args) {
    // The object's first word points to its virtual table. The entry found there is called as a
    // plain function with the object as first argument, which is how this ABI passes the this
    // pointer. Nothing checks the types: the arguments go out exactly as written, so callers must
    // give each the width the operation expects, hence 0u, 0ul and the casts.
    void** table;
    std::memcpy(&table, object, sizeof table);
    return reinterpret_cast<R (*)(void*, A...)>(table[p])(object, args...);
}

// Loads and registers the plug-in anew for each test. The member outlives the test body, so the
// code of the plug-in is still there when a test gives up its driver.
class LiveDriver : public ::testing::Test {
protected:
    q5test::LoadedPlugin plugin;
};

TEST_F(LiveDriver, PositionsReachTheirOperations) {
    DRIVER3D* driver = plugin.NewDriver();
    void* d = driver;
    // The count goes from 1 to 2 and back to 1 with the next call, so the driver stays alive for
    // the rest of the test.
    EXPECT_EQ(CallPosition<int32_t>(d, 1), 2);                        // AddRef
    EXPECT_EQ(CallPosition<int32_t>(d, 2), 1);                        // Release
    EXPECT_STREQ(CallPosition<const char*>(d, 3), "viewport_OPENGL"); // GetInterfaceName
    EXPECT_EQ(CallPosition<int32_t>(d, 4), 145);                      // GetInterfaceVersion
    EXPECT_TRUE(CallPosition<bool>(d, 5, "q5_extension"));            // IsTypeOf
    EXPECT_FALSE(CallPosition<bool>(d, 5, "viewport_OPENGL"));
    EXPECT_EQ(CallPosition<int32_t>(d, 8, nullptr, 0u), -4);         // QueryInfo
    EXPECT_EQ(CallPosition<int32_t>(d, 9, 0, nullptr, nullptr), -4); // Invoke
    EXPECT_EQ(CallPosition<int32_t>(d, 13, 18), 312);                // GetCaps
    EXPECT_EQ(CallPosition<int32_t>(d, 13, 19), 812);
    EXPECT_EQ(CallPosition<int32_t>(d, 13, 20), 336);
    EXPECT_EQ(CallPosition<int32_t>(d, 15, nullptr, nullptr), -4); // Config
    EXPECT_EQ(CallPosition<int32_t>(d, 16), 1);                    // QualifyForPlatform
    EXPECT_EQ(CallPosition<int32_t>(d, 26, nullptr), 1);           // SetBkImage(null)
    EXPECT_EQ(CallPosition<int32_t>(d, 38, nullptr, 0ul, 0u), -4); // PaintClipWired
    EXPECT_EQ(CallPosition<int32_t>(d, 39, nullptr, nullptr), -4); // PaintClipSolid

    // Taken just before the destruction. The driver holds one list from the host, and giving it
    // back is the sign that it was destroyed.
    const int lists = host::HostList::LiveCount();
    // Destroys the driver although its count is still 1, so the test must not call Release
    // afterwards.
    CallPosition<void>(d, 0); // DeleteThis
    EXPECT_EQ(host::HostList::LiveCount(), lists - 1) << "position 0 did not destroy";
}

// The attachment, presentation, information and overlay positions, called as
// the host calls them on a driver attached to a real widget.
TEST_F(LiveDriver, AttachedPositionsReachTheirOperations) {
    ASSERT_TRUE(q5test::InitGtk());
    // The driver is attached to the first window; the second serves the operations that take a
    // widget as an argument. Both are declared before the driver is made and outlive its Release.
    q5test::TestWindow window(48, 32), other(16, 16);
    DRIVER3D* driver = plugin.NewDriver();
    void* d = driver;
    Q5GL* gl = static_cast<Q5GL*>(driver);

    // The null arguments are cast to the pointer types of the operation's parameters, since
    // CallPosition deduces its signature from them.
    ASSERT_EQ(
        CallPosition<int32_t>(d, 10, window.area(), (q5_VIEWPORT*)nullptr, (q5_DRIVER*)nullptr, 0u),
        1); // Attach
    ASSERT_NE(gl->mContext, nullptr);
    EXPECT_EQ(gl->widget, window.area());

    // The filler makes a call that writes nothing fail the comparison below.
    wchar_t info[512] = L"?";
    EXPECT_EQ(CallPosition<int32_t>(d, 14, info, 2), 1); // GetInfo: vendor
    // GL answers this only while a context is current, so the driver must have made its own
    // current by now.
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    ASSERT_NE(vendor, nullptr);
    EXPECT_EQ(std::wstring(info), std::wstring(vendor, vendor + std::strlen(vendor)));
    EXPECT_EQ(CallPosition<int32_t>(d, 13, 11), 0); // GetCaps: multitexture present

    // Without this the context would still be current from Attach, and the checks after ReAttach
    // would pass even if that call did nothing.
    glXMakeCurrent(gl->mDisplay, None, nullptr);
    EXPECT_TRUE(CallPosition<bool>(d, 46, other.area())); // ReAttach: own context
    EXPECT_EQ(glXGetCurrentContext(), gl->mContext);
    EXPECT_EQ(glXGetCurrentDrawable(), gl->mWindow);

    // Set by hand, because Present clears it: that makes the call observable without comparing
    // pixels.
    gl->mStateFlags |= Q5GL::kWindowMoved;
    EXPECT_EQ(CallPosition<int32_t>(d, 25, (GdkDrawable*)nullptr, (tagRECT*)nullptr), 1);
    EXPECT_EQ(gl->mStateFlags & Q5GL::kWindowMoved, 0u) << "Present did not run";

    // The first answer must be false, or the true one after SetDynamicsUp would not show that the
    // set-up made the difference.
    EXPECT_FALSE(CallPosition<bool>(d, 31, other.area()));    // DynamicsValid
    EXPECT_EQ(CallPosition<int32_t>(d, 30, other.area()), 1); // SetDynamicsUp
    EXPECT_TRUE(CallPosition<bool>(d, 31, other.area()));
    POINT3D from = {1.0f, 1.0f, 0.0f}, to = {5.0f, 1.0f, 0.0f};
    EXPECT_EQ(CallPosition<int32_t>(d, 32, other.area(), &from, &to), 1); // DrawLine

    driver->Release();
}

// The frame, texture and notification positions, on an attached driver.
TEST_F(LiveDriver, FramePositionsReachTheirOperations) {
    ASSERT_TRUE(q5test::InitGtk());
    q5test::TestWindow window(48, 32);
    // The viewport is built from plain pointers to the scene and the camera, so both are made
    // before it and stay in scope until the driver is released.
    auto scene = host::Scene::Create();
    auto camera = host::Camera::Perspective({0, 0, 10}, {0, 0, 0}, {0, 1, 10}, 0.5, 1.0, 100.0);
    host::Viewport viewport(scene.get(), camera.get());
    DRIVER3D* driver = plugin.NewDriver();
    void* d = driver;
    Q5GL* gl = static_cast<Q5GL*>(driver);
    // An ordinary call is enough here, as the test above covers this position.
    ASSERT_EQ(driver->Attach(window.area(), viewport.Record(), nullptr, 0), 1);

    // No context is current from here on, so the check after RenderPhase proves that beginning a
    // frame makes the driver's own current.
    glXMakeCurrent(gl->mDisplay, None, nullptr);
    EXPECT_EQ(CallPosition<int32_t>(d, 21, RPHASE_BEGIN), 1); // RenderPhase
    EXPECT_EQ(glXGetCurrentContext(), gl->mContext);
    // Smaller than the 48 x 32 window, so the viewport width read back below cannot be left over
    // from the window's own size.
    EXPECT_EQ(CallPosition<int32_t>(d, 23, 20, 10), 1); // SetSize
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(CallPosition<uintptr_t>(d, 12, 100, 0u), 20u);  // GetDriverData
    // The lowest byte of a colour is red: 0x000000FF must come back from the frame as 255, 0, 0.
    // The same order makes 0x0000FF00, given to RenderText further down, set the green component
    // to 1.
    scene->Settings2().secondBackground = 0x000000FF;         // a plain background
    EXPECT_EQ(CallPosition<int32_t>(d, 24, 0x000000FFul), 1); // Clear
    EXPECT_TRUE(q5test::PixelNearRgb(5, 5, {255, 0, 0, 0}, 0));
    // Parameter 1001 set to 0 takes effect on GL's depth test at once, and reading the parameter
    // back gives the same 0.
    EXPECT_EQ(CallPosition<int32_t>(d, 6, 1001, uintptr_t(0), Q5_VALUE_UNSIGNED), 1); // SetParam
    EXPECT_FALSE(q5test::IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(CallPosition<int32_t>(d, 7, 1001, uintptr_t(0), Q5_VALUE_UNSIGNED), 0); // GetParam

    // SetMatrix is recognised by the depth of the modelview stack, which it raises by one. The
    // contents do not matter for that, so an identity matrix will do.
    const GLint depth = q5test::GetInteger(GL_MODELVIEW_STACK_DEPTH);
    MATRIX3D m;
    m.IdentityMatrix();
    EXPECT_EQ(CallPosition<int32_t>(d, 19, (const MATRIX3D*)&m), 1); // SetMatrix
    EXPECT_EQ(q5test::GetInteger(GL_MODELVIEW_STACK_DEPTH), depth + 1);
    CallPosition<int32_t>(d, 19, (const MATRIX3D*)nullptr);
    CallPosition<int32_t>(d, 20, 2); // OffsetZ
    EXPECT_EQ(q5test::GetFloat(GL_POLYGON_OFFSET_UNITS), 2.0f);
    CallPosition<int32_t>(d, 33, 5, 6); // SetPos
    EXPECT_EQ(gl->mWindowX, 5);
    tagRECT rect{0, 0, 0, 0};
    CallPosition<int32_t>(d, 29, &rect, L"", 0x0000FF00u); // RenderText (rect by reference)
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 1.0f);

    auto picture = host::Picture::Filled(8, 8, 24, {1, 2, 3, 255});
    EXPECT_EQ(CallPosition<int32_t>(d, 44, picture->Record()), 1); // SetImage
    EXPECT_EQ(gl->mReadBack, picture->Record());
    // The driver holds only a pointer to the picture's record. It is taken out again so that later
    // calls do not find a read-back target that was set just for this check.
    gl->mReadBack = nullptr;
    // The flag after the picture chooses the direction: true loads it, false, as further down,
    // unloads it.
    EXPECT_TRUE(CallPosition<bool>(d, 41, picture->Record(), true, 0, false)); // LoadTexture
    // The name has to be fetched while the texture is loaded; it is kept to show afterwards that
    // the unload deleted that very texture.
    const uint32_t name = CallPosition<uint32_t>(d, 11, picture->Record(), 0); // GetTextureData
    EXPECT_TRUE(glIsTexture(name));
    // Covers the whole 8 x 8 picture, from corner 0, 0.
    EXPECT_TRUE(CallPosition<bool>(d, 42, picture->Record(), 0, 0, 0, 8, 8, false)); // Update
    EXPECT_TRUE(CallPosition<bool>(d, 41, picture->Record(), false, 0, false));
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(CallPosition<int32_t>(d, 43, DNOTIFY_SCENE_DONE, 0u), 1); // Notify

    // The drawing operations answer "not done" for a missing object or sprite.
    EXPECT_EQ(CallPosition<int32_t>(d, 17, nullptr, nullptr), 0); // PaintSolid
    EXPECT_EQ(CallPosition<int32_t>(d, 18, nullptr, 0ul, 0u), 0); // PaintWired
    EXPECT_EQ(CallPosition<int32_t>(d, 22, nullptr), 0);          // PaintLines
    EXPECT_EQ(CallPosition<int32_t>(d, 45, nullptr), 0);          // PaintSprite
    // Happens while the window, viewport and scene the driver was attached to still exist.
    driver->Release();
}

} // namespace
