// The fixture of the bump tests that paint through the plug-in: a plane
// facing +z under the painting tests' orthographic camera, bump-mapped
// materials, and what the bump programs compute at a window pixel
// (bump_oracle).
#pragma once

#include "tests/painting/paint_fixture.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "drvOpenGL/glMaterialData.h"
#include "tests/bump/bump_oracle.h"

namespace bumptest::paint {

using q5test::Rgba;

constexpr uint8_t kFlatTexel[3] = {128, 128, 255};
const POINT3D kDiffuse{0.8f, 0.6f, 0.4f};
const POINT3D kSpecular{0.3f, 0.3f, 0.3f};
constexpr float kShininess = 10.0f;
// The orthographic camera of the painting tests.
const Vec3 kEye{0, 0, 10};

class BumpPaint : public painting::PaintTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(painting::PaintTest::SetUp());
        // Mesa's GL without the fragment programs would draw the fixed passes.
        ASSERT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))
                      .find("GL_ARB_fragment_program"),
                  std::string::npos);
    }

    // A grey picture whose pixel (x, y), y from the top, has height h(x, y).
    host::Ref<host::Picture> HeightField(int size, const std::function<uint8_t(int, int)>& h) {
        host::Ref<host::Picture> picture = host::Picture::Create(size, size, 24);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t v = h(x, y);
                picture->SetPixel(x, y, host::Colour8{v, v, v, 255});
            }
        return picture;
    }

    // A bump-mapped material without other maps, its bump picture loaded.
    host::Ref<host::Material> BumpMaterial(host::Ref<host::Picture> field, float amount = 1.0f) {
        host::Ref<host::Material> m = NewMaterial(kDiffuse);
        m->SetSpecular(kSpecular).SetShininess(kShininess);
        m->SetMap(kMapBump, Loaded(field, kMapBump).get(), amount);
        return m;
    }

    // A plane of side 8 facing +z, `cells` x `cells` quads, the material's.
    host::Ref<host::Mesh> Plane(host::Material& m, int cells) {
        host::MeshBuilder b = host::shapes::Plane(8.0f, 8.0f, cells, cells);
        b.SetDefaultMaterial(&m);
        host::Ref<host::Mesh> mesh = b.Build();
        EXPECT_NE(mesh.get(), nullptr) << b.Error();
        return mesh;
    }

    // The world point on z = 0 at the centre of window pixel (x, y), under
    // the frame's orthographic matrices.
    Vec3 WorldOf(int x, int y) {
        const frame::Matrix m = frame::Multiply(q5test::GetMatrix(GL_PROJECTION_MATRIX),
                                                q5test::GetMatrix(GL_MODELVIEW_MATRIX));
        GLint view[4];
        glGetIntegerv(GL_VIEWPORT, view);
        const double nx = (x + 0.5 - view[0]) / view[2] * 2.0 - 1.0;
        const double ny = (y + 0.5 - view[1]) / view[3] * 2.0 - 1.0;
        // nx = m0 X + m4 Y + m12, ny = m1 X + m5 Y + m13 (w = 1, z = 0).
        const double det = m[0] * m[5] - m[4] * m[1];
        const double bx = nx - m[12], by = ny - m[13];
        return {(bx * m[5] - m[4] * by) / det, (m[0] * by - bx * m[1]) / det, 0.0};
    }

    // What one bump pass computes at world point p of the painted mesh: the
    // vertex outputs of the face that holds p, interpolated. The face's
    // tangent record, unless `frame` gives the tangents to use.
    VertexOut Interpolated(host::Mesh& mesh, Vec3 p, const ProgramLight& light,
                           const TangentRecord* frame = nullptr) {
        const TOBJ3D* record = mesh.Record();
        for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
            Vec3 v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = FromPoint(record->vertices[mesh.FaceVertex(f, c)]);
            const double d =
                (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y);
            const double w0 =
                ((v[1].y - v[2].y) * (p.x - v[2].x) + (v[2].x - v[1].x) * (p.y - v[2].y)) / d;
            const double w1 =
                ((v[2].y - v[0].y) * (p.x - v[2].x) + (v[0].x - v[2].x) * (p.y - v[2].y)) / d;
            const double w2 = 1.0 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            EXPECT_NE(record->tangents, nullptr) << "the bump pass made no tangents";
            const TangentRecord t = frame != nullptr              ? *frame
                                    : record->tangents != nullptr ? record->tangents[f]
                                                                  : TangentRecord{};
            VertexOut out[3];
            for (int c = 0; c < 3; ++c) {
                const Corner corner{v[c], {0, 0, 1}, FromPoint(t.a), FromPoint(t.b)};
                out[c] = BumpVertex(corner, kEye, light);
            }
            return bumptest::Blend(out[0], out[1], out[2], w0, w1, w2);
        }
        ADD_FAILURE() << "no face under " << p.x << ", " << p.y;
        return {};
    }

    // The material's normal map as GL holds it: RGBA rows from t = 0.
    std::vector<uint8_t> NormalTexture(host::Material& m, int* width, int* height) {
        const MATERIAL_DATA* md = m.Record()->driverCache;
        EXPECT_NE(md, nullptr);
        *width = *height = 0;
        if (md == nullptr || md->normalTexture == 0)
            return {};
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, md->normalTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
        std::vector<uint8_t> rgba(std::size_t(*width) * std::size_t(*height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        return rgba;
    }

    // The texel of the material's normal map that covers (u, v).
    std::array<uint8_t, 3> NormalTexel(host::Material& m, double u, double v) {
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = NormalTexture(m, &w, &h);
        if (rgba.empty())
            return {0, 0, 0};
        const int s = std::min(int(u * w), w - 1), t = std::min(int(v * h), h - 1);
        const uint8_t* texel = &rgba[(std::size_t(t) * std::size_t(w) + std::size_t(s)) * 4];
        return {texel[0], texel[1], texel[2]};
    }

    static Terms MaterialTerms(POINT3D constant = {0, 0, 0}) {
        return {FromPoint(kDiffuse), FromPoint(kSpecular), FromPoint(constant), kShininess};
    }

    static Rgba ToRgba(Vec3 c) {
        return painting::ToRgba(POINT3D{float(c.x), float(c.y), float(c.z)});
    }
    static Vec3 Saturated(Vec3 c) {
        auto one = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
        return {one(c.x), one(c.y), one(c.z)};
    }
    static double Brightness(const Rgba& c) { return c.r + c.g + c.b; }
};

inline ProgramLight PointAt(Vec3 position, Vec3 colour = {1, 1, 1}) {
    ProgramLight light;
    light.position = position;
    light.colour = colour;
    return light;
}

inline LIGHT3D PointRecord(const ProgramLight& l) {
    return host::PointLight({float(l.position.x), float(l.position.y), float(l.position.z)},
                            {float(l.colour.x), float(l.colour.y), float(l.colour.z)});
}

} // namespace bumptest::paint
