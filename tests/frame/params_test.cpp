// Parameters, driver data, notifications and render phases.
#include "tests/frame/frame_fixture.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <cmath>
#include <limits>

#include "host/material.h"
#include "host/section.h"

namespace frame {
namespace {

using q5test::GetInteger;
using q5test::IsEnabled;

// Drives the driver through its numbered parameters, driver data queries, notifications and render
// phases, and judges each call by its return value and mostly by the state read back from GL or
// the host records. A parameter value travels as a uintptr_t with a type tag, so the same argument
// can hold an integer or the address of a float. Tables of cases run in order on one GL context,
// and checks after a loop start from the state its last row left. Sections, materials and a second
// view are set up only in the tests that need them.
class Params : public FrameTest {
protected:
    // The result is valid only while the float lives, so the tests pass addresses of locals that
    // outlast the call.
    uintptr_t Address(float* value) { return reinterpret_cast<uintptr_t>(value); }
};

TEST_F(Params, LineStippleUsesTheLow16BitsWithFactor1) {
    // The value has bits above the low 16: 0x1F0F0F must lose its 0x1F and leave the pattern
    // 0x0F0F.
    EXPECT_EQ(driver->SetParam(1000, 0x1F0F0Fu, Q5_VALUE_UNSIGNED), 1);
    EXPECT_TRUE(IsEnabled(GL_LINE_STIPPLE));
    EXPECT_EQ(GetInteger(GL_LINE_STIPPLE_PATTERN), 0x0F0F);
    EXPECT_EQ(GetInteger(GL_LINE_STIPPLE_REPEAT), 1);
    // A zero pattern means off: it has to disable stippling, not merely load an empty pattern.
    EXPECT_EQ(driver->SetParam(1000, 0, Q5_VALUE_UNSIGNED), 1);
    EXPECT_FALSE(IsEnabled(GL_LINE_STIPPLE));
    EXPECT_EQ(driver->GetParam(1000, 0, Q5_VALUE_UNSIGNED), 0) << "stipple is not read back";
}

TEST_F(Params, DepthTestAndSectionPlaneSwitchAndReadBack) {
    struct Case {
        int code;
        GLenum capability;
    } cases[] = {{1001, GL_DEPTH_TEST}, {1002, GL_CLIP_PLANE0}};
    for (const Case& c : cases) {
        // The 0 comes after a 1, so the switch really has to turn off, and 7 shows that a non-zero
        // value counts as on and reads back as 1, not as 7.
        for (uintptr_t value : {uintptr_t(1), uintptr_t(0), uintptr_t(7)}) {
            EXPECT_EQ(driver->SetParam(c.code, value, Q5_VALUE_UNSIGNED), 1);
            EXPECT_EQ(IsEnabled(c.capability), value != 0) << c.code << " = " << value;
            EXPECT_EQ(driver->GetParam(c.code, 0, Q5_VALUE_UNSIGNED), value != 0 ? 1 : 0);
            // Only the section plane is mirrored in the camera's record, so host and GL must agree
            // after each switch.
            if (c.code == 1002) {
                EXPECT_EQ(camera->Record()->sectionClipping, value != 0 ? 1 : 0);
            }
        }
    }
}

TEST_F(Params, LineWidthFromAnIntegerOrAFloatAddress) {
    // The widths 2.75 and 3 are exact in binary, which lets the checks below compare floats with
    // EXPECT_EQ.
    float negative = -2.5f, wide = 2.75f, notANumber = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        uintptr_t value;
        q5_VALUETYPE type;
        float width;
    } cases[] = {
        {"integer 3", 3, Q5_VALUE_UNSIGNED, 3.0f},
        {"integer 0 becomes 1", 0, Q5_VALUE_UNSIGNED, 1.0f},
        {"float -2.5 becomes 1", Address(&negative), Q5_VALUE_FLOAT_ADDRESS, 1.0f},
        {"float NaN becomes 1", Address(&notANumber), Q5_VALUE_FLOAT_ADDRESS, 1.0f},
        {"float 2.75", Address(&wide), Q5_VALUE_FLOAT_ADDRESS, 2.75f},
    };
    // The order of the rows matters: the checks after the loop expect the 2.75 set by the last
    // one.
    for (const Case& c : cases) {
        EXPECT_EQ(driver->SetParam(1003, c.value, c.type), 1) << c.what;
        EXPECT_EQ(q5test::GetFloat(GL_LINE_WIDTH), c.width) << c.what;
    }
    // Another value type is refused and leaves the width.
    EXPECT_EQ(driver->SetParam(1003, 5, q5_VALUETYPE(1)), 0);
    EXPECT_EQ(q5test::GetFloat(GL_LINE_WIDTH), 2.75f);

    // An unsigned read returns the width itself, cut from 2.75 to 2.
    EXPECT_EQ(driver->GetParam(1003, 0, Q5_VALUE_UNSIGNED), 2) << "the width truncated";
    float back = 0.0f;
    // With a float address the width goes through the pointer, and the return value 1 only says
    // that the read succeeded.
    EXPECT_EQ(driver->GetParam(1003, Address(&back), Q5_VALUE_FLOAT_ADDRESS), 1);
    EXPECT_EQ(back, 2.75f);
    EXPECT_EQ(driver->GetParam(1003, 0, q5_VALUETYPE(1)), 0);
    // A code that the driver does not know is answered with 0 in both directions.
    EXPECT_EQ(driver->SetParam(999, 1, Q5_VALUE_UNSIGNED), 0);
    EXPECT_EQ(driver->GetParam(999, 1, Q5_VALUE_UNSIGNED), 0);
}

// A host that declares the value a 32-bit unsigned leaves whatever the upper
// half of the 64-bit register held: only an address may use it.
TEST_F(Params, UnsignedValuesIgnoreTheUpperHalfOfTheRegister) {
    // With 32-bit pointers the cast to uintptr_t would drop the garbage, and the test would prove
    // nothing.
    if (sizeof(uintptr_t) < 8)
        GTEST_SKIP() << "no upper half on this build";
    // The low 32 bits are zero, so or-ing in a value keeps it intact. For value 0 the whole
    // register is still non-zero, and a driver testing all 64 bits would switch the feature on
    // instead of off.
    const uint64_t garbage = 0xDEADBEEF00000000ull;
    struct Case {
        const char* what;
        int code;
        uint32_t value;
        GLenum capability; // 0: checks the line width instead
        bool enabled;
    } cases[] = {
        {"depth test off", 1001, 0, GL_DEPTH_TEST, false},
        {"section plane off", 1002, 0, GL_CLIP_PLANE0, false},
        {"stipple off", 1000, 0, GL_LINE_STIPPLE, false},
        {"depth test on", 1001, 1, GL_DEPTH_TEST, true},
        {"line width 3", 1003, 3, 0, true},
    };
    for (const Case& c : cases) {
        // Start from the other state, so the call has to change it.
        if (c.capability != 0)
            (c.enabled ? glDisable : glEnable)(c.capability);
        // The line width row has no opposite state to start from; its check is that 3 arrives as
        // 3.0 and not as a huge number.
        EXPECT_EQ(driver->SetParam(c.code, uintptr_t(garbage | c.value), Q5_VALUE_UNSIGNED), 1)
            << c.what;
        if (c.capability != 0)
            EXPECT_EQ(IsEnabled(c.capability), c.enabled) << c.what;
        else
            EXPECT_EQ(q5test::GetFloat(GL_LINE_WIDTH), 3.0f) << c.what;
    }
    // The glEnable above bypasses the driver, so this looks at what SetParam itself wrote for the
    // section plane row.
    EXPECT_EQ(camera->Record()->sectionClipping, 0);
    EXPECT_EQ(driver->SetParam(1000, uintptr_t(garbage | 0x00F0u), Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(GetInteger(GL_LINE_STIPPLE_PATTERN), 0x00F0);
    // Reading must also cope with garbage in the unused value argument; the width 3 comes from the
    // last row of the table.
    EXPECT_EQ(driver->GetParam(1003, uintptr_t(garbage), Q5_VALUE_UNSIGNED), 3);
}

TEST_F(Params, DriverDataAnswersContextSizeAndTheHostOption) {
    EXPECT_EQ(driver->GetDriverData(1, 0), reinterpret_cast<uintptr_t>(glXGetCurrentContext()));
    // Without a current context the comparison above would hold with null on both sides.
    EXPECT_NE(driver->GetDriverData(1, 0), 0u);
    EXPECT_EQ(driver->GetDriverData(100, 0), uintptr_t(width));
    EXPECT_EQ(driver->GetDriverData(101, 0), uintptr_t(height));
    // Code 108 sets the host option and 109 reads it: 0 at first, 1 after storing 5, and 0 again
    // after storing 0. The setter answers 1 whichever value it is given.
    EXPECT_EQ(driver->GetDriverData(109, 0), 0u);
    EXPECT_EQ(driver->GetDriverData(108, 5), 1u);
    EXPECT_EQ(driver->GetDriverData(109, 0), 1u);
    EXPECT_EQ(driver->GetDriverData(108, 0), 1u);
    EXPECT_EQ(driver->GetDriverData(109, 0), 0u);
    EXPECT_EQ(driver->GetDriverData(2, 0), 0u);
    EXPECT_EQ(driver->Config(nullptr, nullptr), -4);
}

TEST_F(Params, SceneDoneKeepsMaterialsWithoutCachesAndASharingDriverDeclines) {
    auto material = host::Material::Create();
    scene->AddMaterial(material.get());
    // The driver owns its objects here, so it accepts the notification, and a material that never
    // had a driver cache must pass through it unharmed.
    EXPECT_EQ(driver->Notify(DNOTIFY_SCENE_DONE, 0), 1);
    EXPECT_EQ(material->Record()->driverCache, nullptr);
    EXPECT_EQ(driver->Notify(DNOTIFY(2), 0), 0);

    // A view sharing this driver's objects leaves the caches to their owner.
    q5test::TestWindow second(32, 32);
    DRIVER3D* sharing = plugin.NewDriver();
    // Passing the fixture's driver as the third argument makes the new one share its objects,
    // which is what turns the answer below into 0.
    ASSERT_EQ(sharing->Attach(second.area(), viewport->Record(), driver, 0), 1);
    EXPECT_EQ(sharing->Notify(DNOTIFY_SCENE_DONE, 0), 0);
    // Released while its window and the driver it shares with both still exist.
    sharing->Release();
}

TEST_F(Params, PhasesWithoutASectionChangeNothing) {
    const GLdouble plane[4] = {1, 2, 3, 4};
    glClipPlane(GL_CLIP_PLANE0, plane);
    GLdouble before[4], after[4];
    // GL transforms a plane by the model-view when it is set, so the stored figures need not be 1,
    // 2, 3, 4. Comparing two readings avoids depending on that matrix.
    glGetClipPlane(GL_CLIP_PLANE0, before);
    // A phase with nothing to do still reports success.
    EXPECT_EQ(driver->RenderPhase(RPHASE_SECTION), 1);
    EXPECT_EQ(driver->RenderPhase(RPHASE(7)), 1);
    glGetClipPlane(GL_CLIP_PLANE0, after);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(before[i], after[i]);
}

TEST_F(Params, SectionPlaneThroughTheSectionsPointsUnderTheCurrentModelView) {
    // The section's triangle lies in z = 2 of its own frame; its matrix moves
    // it to z = 3. The host's plane through the three points is z - 3 = 0.
    auto section = host::Section::Through({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    MATRIX3D moved;
    moved.IdentityMatrix();
    // Translation sits in the last row of a MATRIX3D, so this adds 1 to z.
    moved.m[3][2] = 1.0;
    section->SetMatrix(moved);
    scene->SetSection(section.get());

    struct Case {
        const char* what;
        double translateZ;
        GLdouble expected[4]; // GL keeps the plane in eye coordinates
    } cases[] = {
        {"identity model-view", 0.0, {0, 0, 1, -3}},
        {"model-view moved 5 along -z", -5.0, {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The matrix must be in place before the phase runs, because GL converts the plane to eye
        // coordinates at that moment. Moved by -5, the plane z = 3 lies at eye z = -2, which is z
        // + 2 = 0, hence the expected {0, 0, 1, 2}.
        glTranslated(0.0, 0.0, c.translateZ);
        EXPECT_EQ(driver->RenderPhase(RPHASE_SECTION), 1);
        GLdouble plane[4];
        glGetClipPlane(GL_CLIP_PLANE0, plane);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(plane[i], c.expected[i], 1e-6) << c.what << ", coefficient " << i;
    }
    EXPECT_FALSE(IsEnabled(GL_CLIP_PLANE0)) << "setting the plane switched it on";
    // The scene was given a plain pointer to the section, so it is taken back before the local
    // handle goes out of scope.
    scene->SetSection(nullptr);
}

} // namespace
} // namespace frame
