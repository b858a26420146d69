// Host answers checked against real GL: the camera's screen-to-raster
// conversion under the frame's projection and model-view, the cube
// projection as GL samples it from a cube map, and read-back rows copied as
// the driver copies them.
#include <GL/gl.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "host/camera.h"
#include "host/picture.h"
#include "tests/support/frame_rules.h"
#include "tests/support/glx_window.h"

namespace {

using host::Camera;
using host::Picture;
using host::Ref;

// Lets a real GL context confirm what the host code computes. The raster test loads a camera's
// frame matrices, converts window positions with ScreenToRaster and expects glRasterPos3f to
// return to them. The cube test uploads the six projected faces and looks up known directions, and
// the read-back test copies GL rows into a picture and inspects the saved image. Each test opens
// its own GLX window and is skipped where no context can be had, so a run without a display tells
// nothing about these conversions.
constexpr double kPi = 3.14159265358979323846;

// The frame's GL state as the driver sets it up for a camera: viewport,
// projection with the frame's depth margin, the half turn and the view
// matrix, loaded from the frame rules.
void SetUpFrame(q5_CAMERA& c, const Camera::Window& w) {
    // A raster position goes through the model-view, the projection and the viewport in turn, so
    // all three have to match the camera and window given to the conversion.
    glViewport(0, 0, w.width, w.height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(q5test::ExpectedFrameProjection(c, w).data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(q5test::ExpectedFrameModelView(c).data());
}

struct RasterCase {
    const char* what;
    Ref<Camera> camera;
    Camera::Window window;
};

class RasterConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is a member so that its context lasts through the test body. Its 64 x 64 size
        // may be smaller than the viewports used, because only raster positions are queried and no
        // pixels are read.
        gl_ = std::make_unique<q5test::GlxWindow>(64, 64);
        if (!gl_->Ok())
            GTEST_SKIP() << "no GLX context on this display";
    }
    std::unique_ptr<q5test::GlxWindow> gl_;
};

TEST_F(RasterConversion, TextPositionsLandOnTheirWindowPixel) {
    std::vector<RasterCase> cases;
    {
        Camera::Window w;
        w.width = 640, w.height = 480;
        cases.push_back({"perspective, margin from the distances",
                         Camera::Perspective({0, -50, 10}, {0, 0, 0}, {0, 0, 1}, 0.6, 10, 1000),
                         w});
    }
    {
        Camera::Window w;
        w.width = 300, w.height = 200;
        cases.push_back({"perspective, margin clamped by a near of 1",
                         Camera::Perspective({20, 15, 5}, {0, 0, 1}, {0, 0, 1}, 0.4, 1, 1000), w});
    }
    {
        Camera::Window w;
        w.width = 400, w.height = 400;
        w.subView = true, w.shiftX = 0.5f, w.shiftY = -0.25f, w.zoomX = 2, w.zoomY = 2;
        cases.push_back({"perspective sub-view",
                         Camera::Perspective({0, -30, 0}, {0, 0, 0}, {0, 0, 1}, 0.7, 5, 200), w});
    }
    {
        Camera::Window w;
        w.width = 400, w.height = 300;
        cases.push_back({"orthographic",
                         Camera::Orthographic({0, 0, 40}, {0, 0, 0}, {0, 1, 0}, 8, 6, 10, 100), w});
    }
    {
        Camera::Window w;
        w.width = 200, w.height = 150;
        w.subView = true;
        Ref<Camera> c = Camera::Orthographic({-30, 0, 0}, {0, 0, 0}, {0, 0, 1}, 8, 6, 1, 80);
        c->SetOrthoRect(-2, 6, -1, 5);
        cases.push_back({"orthographic sub-view", c, w});
    }
    for (RasterCase& c : cases) {
        // The camera gets the same window as the GL viewport; with different sizes the conversion
        // and GL would disagree.
        c.camera->SetWindow(c.window);
        q5_CAMERA* record = c.camera->Record();
        SetUpFrame(*record, c.window);
        const int W = c.window.width, H = c.window.height;
        // Text rectangles (left, top) as the driver passes them, and the
        // window's corner pixels.
        const double points[][2] = {
            {10 + 1.5, 20 + 10.5}, {0 + 1.5, 0 + 10.5}, {W - 40 + 1.5, H - 12 + 10.5}, {0.5, 0.5},
            {W - 0.5, H - 0.5},    {W / 2.0, H / 2.0}};
        for (const auto& xy : points) {
            POINT3D p{float(xy[0]), float(xy[1]), 0.1f};
            // Replaces the window position and depth in p with the point to hand to GL.
            record->ScreenToRaster(&p); // position 11
            glRasterPos3f(p.x, p.y, p.z);
            GLint valid = 0;
            glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
            // A clipped position is invalid and its coordinates mean nothing, so the test stops
            // here. The corner points lie half a pixel inside the view and must survive clipping.
            ASSERT_TRUE(valid) << c.what << " at " << xy[0] << "," << xy[1];
            GLfloat raster[4];
            glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
            EXPECT_NEAR(raster[0], xy[0], 2e-3) << c.what;
            // In the 480 pixel high window, a y of 30.5 from the top must come back as 449.5.
            EXPECT_NEAR(raster[1], H - xy[1], 2e-3) << c.what << " (GL counts y from the bottom)";
            // The depth of 0.1 given with the window position has to come back as the raster
            // depth.
            EXPECT_NEAR(raster[2], 0.1, 1e-4) << c.what;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Cube projection ------------------------------------------------------------

uint8_t Encode(double c) { return uint8_t(std::lround(127.5 + 127.5 * c)); }

// A panorama whose colour encodes its direction (see Picture::CubeProjection
// for the mapping of pixels to directions).
Ref<Picture> DirectionPanorama(int32_t w, int32_t h) {
    Ref<Picture> p = Picture::Create(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Samples at pixel centres. Longitude falls from nearly pi at the left to nearly -pi
            // at the right, and latitude from nearly pi / 2 in the top row to nearly -pi / 2 in
            // the bottom row. The middle of the picture therefore looks along +x, which encodes as
            // about 255, 128, 128.
            const double lon = kPi * (1.0 - 2.0 * (x + 0.5) / w);
            const double lat = kPi * (0.5 - (y + 0.5) / h);
            p->SetPixel(x, y,
                        {Encode(std::cos(lat) * std::cos(lon)),
                         Encode(std::cos(lat) * std::sin(lon)), Encode(std::sin(lat)), 255});
        }
    return p;
}

TEST(CubeProjectionInGl, CubeMapLookupsSeeThePanoramasDirections) {
    const int kPoints = 64;
    q5test::GlxWindow gl(kPoints, 1);
    if (!gl.Ok())
        GTEST_SKIP() << "no GLX context on this display";

    Ref<Picture> chain = DirectionPanorama(512, 256)->CubeProjection(32);
    ASSERT_TRUE(chain);
    // Where the driver uploads each face name.
    const struct {
        const char* name;
        GLenum target;
    } table[] = {
        {"posx", GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {"negx", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
        {"negz", GL_TEXTURE_CUBE_MAP_POSITIVE_Y}, {"posz", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
        {"posy", GL_TEXTURE_CUBE_MAP_POSITIVE_Z}, {"negy", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
    };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    int uploaded = 0;
    for (const Picture* face = chain.get(); face != nullptr; face = face->Next())
        for (const auto& entry : table)
            if (face->Name() == std::wstring(entry.name, entry.name + 4)) {
                // The picture's bytes are in blue, green, red order, hence GL_BGR; GL_RGB is only
                // the format GL stores.
                glTexImage2D(entry.target, 0, GL_RGB, face->Width(), face->Height(), 0, GL_BGR,
                             GL_UNSIGNED_BYTE, face->Record()->bits);
                ++uploaded;
            }
    // A face with an unknown name is not uploaded, and a cube map lacking a face is incomplete and
    // cannot be sampled, so the count is checked before drawing.
    ASSERT_EQ(uploaded, 6);
    // The default minifying filter needs mipmaps, which are not uploaded here, so the texture
    // would be incomplete without this. Nearest sampling also keeps neighbouring texels from
    // mixing.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_CUBE_MAP);
    // Replacing makes the pixel the bare texel, independent of the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    glViewport(0, 0, kPoints, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, so the point at i + 0.5 fills exactly pixel i and the results can be
    // read back by index.
    glOrtho(0, kPoints, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);

    // Directions spread over the sphere (a Fibonacci spiral), in host terms.
    std::vector<std::array<double, 3>> directions;
    glBegin(GL_POINTS);
    for (int i = 0; i < kPoints; ++i) {
        // z runs from 1 - 1/64 down to -(1 - 1/64), so no direction is exactly a pole and the
        // radius below stays above zero.
        const double z = 1.0 - (2.0 * i + 1.0) / kPoints;
        const double r = std::sqrt(1.0 - z * z), a = i * kPi * (3.0 - std::sqrt(5.0));
        const std::array<double, 3> h = {r * std::cos(a), r * std::sin(a), z};
        directions.push_back(h);
        // The coordinate must be set before the vertex that uses it. Host up (0, 0, 1) becomes (0,
        // -1, 0), the negative y face, where the table puts "posz".
        glTexCoord3d(h[0], -h[2], h[1]); // host (x, y, z) is GL's (x, -z, y)
        glVertex2d(i + 0.5, 0.5);
    }
    glEnd();
    glDisable(GL_TEXTURE_CUBE_MAP);

    std::vector<GLubyte> pixels(kPoints * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kPoints, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int i = 0; i < kPoints; ++i) {
        // Nearest texels of 32-texel faces: a few levels of error.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixels[4 * i + k], Encode(directions[i][k]), 8)
                << "direction " << directions[i][0] << ", " << directions[i][1] << ", "
                << directions[i][2] << " channel " << k;
    }
}

// Read-back ------------------------------------------------------------------

TEST(ReadBackRows, CopyingGlRowIIntoRowHMinus1MinusIKeepsThePictureUpright) {
    const int W = 7, H = 6;
    q5test::GlxWindow gl(W, H);
    if (!gl.Ok())
        GTEST_SKIP() << "no GLX context on this display";
    // GL's lower half blue, upper half red.
    glViewport(0, 0, W, H);
    // glClear respects the scissor box, so two clears with different boxes colour the two halves.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, W, H / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, H / 2, W, H - H / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Ref<Picture> picture = Picture::Create(W, H, 24);
    // Seven pixels of three bytes make 21, which GL pads to 24 under the pack alignment of 4. The
    // picture's stride must agree, or the rows would drift apart in the buffer.
    const int stride = Picture::StrideFor(W, 24);
    std::vector<uint8_t> buffer(std::size_t(stride) * H);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, W, H, GL_BGR, GL_UNSIGNED_BYTE, buffer.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // GL's row 0 is the bottom one and goes to row 5 of the picture, while GL's row 5, which is
    // red, goes to row 0.
    for (int i = 0; i < H; ++i) // as the driver's read-back copies
        std::memcpy(picture->Record()->Row(H - 1 - i), &buffer[std::size_t(i) * stride],
                    std::size_t(stride));

    // An image viewer's top row is red.
    char dir[] = "/tmp/q5readbackXXXXXX";
    // mkdtemp writes the generated name over the X characters, so dir has to be a writable array.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/frame.png";
    std::string error;
    ASSERT_TRUE(picture->Save(path, &error)) << error;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    ASSERT_NE(pixbuf, nullptr);
    const guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    // The pixbuf stores red first, so offset 0 is red and offset 2 is blue. Its own row stride
    // locates the last row, because it need not equal the picture's.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[std::size_t(H - 1) * rowstride + 0], 0);
    EXPECT_EQ(px[std::size_t(H - 1) * rowstride + 2], 255);
    g_object_unref(pixbuf);
    // rmdir removes only an empty directory, so the file goes first.
    std::remove(path.c_str());
    rmdir(dir);
}

} // namespace
