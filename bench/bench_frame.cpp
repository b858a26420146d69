// A whole frame as a host draws it: RenderPhase(0), SetSize, Clear with a
// two-colour gradient (which sets up the projection, the view and eight
// lights), RenderPhase(1), a read-back picture and Present; without objects
// (Frame) and with one lit object of 100,352 triangles (FrameObject), whose
// ratio gives the share of the frame's set-up. Beside each, a bare GL loop
// doing the same GL work on the driver's context and window. Arguments:
// width, height of the frame. Needs a display.
#include <benchmark/benchmark.h>

#include <GL/glx.h>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_rig.h"
#include "host/light.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/render_spec.h"
#include "host/shapes.h"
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

// The object of FrameObject: a lit, untextured plane facing the camera.
struct Object {
    host::Ref<host::Material> material = host::Material::Create({0.8f, 0.6f, 0.4f});
    host::Ref<host::Mesh> mesh;
};

Object& TheObject() {
    static Object* object = [] {
        auto* o = new Object;
        FrameRig().scene->AddMaterial(o->material.get());
        o->mesh = host::shapes::Plane(8, 6, 224, 224).SetDefaultMaterial(o->material.get()).Build();
        return o;
    }();
    return *object;
}

void DriverFrames(benchmark::State& state, host::Mesh* mesh) {
    Rig& rig = FrameRig();
    const int width = int(state.range(0)), height = int(state.range(1));
    host::Ref<host::Picture> picture = host::Picture::Create(width, height, 24);
    DRIVER3D* driver = rig.gl;
    MATRIX3D identity;
    identity.IdentityMatrix();
    const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh != nullptr ? mesh->FaceCount() : 0);
    for (auto _ : state) {
        driver->RenderPhase(RPHASE_BEGIN);
        driver->SetSize(width, height);
        driver->Clear(kTop);
        if (mesh != nullptr) {
            driver->SetMatrix(&identity);
            benchmark::DoNotOptimize(driver->PaintSolid(mesh->Record(), &spec));
            driver->SetMatrix(nullptr);
        }
        driver->RenderPhase(RPHASE_END);
        driver->SetImage(picture->Record());
        driver->Present(nullptr, nullptr);
    }
    Frames(state);
    if (mesh != nullptr)
        state.counters["triangles"] = double(mesh->FaceCount());
}

void BM_Frame_Driver(benchmark::State& state) { DriverFrames(state, nullptr); }
void BM_FrameObject_Driver(benchmark::State& state) { DriverFrames(state, TheObject().mesh.get()); }

// The plane as the fixed-function pass draws it: flat shading (the scene
// asks for no smooth shading), lit, culled, the material's colours.
void BareObject(host::Mesh& mesh) {
    TOBJ3D* obj = mesh.Record();
    const MATERIAL3D* m = TheObject().material->Record();
    const GLfloat diffuse[4] = {m->diffuse.x, m->diffuse.y, m->diffuse.z, 1.0f};
    const GLfloat black[4] = {0, 0, 0, 1};
    glPushMatrix();
    glShadeModel(GL_FLAT);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
    static const uint16_t plainCorners[3] = {0, 1, 2};
    glBegin(GL_TRIANGLES);
    for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
        const uint32_t polygon = obj->faces[f].polygon;
        const uint16_t* corners =
            obj->cornerOrder != nullptr ? obj->cornerOrder + 3 * std::size_t(f) : plainCorners;
        const uint32_t* vertices = obj->polygonVertices[polygon];
        for (int c = 0; c < 3; ++c) {
            glNormal3fv(&obj->faceNormals[f].x);
            glVertex3fv(&obj->vertices[vertices[corners[c]]].x);
        }
    }
    glEnd();
    glGetError();
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glPopMatrix();
}

void Colour(uint32_t c) {
    glColor4f(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
              float((c >> 16) & 0xFF) / 255.0f, 1.0f);
}

// The GL work of the frame above, call for call where a call has an effect,
// with one glGetError after each stage (the driver checks after every group
// of calls: that is its own cost). The frustum's values differ from the
// camera's; its cost does not. With a mesh, the object is drawn as the
// fixed-function pass draws it, under the identity object matrix.
void BareFrames(benchmark::State& state, host::Mesh* mesh) {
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
        if (mesh != nullptr)
            BareObject(*mesh);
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
    if (mesh != nullptr)
        state.counters["triangles"] = double(mesh->FaceCount());
}

void BM_Frame_Bare(benchmark::State& state) { BareFrames(state, nullptr); }
void BM_FrameObject_Bare(benchmark::State& state) { BareFrames(state, TheObject().mesh.get()); }

BENCHMARK(BM_Frame_Bare)->Args({640, 480})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Driver)->Args({640, 480})->Args({1, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameObject_Bare)->Args({640, 480})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameObject_Driver)->Args({640, 480})->Args({1, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
