// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/shading/shading_fixture.h"

#include <GL/glx.h>

// The driver's single entry point, with C linkage so that the name matches the exported one. The
// command selects the action; for kCreateDriver the buffer carries the driver name and the result
// is the new driver's pointer.
extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace shadetest {

namespace {
constexpr uint32_t kCreateDriver = 0x10002;
constexpr int kSecondWindowSize = 32;

template <typename Fn> Fn Lookup(const char* name) {
    return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
} // namespace

void ShadingTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(textest::WhiteBoxTest::SetUp());
    isProgram_ = Lookup<PFNGLISPROGRAMARBPROC>("glIsProgramARB");
    getProgramiv_ = Lookup<PFNGLGETPROGRAMIVARBPROC>("glGetProgramivARB");
    ASSERT_NE(isProgram_, nullptr);
    ASSERT_NE(getProgramiv_, nullptr);
    // A pointer from glXGetProcAddressARB does not prove that the current context supports the
    // function, so the extension flag is checked as well.
    ASSERT_TRUE(gl().mExtFlags & Q5GL::kExtFragmentProgram) << "Mesa without fragment programs";
    // The driver gets a pointer to the fixture's own spec, so a test can change a field and the
    // next driver call sees it.
    gl().mRenderSpec = &spec;
    gl().mLightList = scene.scene->Lights().AsList();
}

// The order matters: material caches first, then the sharing driver, then the window it draws in,
// and the base fixture with the owning driver last.
void ShadingTest::TearDown() {
    // The caches' GL objects go in the owner's context, before it does.
    if (inProcess != nullptr) {
        gl().Activate(true);
        q5_LIST* materials = scene.scene->Materials().AsList();
        for (uint32_t i = 0; i < materials->Count(); ++i) {
            auto* m = static_cast<MATERIAL3D*>(materials->Item(i));
            if (m != nullptr && m->driverCache != nullptr) {
                delete m->driverCache;
                // Clearing the pointer keeps later clean-up of the material from meeting a cache
                // that is already deleted.
                m->driverCache = nullptr;
            }
        }
    }
    if (sharing_ != nullptr)
        sharing_->Release();
    sharing_ = nullptr;
    secondWindow_.reset();
    textest::WhiteBoxTest::TearDown();
}

// The second driver is made on first use and then reused. The checks here are EXPECTs because
// gtest's ASSERT macros need a function that returns void.
Q5GL& ShadingTest::SharingDriver() {
    if (sharing_ == nullptr) {
        secondWindow_ = std::make_unique<q5test::TestWindow>(kSecondWindowSize, kSecondWindowSize);
        char name[] = "viewport_OPENGL";
        sharing_ = reinterpret_cast<Q5GL*>(
            Q5DLLFunc(kCreateDriver, reinterpret_cast<wchar_t*>(name), nullptr));
        EXPECT_NE(sharing_, nullptr);
        if (sharing_ != nullptr) {
            EXPECT_EQ(sharing_->Attach(secondWindow_->area(), scene.viewport->Record(), &gl(), 0),
                      1);
        }
        // Back to the first driver's context, where the tests look.
        gl().Activate(true);
    }
    return *sharing_;
}

host::Ref<host::Material> ShadingTest::NewMaterial(POINT3D diffuse) {
    host::Ref<host::Material> material = host::Material::Create(diffuse);
    // Being in the scene's list is what lets TearDown find the material and delete its cache.
    scene.scene->AddMaterial(material.get());
    return material;
}

// The cache is tied to the program root, not to the driver asking. The by argument counts only on
// the first call for a material; later calls return the existing cache.
MATERIAL_DATA& ShadingTest::Cache(host::Material& material, Q5GL* by) {
    MATERIAL3D* m = material.Record();
    if (m->driverCache == nullptr)
        m->driverCache = new MATERIAL_DATA((by != nullptr ? by : &gl())->ProgramRoot(), m);
    return *m->driverCache;
}

host::Ref<host::Picture> ShadingTest::MapPicture(bool alphaIsTransparency) {
    // Red and green reach at most 60 x 3 = 180, which fits a byte, and each of the 16 pixels has
    // its own colour.
    host::Ref<host::Picture> picture = textest::MakePicture(4, 4, 32, [](int x, int y) {
        return host::Colour8{uint8_t(60 * x), uint8_t(60 * y), 90, 255};
    });
    if (alphaIsTransparency)
        picture->Record()->flags |= TPicture::kAlphaIsTransparency;
    return picture;
}

bool ShadingTest::IsProgram(GLuint id) { return isProgram_(id) == GL_TRUE; }

GLint ShadingTest::BoundProgram(GLenum target) {
    // Starting from -1 separates a query that wrote nothing from 0, which means that no program is
    // bound.
    GLint bound = -1;
    getProgramiv_(target, GL_PROGRAM_BINDING_ARB, &bound);
    return bound;
}

std::string ShadingTest::GlErrorOf(GLenum target, const std::string& text) {
    auto gen = Lookup<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    auto bind = Lookup<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    auto load = Lookup<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    auto remove = Lookup<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
    GLuint id = 0;
    gen(1, &id);
    bind(target, id);
    load(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    std::string error;
    if (position != -1)
        error = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    // The error string was copied above, so the program can go. Deleting it while bound also
    // resets the binding to 0, and the drain removes the GL error raised by a failed load before a
    // test checks for errors.
    remove(1, &id);
    q5test::DrainGlErrors();
    return error;
}

} // namespace shadetest
