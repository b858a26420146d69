// The wireframe's overlay passes and its cancellation, seen through a
// recorder on glBegin and glVertex3f: the projection and depth function each
// pass drew with, and the vertices sent before a host stopped the walk.
#include "tests/primitives/primitive_fixture.h"

#include <cmath>

#include "host/context.h"
#include "tests/primitives/gl_calls.h"
#include "tests/support/frame_rules.h"

namespace prim {
namespace {

using frame::Matrix;
using frame::MatrixNear;

// PaintWired's third argument is a set of bits: this one asks for the overlay's two shifted
// passes, while 0 draws a single plain pass.
constexpr uint32_t kOverlay = 0x08;

// The overlay's depth shift factor from the camera's distances.
double Shift(double nearDistance, double farDistance) {
    // A negative near distance counts as 0 in the numerator, while the divisor keeps the signed
    // value: near -10 and far 90 give 0 / 100, so the factor is 0.
    const double n = nearDistance < 0.0 ? 0.0 : nearDistance;
    const double r = n / (farDistance - nearDistance);
    // The cosine rises smoothly from 0 at r = 0 through 0.5 at r = 0.5 to 1, and stays there once
    // near is at least half of far. Near 2 and far 50 give r = 2 / 48 and a factor of about
    // 0.0043.
    return r >= 1.0 ? 1.0 : (1.0 - std::cos(r * M_PI)) / 2.0;
}

Matrix Translation(double x, double y) {
    Matrix m = frame::Identity();
    m[12] = x;
    m[13] = y;
    return m;
}

class WiredCalls : public PrimitiveTest {
protected:
    void SetUp() override {
        // A fatal failure in the base set-up returns from that function alone; the wrapper stops
        // this one too, before the mesh is built on a broken fixture.
        ASSERT_NO_FATAL_FAILURE(PrimitiveTest::SetUp());
        mesh = TwoQuads::Builder().Build();
        ASSERT_TRUE(mesh);
        glcalls::Reset();
    }
    void TearDown() override {
        glcalls::Reset();
        // The contexts are locals of the test bodies and are gone by now, so the driver must drop
        // its pointer before the base class tears down. The driver can be null when set-up failed
        // early, since TearDown runs even then.
        if (driver != nullptr)
            driver->hostContext = nullptr;
        PrimitiveTest::TearDown();
    }
    // The projection of an overlay pass shifted by (dx, dy) pixels' tenths.
    Matrix OverlayProjection(float dx, float dy) {
        const q5_CAMERA& c = *camera->Record();
        const double d = q5test::FrameMargin(c.nearDistance, c.farDistance);
        const double e = float(d) * 0.05f * float(Shift(c.nearDistance, c.farDistance));
        // Both planes move back by the same e, so the depth range keeps its length while the lines
        // get a slightly smaller depth than the faces they lie on, and pass GL_LEQUAL against
        // them.
        const double n = c.nearDistance - d + e, f = c.farDistance + d + e;
        Matrix box;
        if (camera->IsOrthographic()) {
            // A sub-view takes its rectangle with y pointing down, hence the swap and the signs:
            // orthoRect {-4, 6, -2, 3} becomes left -4, right 6, bottom -3, top 2.
            box = driver->subView != 0 ? frame::Ortho(c.orthoRect[0], c.orthoRect[1],
                                                      -c.orthoRect[3], -c.orthoRect[2], n, f)
                                       : frame::Ortho(-c.orthoHalfWidth, c.orthoHalfWidth,
                                                      -c.orthoHalfHeight, c.orthoHalfHeight, n, f);
        } else {
            const double t = n * std::tan(c.halfFieldOfView), u = t * height / width;
            double l = -t, r = t, b = -u, top = u;
            if (driver->subView != 0) {
                // The shift is in half-widths and is applied before the zoom: shift 0.5 and zoom 2
                // turn -t..t into -0.75t..0.25t. The y shift has the opposite sign.
                l = (l - driver->viewShiftX * t) / driver->viewZoomX;
                r = (r - driver->viewShiftX * t) / driver->viewZoomX;
                b = (b + driver->viewShiftY * u) / driver->viewZoomY;
                top = (top + driver->viewShiftY * u) / driver->viewZoomY;
            }
            box = frame::Frustum(l, r, b, top, n, f);
        }
        // The translation acts after the projection, where the viewport is 2 units wide, so dx /
        // width moves the image by dx / 2 pixels: 0.8 draws 0.4 pixel to the left and up.
        return frame::Multiply(Translation(-dx / width, dy / width), box);
    }

    host::Ref<host::Mesh> mesh;
};

TEST_F(WiredCalls, OverlayDrawsTwoShiftedPassesAndRestoresTheFrame) {
    struct Case {
        const char* what;
        frame::CameraSpec camera;
        bool subView;
    } cases[] = {
        {"orthographic", Orthographic(), false},
        {"orthographic sub-view", Orthographic(), true},
        {"perspective, margin below near",
         {false, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.4, 8.0, 600.0},
         false},
        // |near - far| / 200 = 5 would put the near plane behind the eye.
        {"perspective, margin past near",
         {false, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.4, 1.0, 1000.0},
         false},
        {"perspective sub-view", {false, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 0.4, 2.0, 50.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(UseCamera(c.camera));
        // The window and the driver's view fields must get the same numbers: OverlayProjection
        // reads the driver, the check of the restored frame reads the window. Shift and zoom are
        // set without a sub-view too, so a pass applying them there would miss its matrix.
        host::Camera::Window window = camera->GetWindow();
        window.subView = c.subView;
        window.shiftX = 0.5f;
        window.zoomX = window.zoomY = 2.0f;
        camera->SetWindow(window);
        camera->SetOrthoRect(-4.0f, 6.0f, -2.0f, 3.0f);
        driver->subView = c.subView ? 1u : 0u;
        driver->viewShiftX = window.shiftX;
        driver->viewShiftY = 0.0f;
        driver->viewZoomX = driver->viewZoomY = 2.0f;
        StartFrame();
        q5test::DrainGlErrors();
        glcalls::Reset();

        EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, kOverlay), 1);
        const std::vector<glcalls::Begin>& begins = glcalls::Begins();
        ASSERT_EQ(begins.size(), 2u);
        const float shifts[2] = {0.8f, -0.4f};
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first pass" : "second pass");
            EXPECT_EQ(begins[pass].mode, GLenum(GL_LINES));
            EXPECT_EQ(begins[pass].depthFunc, GL_LEQUAL);
            // Depth 2 inside the pass means that the frame's projection was pushed once and is
            // waiting underneath.
            EXPECT_EQ(begins[pass].projectionDepth, 2);
            EXPECT_TRUE(MatrixNear(OverlayProjection(shifts[pass], shifts[pass]),
                                   begins[pass].projection, 1e-5));
        }
        // Two passes with two vertices an edge: the nine edges of the two squares send 36.
        EXPECT_EQ(glcalls::Vertices(), 4 * int(mesh->EdgeCount()));
        EXPECT_EQ(q5test::DrainGlErrors(), 0);
        EXPECT_TRUE(MatrixNear(q5test::ExpectedFrameProjection(*camera->Record(), window),
                               q5test::GetMatrix(GL_PROJECTION_MATRIX)));
        EXPECT_EQ(q5test::GetInteger(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(q5test::GetInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(q5test::GetInteger(GL_DEPTH_FUNC), GL_LESS);
    }
}

TEST_F(WiredCalls, TheContinueCheckBeforeEachOverlayPass) {
    struct Case {
        const char* what;
        std::vector<bool> answers; // of the continue callback, in turn
        bool cancelFlag;
        std::vector<float> passes; // the shifts drawn
        int result;
    } cases[] = {
        {"both passes", {true, true}, false, {0.8f, -0.4f}, 1},
        // A skipped pass leaves the paint incomplete, as in a solid paint.
        {"first pass skipped", {false, true}, false, {-0.4f}, -1},
        {"second pass skipped", {true, false}, false, {0.8f}, -1},
        {"the cancel flag", {true, true}, true, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Ref<host::Context> context = host::Context::Create();
        std::size_t asked = 0;
        context->SetContinue([&] { return asked < c.answers.size() && c.answers[asked++]; });
        context->SetCancel(c.cancelFlag);
        driver->hostContext = context->Record();
        glcalls::Reset();

        EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, kOverlay), c.result);
        // A refused first pass does not end the paint: the second is still asked about, and the
        // cancel flag does not shorten the count either.
        EXPECT_EQ(context->ContinueCalls(), 2);
        const std::vector<glcalls::Begin>& begins = glcalls::Begins();
        ASSERT_EQ(begins.size(), c.passes.size());
        for (std::size_t i = 0; i < begins.size(); ++i)
            EXPECT_TRUE(MatrixNear(OverlayProjection(c.passes[i], c.passes[i]),
                                   begins[i].projection, 1e-5));
        EXPECT_EQ(q5test::GetInteger(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(q5test::GetInteger(GL_DEPTH_FUNC), GL_LESS);
        driver->hostContext = nullptr;
    }
}

TEST_F(WiredCalls, AHostThatStopsTheWalkGetsMinus1AndTheRestStaysUndrawn) {
    host::Ref<host::Context> context = host::Context::Create();
    driver->hostContext = context->Record();
    const int stopAfter = 3; // edges drawn before the host stops
    glcalls::AfterVertex([&](int vertices) {
        EXPECT_TRUE(context->HasStopHandler()) << "no stop handler during the walk";
        // Six vertices are three whole edges, so the stop comes between two segments. Testing for
        // equality calls Stop once.
        if (vertices == 2 * stopAfter)
            context->Stop();
    });

    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, 0), -1);
    EXPECT_EQ(glcalls::Vertices(), 2 * stopAfter);
    EXPECT_FALSE(context->HasStopHandler());
    EXPECT_EQ(context->StopHandlerInstalls(), 1);
    // Edges go out in record order, so the first three are on screen and the rest stay dark.
    for (uint32_t e = 0; e < mesh->EdgeCount(); ++e) {
        const Probe middle = TwoQuads::Middle(*mesh, e);
        EXPECT_TRUE(int(e) < stopAfter ? Lit(middle, kWhite) : Dark(middle)) << "edge " << e;
    }
}

TEST_F(WiredCalls, AWalkNotStoppedAnswers1AndRemovesItsHandler) {
    host::Ref<host::Context> context = host::Context::Create();
    driver->hostContext = context->Record();
    EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, 0), 1);
    EXPECT_EQ(glcalls::Vertices(), 2 * int(mesh->EdgeCount()));
    EXPECT_FALSE(context->HasStopHandler());
    EXPECT_EQ(context->StopHandlerInstalls(), 1);
    // A stop after the walk reaches no handler and changes nothing.
    EXPECT_EQ(context->Stop(), 0);
}

} // namespace
} // namespace prim
