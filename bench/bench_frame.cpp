// A whole frame without objects, as a host draws it: RenderPhase(0), SetSize,
// Clear with a two-colour gradient (which sets up the projection, the view
// and eight lights), RenderPhase(1), a read-back picture and Present; beside
// a bare GL loop doing the same GL work on the driver's context and window.
// Arguments: width, height of the frame. Needs a display.
#include <benchmark/benchmark.h>

#include <GL/glx.h>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_rig.h"
#include "host/light.h"
#include "host/picture.h"

namespace {

using bench::Rig;

constexpr int kWindowWidth = 640, kWindowHeight = 480;
constexpr int kLights = 8;
constexpr uint32_t kTop = 0x00804020, kBottom = 0x00204080;

Rig& FrameRig() {
    static Rig& rig = []() -> Rig& {
        Rig& r = bench::TheRig(kWindowWidth, kWindowHeight);
        r.scene->Settings2().secondBackground = kBottom;
        for (int i = 0; i < kLights; ++i) {
            const float a = float(i) * 0.785f;
            r.scene->AddLight(
                i % 2 == 0
                    ? host::PointLight({10 * std::cos(a), 10 * std::sin(a), 5}, {0.5f, 0.5f, 0.5f})
                    : host::DirectionalLight({std::cos(a), std::sin(a), -1}, {0.3f, 0.3f, 0.3f}));
        }
        return r;
    }();
    return rig;
}

void Frames(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Frame_Driver(benchmark::State& state) {
    Rig& rig = FrameRig();
    const int width = int(state.range(0)), height = int(state.range(1));
    host::Ref<host::Picture> picture = host::Picture::Create(width, height, 24);
    DRIVER3D* driver = rig.gl;
    for (auto _ : state) {
        driver->RenderPhase(RPHASE_BEGIN);
        driver->SetSize(width, height);
        driver->Clear(kTop);
        driver->RenderPhase(RPHASE_END);
        driver->SetImage(picture->Record());
        driver->Present(nullptr, nullptr);
    }
    Frames(state);
}

void Colour(uint32_t c) {
    glColor4f(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
              float((c >> 16) & 0xFF) / 255.0f, 1.0f);
}

// The GL work of the frame above, call for call where a call has an effect,
// with one glGetError after each stage (the driver checks after every group
// of calls: that is its own cost). The frustum's values differ from the
// camera's; its cost does not.
void BM_Frame_Bare(benchmark::State& state) {
    Rig& rig = FrameRig();
    const int width = int(state.range(0)), height = int(state.range(1));
    host::Ref<host::Picture> picture = host::Picture::Create(width, height, 24);
    // The driver's context and window, as its first frame left them current.
    rig.gl->RenderPhase(RPHASE_BEGIN);
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    const GLXContext context = glXGetCurrentContext();
    rig.gl->RenderPhase(RPHASE_END);

    const std::vector<LIGHT3D> lights = [&rig] {
        std::vector<LIGHT3D> l;
        for (uint32_t i = 0; i < rig.scene->Lights().Count(); ++i)
            l.push_back(*static_cast<LIGHT3D*>(rig.scene->Lights().Item(i)));
        return l;
    }();
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    const int32_t stride = host::Picture::StrideFor(width, 24);
    std::vector<uint8_t> buffer(std::size_t(stride) * std::size_t(height));
    double view[16];
    const GLfloat black[4] = {0, 0, 0, 0};

    for (auto _ : state) {
        glXWaitX();
        glXMakeCurrent(display, drawable, context);
        glDisable(GL_BLEND);
        glColor4f(0, 0, 0, 1);
        glGetError();
        glViewport(0, 0, width, height);
        // Clear: depth, then the gradient in window pixels.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.125f, 0.25f, 0.5f, 0.0f);
        glClear(GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScaled(2.0 / width, -2.0 / height, 1.0);
        glTranslated(-width * 0.5, -height * 0.5, 0.0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glBegin(GL_QUADS);
        Colour(kTop);
        glVertex3f(0, 0, 1);
        glVertex3f(float(width), 0, 1);
        Colour(kBottom);
        glVertex3f(float(width), float(height), 1);
        glVertex3f(0, float(height), 1);
        glEnd();
        glEnable(GL_DEPTH_TEST);
        glGetError();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        // Projection, view and lights.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.375, 0.375, 1.0, 100.0);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(-1, 1, -1);
        glMultMatrixd(&rig.camera->Record()->view.m[0][0]);
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        glCullFace(GL_BACK);
        glDisable(GL_CULL_FACE);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        for (int i = 0; i < maxLights; ++i) {
            const GLenum light = GLenum(GL_LIGHT0 + i);
            if (i >= int(lights.size())) {
                glDisable(light);
                continue;
            }
            const LIGHT3D& l = lights[std::size_t(i)];
            const GLfloat colour[4] = {l.colour.x, l.colour.y, l.colour.z, 1};
            glEnable(light);
            glLightfv(light, GL_DIFFUSE, colour);
            glLightfv(light, GL_SPECULAR, colour);
            glLightfv(light, GL_AMBIENT, black);
            glLightf(light, GL_SPOT_CUTOFF, 180);
            const GLfloat position[4] = {l.position.x, l.position.y, l.position.z, 1};
            const GLfloat towards[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};
            glLightfv(light, GL_POSITION, l.type == LIGHT3D::kPoint ? position : towards);
        }
        glEnable(GL_NORMALIZE);
        glGetError();
        // Read-back into the picture, upright, then the swap.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, buffer.data());
        glGetError();
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(picture->Row(height - 1 - i), buffer.data() + std::size_t(i) * stride,
                        std::size_t(stride));
        glXSwapBuffers(display, drawable);
    }
    Frames(state);
}

BENCHMARK(BM_Frame_Bare)->Args({640, 480})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Driver)->Args({640, 480})->Args({1, 1})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
