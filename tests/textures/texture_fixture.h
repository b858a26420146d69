// Shared pieces of the texture tests: a driver attached to a realised window
// showing a host scene, host pictures with known pixels, a spy on the
// pictures' copy operations, and texture read-back.
#pragma once

// gtest first: X11's None and Bool macros would break its declarations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glTxt.h"
#include "host/camera.h"
#include "host/material.h"
#include "host/picture.h"
#include "host/scene.h"
#include "host/viewport.h"
#include "tests/support/gl_probe.h"
#include "tests/support/gtk_view.h"
#include "tests/support/plugin_fixture.h"

namespace textest {

// A scene with the host's default settings, shown through a viewport.
struct TestScene {
    TestScene();
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    SceneSettings& Settings() { return scene->Settings(); }

    host::Ref<host::Scene> scene;
    host::Ref<host::Camera> camera;
    std::unique_ptr<host::Viewport> viewport;
};

// The plug-in, loaded as a host loads it, attached to a window. The window
// is declared before the driver so the driver goes first.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    host::Services& services() { return plugin.services(); }
    std::vector<std::string> DriverErrors();
    std::vector<std::string> HostMessages();
    void ClearMessages();

    q5test::LoadedPlugin plugin;
    std::unique_ptr<q5test::TestWindow> window;
    TestScene scene;
    DRIVER3D* driver = nullptr;
};

// Pictures a test made. Before the driver goes, the fixtures unload what
// they still have loaded, so no texture record outlives its picture.
host::Ref<host::Picture> Track(host::Ref<host::Picture> picture);
void UnloadTracked(DRIVER3D& driver);

// A picture whose pixel (x, y), y counted from the top, is colour(x, y);
// tracked.
host::Ref<host::Picture> MakePicture(int width, int height, int bits,
                                     const std::function<host::Colour8(int, int)>& colour);
// Distinct colours everywhere, so order faults show.
host::Colour8 Pattern(int x, int y);
host::Ref<host::Picture> PatternPicture(int width, int height, int bits);

// Counts what the driver asks of pictures. Installed on a picture, it also
// follows the copies it hands out, so conversions of copies are counted.
class CopySpy {
public:
    CopySpy();
    ~CopySpy();
    CopySpy(const CopySpy&) = delete;
    CopySpy& operator=(const CopySpy&) = delete;

    void Watch(host::Picture* picture);
    int resizedCopies = 0;
    int conversions = 0;
    std::vector<int> copyModes;
    // Run inside the face query, as a host that draws with GL there would.
    std::function<void()> duringFaceQuery;
};

// A texture level as GL holds it.
struct TexImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes; // rows bottom-up (GL's t = 0 first), tight
    // The bytes of texel (s, t).
    const uint8_t* Texel(int s, int t, int size) const {
        return &bytes[(std::size_t(t) * std::size_t(width) + std::size_t(s)) * std::size_t(size)];
    }
};

// Reads level `level` of `target` (GL_TEXTURE_2D or a cube face) of texture
// `name` in `format` (GL_RGBA, GL_ALPHA...); binds `name` on the active unit.
TexImage ReadTexture(GLuint name, GLenum target, GLenum format, int level = 0);
GLint TexParameter(GLuint name, GLenum bindTarget, GLenum parameter);

} // namespace textest
