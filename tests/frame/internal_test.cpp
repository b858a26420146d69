// White-box tests of frame operations that no host operation reaches with
// these arguments: the projection's near-plane fallbacks and depth shift, and
// the destruction of material caches. The driver's objects are linked into
// this program and entered through their own Q5DLLFunc.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "host/camera.h"
#include "host/material.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/viewport.h"
#include "plugin/q5_constants.h"
#include "tests/frame/frame_fixture.h"

// These tests build a scene, camera and viewport, create a driver through the entry point declared
// here, and attach it to a 64 x 48 window. Setup leaves the frame open, so a test can call GL
// directly and compare the state it reads back with figures worked out beside it. The other tests
// call a driver function and check what it leaves in the flags, positions or caches.
extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace frame {
namespace {

class Internal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(q5test::InitGtk());
        services.GetMessages().SetEcho(false);
        window = std::make_unique<q5test::TestWindow>(64, 48);
        scene = host::Scene::Create();
        UseCamera(1.0, 1000.0);
        Q5DLLFunc(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services.Api()), nullptr);
        char name[] = Q5_DRIVER_NAME;
        // The entry returns an integer, which is read as a base pointer first so that static_cast
        // can make any adjustment to the derived class. Null stays null, which the next assertion
        // catches.
        gl = static_cast<Q5GL*>(reinterpret_cast<q5_DRIVER*>(
            Q5DLLFunc(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(name), nullptr)));
        ASSERT_NE(gl, nullptr);
        ASSERT_EQ(gl->Attach(window->area(), viewport->Record(), nullptr, 0), 1);
        gl->RenderPhase(RPHASE_BEGIN);
        gl->SetSize(64, 48);
    }
    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, so the driver may not exist. It
        // is released before the viewport and window it was attached to.
        if (gl != nullptr)
            gl->Release();
        viewport.reset();
        window.reset();
    }
    // The first call needs the scene to exist. Later calls swap the camera inside the same
    // viewport object, so the driver need not be attached again.
    void UseCamera(double nearDistance, double farDistance) {
        camera = host::Camera::Perspective({0, 0, 10}, {0, 0, 0}, {0, 1, 10}, 0.5, nearDistance,
                                           farDistance);
        if (viewport == nullptr)
            viewport = std::make_unique<host::Viewport>(scene.get(), camera.get());
        else
            viewport->SetCamera(camera.get());
    }
    Matrix ProjectionFor(float margin, float shift) {
        glMatrixMode(GL_PROJECTION);
        // Starting from identity keeps any earlier projection out of the matrix read back.
        glLoadIdentity();
        gl->SetProjectMatrix(margin, shift);
        return q5test::GetMatrix(GL_PROJECTION_MATRIX);
    }

    host::Services services;
    std::unique_ptr<q5test::TestWindow> window;
    host::Ref<host::Scene> scene;
    host::Ref<host::Camera> camera;
    std::unique_ptr<host::Viewport> viewport;
    Q5GL* gl = nullptr;
};

TEST_F(Internal, NearPlaneFallsBackToTheCameraThenToAThousandthAndKeepsTheAngle) {
    struct Case {
        const char* what;
        double nearDistance;
        float margin, shift;
        double zNear; // the near plane GL gets
    } cases[] = {
        {"d + shift positive", 10.0, 4.95f, 0.0f, 10.0 - double(4.95f)},
        {"shift moves both planes", 10.0, 4.95f, 3.0f, 10.0 - double(4.95f) + 3.0},
        {"near - margin not positive: the camera's near", 1.0, 2.0f, 0.0f, 1.0},
        {"and that not positive either: 0.001", 0.0, 2.0f, 0.0f, 0.001},
    };
    // With near 10, margin 4.95 and shift 3 the planes are 8.05 and 1007.95. With near 1 and
    // margin 2 the difference is -1, so near stays 1 while far still becomes 1002.
    for (const Case& c : cases) {
        UseCamera(c.nearDistance, 1000.0);
        // The camera's half angle of 0.5 spans half the width at whatever
        // near plane GL gets, so shifted lines stay on the frame's faces.
        const float t = float(c.zNear * std::tan(0.5));
        // The height follows the view's 3:4 shape: at near 8.05, t is about 4.398 and u about
        // 3.298.
        const float u = t * 48.0f / 64.0f;
        const double zFar = 1000.0 + c.margin + c.shift;
        EXPECT_TRUE(
            MatrixNear(Frustum(-t, t, -u, u, c.zNear, zFar), ProjectionFor(c.margin, c.shift)))
            << c.what;
    }
}

TEST_F(Internal, SceneDoneDestroysTheMaterialCachesAndTheirTextures) {
    auto cached = host::Material::Create();
    auto plain = host::Material::Create();
    scene->AddMaterial(cached.get());
    scene->AddMaterial(plain.get());
    auto* data = new MATERIAL_DATA(gl, cached->Record());
    glGenTextures(1, &data->normalTexture);
    // glGenTextures only reserves a name; the first bind creates the texture. Without it
    // glIsTexture would be false from the start and the final checks would prove nothing.
    glBindTexture(GL_TEXTURE_2D, data->normalTexture);
    glGenTextures(1, &data->phongTexture);
    glBindTexture(GL_TEXTURE_2D, data->phongTexture);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The names are copied out because the notification destroys the structure holding them.
    const GLuint normal = data->normalTexture, phong = data->phongTexture;
    cached->Record()->driverCache = data;

    EXPECT_EQ(gl->Notify(DNOTIFY_SCENE_DONE, 0), 1);
    EXPECT_EQ(cached->Record()->driverCache, nullptr);
    EXPECT_EQ(plain->Record()->driverCache, nullptr);
    EXPECT_FALSE(glIsTexture(normal));
    EXPECT_FALSE(glIsTexture(phong));
}

TEST_F(Internal, ZeroIntProcClearsTheFlagItIsGiven) {
    uint32_t flag = 0xFFFFFFFFu;
    EXPECT_EQ(ZeroIntProc(nullptr, reinterpret_cast<uintptr_t>(&flag)), 0);
    EXPECT_EQ(flag, 0u);
}

TEST_F(Internal, AMovedWindowIsFlaggedUntilTheNextPresent) {
    // Cleared by hand so that the check does not depend on what SetUp left in the flag.
    gl->mStateFlags &= ~Q5GL::kWindowMoved;
    gl->SetPos(0, 0); // where it was
    EXPECT_FALSE(gl->mStateFlags & Q5GL::kWindowMoved);
    gl->SetPos(3, 4);
    EXPECT_TRUE(gl->mStateFlags & Q5GL::kWindowMoved);
    EXPECT_EQ(gl->mWindowX, 3);
    EXPECT_EQ(gl->mWindowY, 4);
    gl->Present(nullptr, nullptr);
    EXPECT_FALSE(gl->mStateFlags & Q5GL::kWindowMoved);
}

} // namespace
} // namespace frame
