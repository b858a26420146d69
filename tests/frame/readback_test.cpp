// Reading a presented frame back into a host picture. Compiled twice: as it
// is, and in a program whose GL reports version 1.1, which reads RGB and
// exchanges red and blue itself.
#include "tests/frame/frame_fixture.h"

#include <GL/gl.h>
#include <cstring>
#include <vector>

#include "drvOpenGL/Q5GL.h"
#include "host/picture.h"

namespace frame {
namespace {

// An odd width, so that 24-bit rows carry padding: 101 x 3 = 303 bytes in a
// 304-byte row.
class ReadBack : public FrameTest {
protected:
    ReadBack() {
        width = 101;
        height = 50;
    }

    // A gradient and a marker in the bottom-left corner, so that both the
    // row order and the column order show.
    void DrawFrame() {
        scene->Settings2().secondBackground = 0x00F00A14;
        driver->Clear(0x0014C828);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 10, 5);
        glClearColor(0.0f, 1.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        reference.resize(std::size_t(width) * std::size_t(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, reference.data());
    }

    // The frame's pixel (x, y) with y from the top, as GL read it.
    host::Colour8 Frame(int x, int yFromTop) const {
        const uint8_t* p =
            &reference[(std::size_t(height - 1 - yFromTop) * std::size_t(width) + std::size_t(x)) *
                       4];
        return {p[0], p[1], p[2], p[3]};
    }

    void ExpectPictureIsTheFrame(host::Picture& picture) {
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const host::Colour8 seen = picture.Pixel(x, y);
                const host::Colour8 expected = Frame(x, y);
                const bool same = seen.r == expected.r && seen.g == expected.g &&
                                  seen.b == expected.b &&
                                  (picture.Bits() != 32 || seen.a == expected.a);
                if (!same && ++mismatches <= 3)
                    ADD_FAILURE() << "picture pixel (" << x << ", " << y << ") is (" << int(seen.r)
                                  << ", " << int(seen.g) << ", " << int(seen.b) << ", "
                                  << int(seen.a) << "), the frame's (" << int(expected.r) << ", "
                                  << int(expected.g) << ", " << int(expected.b) << ", "
                                  << int(expected.a) << ")";
            }
        EXPECT_EQ(mismatches, 0);
    }

    std::vector<uint8_t> reference;
};

TEST_F(ReadBack, TheGLVersionOfThisProgram) {
    // Shows which path this program takes.
#ifdef Q5_EXPECT_GL_1_1
    EXPECT_LT(static_cast<Q5GL*>(driver)->mGLVersion, 1.2);
#else
    EXPECT_GE(static_cast<Q5GL*>(driver)->mGLVersion, 1.2);
    EXPECT_GE(static_cast<Q5GL*>(driver)->mGLUVersion, 1.3);
#endif
}

TEST_F(ReadBack, PicturesOfTheViewSizeAreFilledUpright) {
    for (int bits : {24, 32}) {
        auto picture = host::Picture::Filled(width, height, bits, {7, 7, 7, 7});
        DrawFrame();
        EXPECT_EQ(driver->SetImage(picture->Record()), 1);
        EXPECT_EQ(driver->Present(nullptr, nullptr), 1);
        ExpectPictureIsTheFrame(*picture);
        // The marker drawn at GL's bottom-left is at the picture's bottom-left.
        EXPECT_EQ(picture->Pixel(0, height - 1),
                  (host::Colour8{0, 255, 0, picture->Pixel(0, height - 1).a}));
        EXPECT_EQ(picture->Stride(), bits == 24 ? 304 : width * 4);
        NextFrame();
    }
}

TEST_F(ReadBack, APictureOfAnotherSizeIsLeftAlone) {
    auto narrower = host::Picture::Filled(width - 1, height, 24, {7, 7, 7, 7});
    DrawFrame();
    driver->SetImage(narrower->Record());
    driver->Present(nullptr, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - 1; ++x)
            ASSERT_EQ(narrower->Pixel(x, y), (host::Colour8{7, 7, 7, 255}));
    EXPECT_EQ(static_cast<Q5GL*>(driver)->mReadBack, nullptr) << "the request was kept";
}

TEST_F(ReadBack, OnlyTheLastRequestIsFilledAndOnlyOnce) {
    auto first = host::Picture::Filled(width, height, 24, {7, 7, 7, 7});
    auto second = host::Picture::Filled(width, height, 24, {7, 7, 7, 7});
    DrawFrame();
    driver->SetImage(first->Record());
    driver->SetImage(second->Record());
    driver->Present(nullptr, nullptr);
    EXPECT_EQ(first->Pixel(50, 25), (host::Colour8{7, 7, 7, 255}));
    ExpectPictureIsTheFrame(*second);

    // A second Present does not read again.
    second->Fill({1, 2, 3, 4});
    NextFrame();
    DrawFrame();
    driver->Present(nullptr, nullptr);
    EXPECT_EQ(second->Pixel(50, 25), (host::Colour8{1, 2, 3, 255}));
}

} // namespace
} // namespace frame
