// A host that cancels in the middle of a paint, at every point where the
// driver asks it or lets it stop: the paint answers -1, leaves the GL state
// as a complete paint leaves it, makes no GL texture or program that a
// complete paint does not, and the next complete paint draws as before.
#include "tests/painting/paint_fixture.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <functional>
#include <set>
#include <string>

#include "host/context.h"
#include "host/shapes.h"
#include "tests/primitives/gl_calls.h"
#include "tests/support/gl_state.h"

namespace {

using painting::PaintTest;
using q5test::GlStateSnapshot;
using q5test::SameGlState;

constexpr uint32_t kOverlay = 0x08;
// Names probed for textures and programs left behind; a test makes far fewer.
constexpr GLuint kNamesProbed = 256;

// What a paint may leave as its last pass set it (the painting tests' list):
// a cut paint's last pass is another one.
std::set<std::string> SetByTheLastPass() {
    std::set<std::string> left = {"GL_MATRIX_MODE", "GL_BLEND_SRC",
                                  "GL_BLEND_DST",   "GL_ALPHA_TEST_FUNC",
                                  "GL_DEPTH_FUNC",  "unit 0 GL_TEXTURE_BINDING_CUBE_MAP"};
    for (int u = 0; u < 8; ++u)
        left.insert("unit " + std::to_string(u) + " GL_TEXTURE_MATRIX");
    return left;
}

// How the host says stop at check `at`, and keeps saying it.
enum class Stop { kCallbackAnswersZero, kCancelWordSet };

class CancelTest : public PaintTest {
protected:
    void TearDown() override {
        glcalls::Reset();
        if (driver != nullptr)
            driver->hostContext = nullptr;
        PaintTest::TearDown();
    }

    // A fresh progress context on the driver that stops from check `at`
    // on (0: never), counting the checks.
    host::Context& Progress(int at, Stop how) {
        context = host::Context::Create();
        host::Context* progress = context.get();
        context->SetContinue([progress, at, how] {
            const bool stop = at > 0 && progress->ContinueCalls() >= at;
            if (stop && how == Stop::kCancelWordSet)
                progress->SetCancel(true);
            return !(stop && how == Stop::kCallbackAnswersZero);
        });
        driver->hostContext = context->Record();
        return *context;
    }

    // The texture and program names that exist now.
    std::set<GLuint> LiveNames() {
        auto isProgram = reinterpret_cast<PFNGLISPROGRAMARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glIsProgramARB")));
        std::set<GLuint> names;
        for (GLuint name = 1; name < kNamesProbed; ++name) {
            if (glIsTexture(name) == GL_TRUE)
                names.insert(name);
            if (isProgram != nullptr && isProgram(name) == GL_TRUE)
                names.insert(name + kNamesProbed);
        }
        return names;
    }

    host::Ref<host::Context> context;
};

host::Ref<host::Picture> Grey() { return host::Picture::Filled(4, 4, 24, {90, 90, 90, 255}); }

host::Ref<host::Picture> Cube() {
    const host::Colour8 c = {200, 120, 40, 255};
    return host::Picture::CubeFaces(4, {c, c, c, c, c, c});
}

host::Ref<host::Picture> Ramp() {
    host::Ref<host::Picture> heights = host::Picture::Create(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            heights->SetPixel(x, y, {uint8_t(30 * x), uint8_t(30 * x), uint8_t(30 * x), 255});
    return heights;
}

// One material of a paint: its colour and what it draws with.
using MaterialSetUp = std::function<void(host::Material&, PaintTest&)>;

struct SolidCase {
    const char* name;
    // One material per column of a plane; neighbours that differ make ranges.
    std::vector<MaterialSetUp> columns;
    int lights = 1;
};

void PrintTo(const SolidCase& c, std::ostream* out) { *out << c.name; }

class CancelSolid : public CancelTest, public ::testing::WithParamInterface<SolidCase> {
public:
    using PaintTest::Loaded;
};

void Plain(host::Material&, PaintTest&) {}
void Diffuse(host::Material& m, PaintTest& t) {
    m.SetMap(kMapDiffuse, static_cast<CancelSolid&>(t).Loaded(Grey(), kMapDiffuse).get(), 1.0f,
             MAP3D::kDiffuseModulatesSpecular);
}
void Reflection(host::Material& m, PaintTest& t) {
    Diffuse(m, t);
    m.SetMap(kMapReflection, static_cast<CancelSolid&>(t).Loaded(Cube(), kMapReflection).get(),
             0.5f);
}
void Bump(host::Material& m, PaintTest& t) {
    m.SetSpecular({0.5f, 0.5f, 0.5f}).SetShininess(20.0f);
    m.SetMap(kMapBump, static_cast<CancelSolid&>(t).Loaded(Ramp(), kMapBump).get(), 1.0f);
}
void Program(host::Material& m, PaintTest& t) {
    auto& test = static_cast<CancelSolid&>(t);
    m.SetMap(kMapDiffuse, test.Loaded(Grey(), kMapDiffuse).get(), 0.5f);
    m.SetMap(kMapSpecular, test.Loaded(Grey(), kMapSpecular).get(), 1.0f);
}

TEST_P(CancelSolid, AtEveryCheckAnswersMinus1AndLeavesWhatACompletePaintLeaves) {
    const SolidCase& c = GetParam();
    const int columns = int(c.columns.size());
    host::MeshBuilder builder = host::shapes::Plane(8.0f, 4.0f, columns, 1);
    std::vector<host::Ref<host::Material>> materials;
    for (int i = 0; i < columns; ++i) {
        materials.push_back(NewMaterial({0.3f + 0.2f * float(i), 0.5f, 0.7f}));
        c.columns[std::size_t(i)](*materials.back(), *this);
        builder.SetPolygonMaterial(uint32_t(i), materials.back().get());
    }
    builder.SetDefaultMaterial(materials.front().get());
    host::Ref<host::Mesh> mesh = builder.Build();
    ASSERT_TRUE(mesh);
    for (int i = 0; i < c.lights; ++i)
        scene->AddLight(
            host::PointLight({-3.0f + 3.0f * float(i), 1.0f, 6.0f}, {0.8f, 0.8f, 0.8f}));

    // The complete paint: how many checks it makes, what it leaves and draws.
    StartFrame();
    const int checks = [&] {
        host::Context& progress = Progress(0, Stop::kCallbackAnswersZero);
        EXPECT_EQ(PaintAll(*mesh), 1);
        return progress.ContinueCalls();
    }();
    ASSERT_GE(checks, columns) << "one check at least per range";
    const GlStateSnapshot complete = GlStateSnapshot::Take();
    const std::set<GLuint> names = LiveNames();
    const auto column = [&](int i) {
        return PixelOf({-4.0f + 8.0f * (float(i) + 0.5f) / float(columns), 0.0f, 0.0f});
    };
    std::vector<q5test::Rgba> drawn;
    for (int i = 0; i < columns; ++i)
        drawn.push_back(q5test::ReadPixel(column(i).first, column(i).second));

    for (Stop how : {Stop::kCallbackAnswersZero, Stop::kCancelWordSet}) {
        for (int at = 1; at <= checks; ++at) {
            SCOPED_TRACE(std::string(how == Stop::kCancelWordSet ? "cancel word" : "callback") +
                         " at check " + std::to_string(at) + " of " + std::to_string(checks));
            StartFrame();
            Progress(at, how);
            EXPECT_EQ(PaintAll(*mesh), -1);
            // A range whose passes were cut is counted as painted: the check
            // before the next range asks once more.
            EXPECT_LE(context->ContinueCalls(), at + 1) << "went on after the stop";
            EXPECT_TRUE(SameGlState(complete, GlStateSnapshot::Take(), SetByTheLastPass()));
            EXPECT_EQ(q5test::DrainGlErrors(), 0);
        }
    }
    EXPECT_EQ(LiveNames(), names) << "cut paints made or dropped textures or programs";
    EXPECT_EQ(DriverErrors(), std::vector<std::string>{});

    // The caches are whole: a complete paint draws what the first one drew.
    StartFrame();
    Progress(0, Stop::kCallbackAnswersZero);
    EXPECT_EQ(PaintAll(*mesh), 1);
    for (int i = 0; i < columns; ++i)
        EXPECT_TRUE(q5test::PixelMatches(column(i).first, column(i).second, drawn[std::size_t(i)]))
            << "column " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CancelSolid,
    ::testing::Values(SolidCase{"Untextured", {Plain, Plain}},
                      SolidCase{"DiffuseTexture", {Diffuse, Plain}},
                      SolidCase{"ReflectionAdded", {Reflection, Plain}},
                      SolidCase{"BumpTwoLights", {Bump, Plain}, 2},
                      SolidCase{"ProgramPass", {Program, Plain}},
                      SolidCase{"SeveralRanges", {Plain, Diffuse, Program, Reflection, Bump}, 2}),
    [](const ::testing::TestParamInfo<SolidCase>& info) { return std::string(info.param.name); });

// Wireframes: the plain walk stops through the host's stop handler, called
// here after each edge's second vertex; the overlay asks before each of its
// two passes, and a stop inside the first pass ends the paint too.
class CancelWired : public CancelTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CancelTest::SetUp());
        material = NewMaterial({1, 1, 1});
        mesh = host::shapes::Plane(8.0f, 4.0f, 3, 1).SetDefaultMaterial(material.get()).Build();
        ASSERT_TRUE(mesh);
        ASSERT_GT(mesh->EdgeCount(), 2u);
    }

    // Stops the walk after `edges` edges (0: never).
    void StopAfterEdges(uint32_t edges) {
        glcalls::AfterVertex([this, edges](int vertices) {
            if (edges > 0 && vertices == 2 * int(edges))
                context->Stop();
        });
    }

    host::Ref<host::Material> material;
    host::Ref<host::Mesh> mesh;
};

TEST_F(CancelWired, AStopInTheWalkAnswersMinus1AndLeavesWhatACompleteWalkLeaves) {
    for (uint32_t flags : {0u, kOverlay}) {
        SCOPED_TRACE(flags == kOverlay ? "overlay" : "plain");
        StartFrame();
        Progress(0, Stop::kCallbackAnswersZero);
        glcalls::Reset();
        StopAfterEdges(0);
        ASSERT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, flags), 1);
        const GlStateSnapshot complete = GlStateSnapshot::Take();
        const int vertices = glcalls::Vertices();
        ASSERT_EQ(vertices, (flags == kOverlay ? 4 : 2) * int(mesh->EdgeCount()));

        for (uint32_t edges = 1; edges < mesh->EdgeCount(); ++edges) {
            SCOPED_TRACE("stopped after edge " + std::to_string(edges));
            StartFrame();
            Progress(0, Stop::kCallbackAnswersZero);
            glcalls::Reset();
            StopAfterEdges(edges);
            EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, flags), -1);
            EXPECT_EQ(glcalls::Vertices(), 2 * int(edges)) << "drew on after the stop";
            EXPECT_FALSE(context->HasStopHandler());
            EXPECT_TRUE(SameGlState(complete, GlStateSnapshot::Take()));
            EXPECT_EQ(q5test::DrainGlErrors(), 0);
        }
    }
}

TEST_F(CancelWired, TheOverlayStoppedAtEitherCheckAnswersMinus1) {
    StartFrame();
    Progress(0, Stop::kCallbackAnswersZero);
    ASSERT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, kOverlay), 1);
    const GlStateSnapshot complete = GlStateSnapshot::Take();
    for (Stop how : {Stop::kCallbackAnswersZero, Stop::kCancelWordSet}) {
        for (int at = 1; at <= 2; ++at) {
            SCOPED_TRACE(std::string(how == Stop::kCancelWordSet ? "cancel word" : "callback") +
                         " at check " + std::to_string(at));
            StartFrame();
            Progress(at, how);
            glcalls::Reset();
            EXPECT_EQ(driver->PaintWired(mesh->Record(), 0x00FFFFFFul, kOverlay), -1);
            EXPECT_EQ(glcalls::Vertices(), 2 * int(mesh->EdgeCount()) * (at - 1));
            EXPECT_TRUE(SameGlState(complete, GlStateSnapshot::Take()));
            EXPECT_EQ(q5test::DrainGlErrors(), 0);
        }
    }
}

} // namespace
