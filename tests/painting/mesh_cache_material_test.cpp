// The static-mesh cache's buffers go with the material they were painted
// with (OnMaterialDelete, which no host path reaches but scene-done),
// white-box: the driver's objects linked into the test.
#include "tests/textures/whitebox_fixture.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include "host/mesh.h"
#include "host/mesh_builder.h"
#include "host/render_spec.h"
#include "host/shapes.h"

namespace painting {
namespace {

// Checks that deleting a material frees the mesh cache's buffers for the range painted with it and
// leaves another material's range alone. SetUp opens a small frame on the in-process driver and
// looks up glIsBufferARB, which LiveBuffers uses to count buffers after each step. The test paints
// a two-material plane with the cache on, deletes one material and paints again.
class MeshCacheMaterial : public textest::WhiteBoxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WhiteBoxTest::SetUp());
        isBuffer_ = reinterpret_cast<PFNGLISBUFFERARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glIsBufferARB")));
        ASSERT_NE(isBuffer_, nullptr);
        gl().RenderPhase(RPHASE_BEGIN);
        gl().SetSize(64, 64);
        gl().Clear(0);
        MATRIX3D identity;
        identity.IdentityMatrix();
        gl().SetMatrix(&identity);
    }
    void TearDown() override {
        // A SetUp that failed early may leave no driver. Otherwise the scene is ended before the
        // base class takes the driver down.
        if (inProcess != nullptr)
            gl().Notify(DNOTIFY_SCENE_DONE, 0);
        WhiteBoxTest::TearDown();
    }
    int LiveBuffers() {
        int live = 0;
        // Counts names up to 256, far above the four buffers expected here.
        for (GLuint name = 1; name <= 256; ++name)
            live += isBuffer_(name) ? 1 : 0;
        return live;
    }

    PFNGLISBUFFERARBPROC isBuffer_ = nullptr;
};

TEST_F(MeshCacheMaterial, ADeletedMaterialTakesItsRangesBuffers) {
    host::Ref<host::Material> red = host::Material::Create({1, 0, 0});
    host::Ref<host::Material> blue = host::Material::Create({0, 0, 1});
    scene.scene->AddMaterial(red.get());
    scene.scene->AddMaterial(blue.get());
    // Two ranges of 256 faces.
    host::MeshBuilder b = host::shapes::Plane(8, 6, 16, 16);
    // The plane has 16 x 16 = 256 quads of two faces: quads 0 to 127 are red, 128 to 255 blue.
    for (uint32_t q = 0; q < 256; ++q)
        b.SetPolygonMaterial(q, q < 128 ? red.get() : blue.get());
    host::Ref<host::Mesh> mesh = b.Build();
    ASSERT_TRUE(mesh) << b.Error();
    const RENDER_SPEC spec = host::MakeRenderSpec(0, mesh->FaceCount());

    ASSERT_EQ(gl().SetParam(Q5_PARAM_MESH_CACHE, 1, Q5_VALUE_UNSIGNED), 1);
    EXPECT_EQ(gl().PaintSolid(mesh->Record(), &spec), 1);
    EXPECT_EQ(LiveBuffers(), 4) << "two buffers for each range";
    gl().OnMaterialDelete(red->Record());
    EXPECT_EQ(LiveBuffers(), 2) << "the other material's range keeps its buffers";
    // The blue range still has its two buffers, so two new ones for red bring the count back to
    // four.
    EXPECT_EQ(gl().PaintSolid(mesh->Record(), &spec), 1);
    EXPECT_EQ(LiveBuffers(), 4) << "the range is cached again";
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});
}

} // namespace
} // namespace painting
