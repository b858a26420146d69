// Culling and two-sided lighting change only when the culling decision
// changes from one range to the next, which no state query can tell: a
// recorder this program exports stands in front of the plug-in's glEnable,
// glDisable and glLightModeli while a paint runs.
#include "tests/painting/paint_fixture.h"

#include <dlfcn.h>

namespace {

bool gRecording = false;
std::vector<std::string> gCalls;

template <typename Fn> Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void glEnable(GLenum cap) {
    static const auto real = Real<void (*)(GLenum)>("glEnable");
    if (gRecording && cap == GL_CULL_FACE)
        gCalls.push_back("enable cull");
    real(cap);
}

__attribute__((visibility("default"))) void glDisable(GLenum cap) {
    static const auto real = Real<void (*)(GLenum)>("glDisable");
    if (gRecording && cap == GL_CULL_FACE)
        gCalls.push_back("disable cull");
    real(cap);
}

__attribute__((visibility("default"))) void glLightModeli(GLenum name, GLint value) {
    static const auto real = Real<void (*)(GLenum, GLint)>("glLightModeli");
    if (gRecording && name == GL_LIGHT_MODEL_TWO_SIDE)
        gCalls.push_back("two-sided " + std::to_string(value));
    real(name, value);
}

} // extern "C"

namespace painting {
namespace {

class CullingCalls : public PaintTest {};

TEST_F(CullingCalls, ChangeOnlyWhereTheDecisionChanges) {
    // Ranges: one-sided A, one-sided B, two-sided C, two-sided D, one-sided
    // A again; the scene asks for two-sided lighting.
    host::Ref<host::Material> a = NewMaterial({1, 0, 0}), b = NewMaterial({0, 1, 0});
    host::Ref<host::Material> c = NewMaterial({0, 0, 1}), d = NewMaterial({1, 1, 0});
    c->SetTwoSided(true);
    d->SetTwoSided(true);
    host::MeshBuilder builder;
    builder.AddVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    for (int i = 0; i < 5; ++i)
        builder.AddTriangles({0, 1, 2});
    builder.SetDefaultMaterial(a.get())
        .SetPolygonMaterial(1, b.get())
        .SetPolygonMaterial(2, c.get())
        .SetPolygonMaterial(3, d.get());
    host::Ref<host::Mesh> mesh = builder.Build();
    ASSERT_TRUE(mesh) << builder.Error();
    scene->Settings().options |= 1;
    NextFrame();
    StartFrame();

    gRecording = true;
    EXPECT_EQ(PaintAll(*mesh), 1);
    gRecording = false;
    EXPECT_EQ(gCalls, (std::vector<std::string>{
                          "enable cull", "two-sided 0",  // A
                          "disable cull", "two-sided 1", // C
                          "enable cull", "two-sided 0",  // A again
                          "two-sided 0", "disable cull", // the final reset
                      }));
}

} // namespace
} // namespace painting
