// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/shading/shading_fixture.h"
#include "plugin/q5_constants.h"

#include <GL/glx.h>

// The buffer parameter is wide whatever the command, which is why NewView has to cast the narrow
// driver name it passes.
extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace shadetest {

namespace {
constexpr int kSecondWindowSize = 32;

// glXGetProcAddressARB may return a non-null pointer for a function the context does not support,
// so SetUp checks the driver's extension flag besides the pointers.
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
    ASSERT_TRUE(gl().mExtFlags & Q5GL::kExtFragmentProgram) << "Mesa without fragment programs";
    // The driver is given the address of the member, so a test that changes `spec` changes what
    // the driver reads.
    gl().mRenderSpec = &spec;
    gl().mLightList = scene.scene->Lights().AsList();
}

void ShadingTest::TearDown() {
    // The caches' GL objects go in their owners' contexts, before they do.
    if (inProcess != nullptr) {
        gl().Activate(true);
        q5_LIST* materials = scene.scene->Materials().AsList();
        for (uint32_t i = 0; i < materials->Count(); ++i) {
            auto* m = static_cast<MATERIAL3D*>(materials->Item(i));
            if (m != nullptr && m->driverCache != nullptr) {
                // A cache may belong to another view's driver than gl(). The guard makes the
                // owner's context current for the delete, and its scope ends with this material.
                ContextGuard owner(*m->driverCache->gl);
                delete m->driverCache;
                m->driverCache = nullptr;
            }
        }
    }
    // The views go after the caches, whose `gl` may point to one of their drivers. ReleaseView
    // erases the entry it is given, which ends the loop.
    while (!views_.empty())
        ReleaseView(views_.back().driver);
    sharing_ = nullptr;
    textest::WhiteBoxTest::TearDown();
}

Q5GL* ShadingTest::NewView(Q5GL* share) {
    View view{std::make_unique<q5test::TestWindow>(kSecondWindowSize, kSecondWindowSize), nullptr};
    // The entry point takes a non-const pointer, so the literal is copied into a local array. The
    // cast only satisfies the signature; the bytes stay narrow.
    char name[] = Q5_DRIVER_NAME;
    view.driver = reinterpret_cast<Q5GL*>(
        Q5DLLFunc(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(name), nullptr));
    EXPECT_NE(view.driver, nullptr);
    if (view.driver == nullptr)
        return nullptr;
    EXPECT_EQ(view.driver->Attach(view.window->area(), scene.viewport->Record(), share, 0), 1);
    // An own view became the scene's driver; the first stays the one the
    // tests look at.
    scene.scene->Record()->driver = &gl();
    view.driver->mRenderSpec = &spec;
    view.driver->mLightList = gl().mLightList;
    // Read before the move, after which `view` is not to be used.
    Q5GL* driver = view.driver;
    views_.push_back(std::move(view));
    // Whichever context attaching left current, the test goes on in the first driver's.
    gl().Activate(true);
    return driver;
}

void ShadingTest::ReleaseView(Q5GL* driver) {
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (it->driver == driver) {
            // The driver is released while its window still exists; erasing the entry then
            // destroys the window. The erase also invalidates `it`, hence the break.
            driver->Release();
            views_.erase(it);
            break;
        }
    }
    if (inProcess != nullptr)
        gl().Activate(true);
}

Q5GL& ShadingTest::SharingDriver() {
    if (sharing_ == nullptr)
        sharing_ = NewView(&gl());
    return *sharing_;
}

host::Ref<host::Material> ShadingTest::NewMaterial(POINT3D diffuse) {
    host::Ref<host::Material> material = host::Material::Create(diffuse);
    scene.scene->AddMaterial(material.get());
    return material;
}

// `by` counts only when the cache is made: later calls return the same cache whoever asks. The
// owner is the root, so a sharing driver's cache belongs to gl().
MATERIAL_DATA& ShadingTest::Cache(host::Material& material, Q5GL* by) {
    MATERIAL3D* m = material.Record();
    if (m->driverCache == nullptr)
        m->driverCache = new MATERIAL_DATA((by != nullptr ? by : &gl())->ProgramRoot(), m);
    return *m->driverCache;
}

host::Ref<host::Picture> ShadingTest::MapPicture(bool alphaIsTransparency) {
    host::Ref<host::Picture> picture = textest::MakePicture(4, 4, 32, [](int x, int y) {
        return host::Colour8{uint8_t(60 * x), uint8_t(60 * y), 90, 255};
    });
    if (alphaIsTransparency)
        picture->Record()->flags |= TPicture::kAlphaIsTransparency;
    return picture;
}

bool ShadingTest::IsProgram(GLuint id) { return isProgram_(id) == GL_TRUE; }

GLint ShadingTest::BoundProgram(GLenum target) {
    // No program name is negative, so -1 tells a query that wrote nothing from 0, the answer for
    // no program bound.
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
    // GL sets the position to -1 when the text loaded, and to the byte offset of the error
    // otherwise.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    std::string error;
    // Copied at once, because GL owns the string and a later load may replace it.
    if (position != -1)
        error = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    // Deleting the bound program sets the target's binding back to 0. The drain then removes the
    // error a refused text raised, so that a test does not take it for the driver's.
    remove(1, &id);
    q5test::DrainGlErrors();
    return error;
}

} // namespace shadetest
