// What the solid-painting benchmarks share: a driver attached to a 640 x 480
// window with an orthographic camera on a lit plane, the materials of the
// pass kinds measured (1 untextured, 3 diffuse texture, 7 unbumped program,
// 6 bump program per light), and the bare immediate-mode loops that do the
// same GL work as the driver's passes: the same state, programs and
// textures, the same attributes read through the same host arrays.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <map>
#include <utility>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glProgram.h"
#include "bench/bench_rig.h"
#include "host/camera.h"
#include "host/light.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/picture.h"
#include "host/render_spec.h"
#include "host/scene.h"
#include "host/services.h"
#include "host/shapes.h"
#include "host/viewport.h"

namespace bench {

constexpr int kPaintWidth = 640;
constexpr int kPaintHeight = 480;

// Pass kinds the rows name.
enum PaintKind : int { kUntextured = 1, kTextured = 3, kBump = 6, kProgram = 7 };

class PaintRig {
public:
    host::Services services;
    GtkWidget* window = nullptr;
    host::Ref<host::Scene> scene = host::Scene::Create();
    host::Ref<host::Camera> camera = host::Camera::Orthographic(
        {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 10.0f}, 8.0f, 6.0f, 1.0, 100.0);
    host::Viewport viewport{scene.get(), camera.get()};
    Q5GL* gl = nullptr;

    static PaintRig& The() {
        static PaintRig* rig = [] {
            auto* r = new PaintRig;
            if (!r->Start()) {
                std::fprintf(stderr, "benchmark: no display or no GL context\n");
                std::exit(1);
            }
            return r;
        }();
        return *rig;
    }

    // The material of a pass kind.
    host::Material& MaterialOf(int kind) { return *materials_.at(kind); }
    // A lit plane of grid x grid quads (2 grid^2 triangles), with tangents;
    // made on first use, painted with `material`.
    host::Mesh& Plane(int grid, host::Material& material) {
        host::Ref<host::Mesh>& mesh = planes_[grid];
        if (!mesh) {
            mesh = host::shapes::Plane(15, 11, grid, grid).WithTangents().Build();
            if (!mesh) {
                std::fprintf(stderr, "benchmark: the mesh could not be built\n");
                std::exit(1);
            }
        }
        mesh->Record()->defaultMaterial = material.Record();
        return *mesh;
    }
    // Directional lights of the scene (at most GL's 8), in effect from the
    // next Frame.
    void SetLights(int count) {
        while (scene->Lights().Count() > 0)
            scene->RemoveLight(static_cast<LIGHT3D*>(scene->Lights().Item(0)));
        for (int i = 0; i < count; ++i) {
            const float a = float(i) * 0.7f;
            const float c = 1.0f / float(count);
            scene->AddLight(
                host::DirectionalLight({0.3f * std::cos(a), 0.3f * std::sin(a), -1}, {c, c, c}));
        }
    }
    void SetCache(bool on) { gl->SetParam(Q5_PARAM_MESH_CACHE, on ? 1 : 0, Q5_VALUE_UNSIGNED); }

    // Clear (the default state, projection, view and lights) and an object
    // with the identity matrix, at 640 x 480 or 1 x 1.
    void Frame(int width) {
        gl->SetSize(width == 1 ? 1 : kPaintWidth, width == 1 ? 1 : kPaintHeight);
        gl->Clear(0);
        MATRIX3D identity;
        identity.IdentityMatrix();
        gl->SetMatrix(&identity);
    }
    void EndFrame() {
        gl->SetMatrix(nullptr);
        glFinish();
    }
    int32_t Paint(host::Mesh& mesh) {
        const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh.FaceCount());
        return gl->PaintSolid(mesh.Record(), &spec);
    }

private:
    bool Start() {
        gl = StartDriver(services, viewport.Record(), kPaintWidth, kPaintHeight, &window);
        if (gl == nullptr)
            return false;
        camera->SetWindowSize(kPaintWidth, kPaintHeight);
        SetLights(1);
        gl->RenderPhase(RPHASE_BEGIN);
        MakeMaterials();
        return true;
    }

    host::Ref<host::Picture> Texture(int kind, int seed) {
        host::Ref<host::Picture> picture = host::Picture::Create(256, 256, 24);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                picture->SetPixel(x, y,
                                  {uint8_t(x + seed), uint8_t(y), uint8_t((x ^ y) + seed), 255});
        gl->LoadTexture(picture->Record(), true, kind, false);
        pictures_.push_back(picture);
        return picture;
    }

    void MakeMaterials() {
        auto add = [this](int kind, POINT3D diffuse) -> host::Material& {
            materials_[kind] = host::Material::Create(diffuse);
            scene->AddMaterial(materials_[kind].get());
            return *materials_[kind];
        };
        add(kUntextured, {0.8f, 0.6f, 0.4f});
        add(kTextured, {1, 1, 1})
            .SetMap(kMapDiffuse, Texture(kMapDiffuse, 0).get(), 1.0f,
                    MAP3D::kDiffuseModulatesSpecular);
        add(kProgram, {0.8f, 0.6f, 0.4f})
            .SetMap(kMapDiffuse, Texture(kMapDiffuse, 10).get(), 0.5f)
            .SetMap(kMapSpecular, Texture(kMapSpecular, 20).get(), 1.0f);
        add(kBump, {0.8f, 0.6f, 0.4f})
            .SetSpecular({0.3f, 0.3f, 0.3f})
            .SetShininess(10)
            .SetMap(kMapBump, Texture(kMapBump, 30).get(), 1.0f);
    }

    std::map<int, host::Ref<host::Material>> materials_;
    std::map<int, host::Ref<host::Mesh>> planes_;
    std::vector<host::Ref<host::Picture>> pictures_;
};

// A face record's polygon and normal indices, read as the driver reads them.
struct BareFace {
    uint32_t polygon;
    uint32_t normal[3];
    const uint16_t* corners;
};

inline BareFace ReadBareFace(const TOBJ3D* obj, uint32_t f) {
    static const uint16_t plainCorners[3] = {0, 1, 2};
    const FaceRecord& record = obj->faces[f];
    BareFace face;
    face.polygon = record.polygon;
    for (int c = 0; c < 3; ++c)
        face.normal[c] = record.normal[c];
    face.corners =
        obj->cornerOrder != nullptr ? obj->cornerOrder + 3 * std::size_t(f) : plainCorners;
    return face;
}

// The fixed-function passes' GL state: lit, the material's colours, and for
// the textured one its texture on unit 0 modulated (single colour: the
// highlight is tinted by the texture).
inline void SetUpFixedPass(PaintRig& rig, int kind) {
    const bool textured = kind == kTextured;
    MATERIAL3D* m = rig.MaterialOf(kind).Record();
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                  textured ? GL_SINGLE_COLOR : GL_SEPARATE_SPECULAR_COLOR);
    const GLfloat diffuse[4] = {m->diffuse.x, m->diffuse.y, m->diffuse.z, 1.0f};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, textured ? white : diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
    if (textured) {
        glBindTexture(GL_TEXTURE_2D, rig.gl->GetTextureData(m->maps[kMapDiffuse].picture, 0));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    }
}

inline void TakeDownFixedPass(int kind) {
    if (kind == kTextured) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
}

// The fixed passes' triangles through the same host arrays: corner order,
// polygon vertex lists, normal entries, UV channel 0 when textured.
inline void FixedLoop(TOBJ3D* obj, uint32_t first, uint32_t end, bool textured) {
    uint32_t** uvIndices = nullptr;
    float* uvs = nullptr;
    if (textured)
        obj->TexCoordChannel(0, &uvIndices, &uvs);
    glBegin(GL_TRIANGLES);
    for (uint32_t f = first; f < end; ++f) {
        const BareFace face = ReadBareFace(obj, f);
        const uint32_t* vertices = obj->polygonVertices[face.polygon];
        const uint32_t* uvList = uvIndices != nullptr ? uvIndices[face.polygon] : nullptr;
        for (int c = 0; c < 3; ++c) {
            if (uvList != nullptr)
                glTexCoord2fv(uvs + 2 * std::size_t(uvList[face.corners[c]]));
            glNormal3fv(&obj->normalEntries[face.normal[c]].normal->x);
            glVertex3fv(&obj->vertices[vertices[face.corners[c]]].x);
        }
    }
    glEnd();
}

// One program pass of the material's cache (as the driver planned it): its
// programs bound, as many environment parameters uploaded, its textures on
// their units (the phong table after them for a bump pass), lit by the fixed
// pipeline for the unbumped pass, added onto the first pass after it.
inline void SetUpProgramPass(PaintRig& rig, MATERIAL3D* m, const MTLPASS& mp, bool added) {
    Q5GL& gl = *rig.gl;
    const MATERIAL_DATA& md = *m->driverCache;
    static const GLfloat value[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glShadeModel(GL_SMOOTH);
    glEnable(GL_CULL_FACE);
    if (mp.flags & MTLPASS::kLitForPrograms) {
        glEnable(GL_LIGHTING);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        const GLfloat white[4] = {1, 1, 1, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    }
    if (added) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_BLEND);
    }
    if (mp.vertexProgram != nullptr) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        gl.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, mp.vertexProgram->id);
        for (int i = 0; i < mp.vpCount; ++i)
            gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(80 + i), value);
    }
    if (mp.fragmentProgram != nullptr) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        gl.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, mp.fragmentProgram->id);
    }
    for (int i = 0; i < mp.textures; ++i) {
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + i));
        const int kind = mp.unitMap[i];
        glBindTexture(GL_TEXTURE_2D, kind == kMapBump
                                         ? md.normalTexture
                                         : gl.GetTextureData(m->maps[kind].picture, kind));
    }
    if (mp.type == MTLPASS::kBump) {
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + mp.textures));
        glBindTexture(GL_TEXTURE_2D, md.phongTexture);
    }
    gl.glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < mp.fpCount; ++i)
        gl.glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(i), value);
}

inline void TakeDownProgramPass(PaintRig& rig, const MTLPASS& mp, bool added) {
    Q5GL& gl = *rig.gl;
    for (int i = mp.textures + (mp.type == MTLPASS::kBump ? 1 : 0) - 1; i >= 0; --i) {
        gl.glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (mp.fragmentProgram != nullptr) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        gl.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    }
    if (mp.vertexProgram != nullptr) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        gl.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    }
    if (added) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
}

// A program pass's attributes: tangents once per face for a bump pass, then
// per corner each coordinate set from its UV channel, the normal and the
// position.
inline void ProgramLoop(TOBJ3D* obj, uint32_t first, uint32_t end, const MTLPASS& mp, Q5GL& gl) {
    struct Set {
        uint32_t** indices = nullptr;
        float* coords = nullptr;
    } sets[MTLPASS::kMaxUnits];
    const int count = mp.coordSets;
    for (int i = 0; i < count; ++i)
        obj->TexCoordChannel(mp.coordChannel[i], &sets[i].indices, &sets[i].coords);
    const bool tangents = mp.type == MTLPASS::kBump || mp.type == MTLPASS::kBumpReflection;
    glBegin(GL_TRIANGLES);
    for (uint32_t f = first; f < end; ++f) {
        const BareFace face = ReadBareFace(obj, f);
        const uint32_t* vertices = obj->polygonVertices[face.polygon];
        if (tangents) {
            TangentRecord t;
            std::memcpy(&t, &obj->tangents[f], sizeof t);
            const GLfloat b[3] = {t.b.x, t.b.y, t.b.z};
            const GLfloat minusA[3] = {-t.a.x, -t.a.y, -t.a.z};
            gl.glVertexAttrib3fvARB(6, b);
            gl.glVertexAttrib3fvARB(7, minusA);
        }
        for (int c = 0; c < 3; ++c) {
            const uint16_t k = face.corners[c];
            for (int i = 0; i < count; ++i)
                gl.glMultiTexCoord2fvARB(GLenum(GL_TEXTURE0 + i),
                                         sets[i].coords +
                                             2 * std::size_t(sets[i].indices[face.polygon][k]));
            glNormal3fv(&obj->normalEntries[face.normal[c]].normal->x);
            glVertex3fv(&obj->vertices[vertices[k]].x);
        }
    }
    glEnd();
}

// The bare counterpart of one PaintSolid of faces first .. end - 1 in the
// material of `kind`: the same passes with the same state and attributes.
// The material's cache must exist (a driver paint made it).
inline void BarePaint(PaintRig& rig, TOBJ3D* obj, uint32_t first, uint32_t end, int kind) {
    if (kind == kUntextured || kind == kTextured) {
        SetUpFixedPass(rig, kind);
        FixedLoop(obj, first, end, kind == kTextured);
        TakeDownFixedPass(kind);
        return;
    }
    MATERIAL3D* m = rig.MaterialOf(kind).Record();
    const MATERIAL_DATA& md = *m->driverCache;
    for (int i = 0; i < md.numPasses; ++i) {
        SetUpProgramPass(rig, m, md.passes[i], i > 0);
        ProgramLoop(obj, first, end, md.passes[i], *rig.gl);
        TakeDownProgramPass(rig, md.passes[i], i > 0);
    }
}

} // namespace bench
