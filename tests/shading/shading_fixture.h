// White-box fixture of the shading tests: the driver's objects linked into
// the test, attached to a window, with the program entry points a test needs
// to look at what the driver made.
#pragma once

#include "tests/textures/whitebox_fixture.h"

#include <GL/glext.h>
#include <string>

#include "drvOpenGL/glMaterialData.h"
#include "host/render_spec.h"

namespace shadetest {

class ShadingTest : public textest::WhiteBoxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Another driver of the same module, attached to a window of its own,
    // sharing `gl()`'s objects; released by TearDown.
    Q5GL& SharingDriver();

    // A material of the scene; its cache (made on first use, owned by `by`'s
    // root as a painting driver makes it) goes before the driver does.
    host::Ref<host::Material> NewMaterial(POINT3D diffuse = {0.8f, 0.8f, 0.8f});
    MATERIAL_DATA& Cache(host::Material& material, Q5GL* by = nullptr);
    // A picture for a map (4 x 4, opaque, tracked).
    host::Ref<host::Picture> MapPicture(bool alphaIsTransparency = false);

    bool IsProgram(GLuint id);
    bool IsTexture(GLuint id) { return glIsTexture(id) == GL_TRUE; }
    GLint BoundProgram(GLenum target);
    uint32_t ProgramCount() { return gl().mProgramList->Count(); }
    // What GL says about text for target, compiled apart from the driver:
    // the error string (empty when it compiles).
    std::string GlErrorOf(GLenum target, const std::string& text);

    // What the paint being made shows: textures on, the scene's lights.
    RENDER_SPEC spec = host::MakeRenderSpec(0, 0);

private:
    PFNGLISPROGRAMARBPROC isProgram_ = nullptr;
    PFNGLGETPROGRAMIVARBPROC getProgramiv_ = nullptr;
    std::unique_ptr<q5test::TestWindow> secondWindow_;
    Q5GL* sharing_ = nullptr;
};

// A small fragment program that compiles: one colour out.
constexpr const char kPlainFragment[] = "!!ARBfp1.0\r\nMOV result.color,fragment.color;\r\nEND\r\n";

} // namespace shadetest
