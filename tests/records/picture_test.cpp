// The reference host's pictures, driven through the positions the driver
// calls: row access, 24-bit conversion, resized copies, the face query and
// the cube projection; and image files through gdk-pixbuf.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

#include "host/picture.h"
#include "tests/support/sanitizers.h"

namespace {

using host::Colour8;
using host::Picture;
using host::Ref;

constexpr double kPi = 3.14159265358979323846;

// A picture whose every pixel differs: red from x, green from y.
Ref<Picture> Gradient(int32_t w, int32_t h, int bits) {
    // Red and green are ten times the position in a byte, so a side may be at most 26 pixels: 25
    // gives 250, while 26 would wrap to 4.
    Ref<Picture> p = Picture::Create(w, h, bits);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p->SetPixel(x, y, {uint8_t(10 * x), uint8_t(10 * y), 200, uint8_t(100 + x)});
    return p;
}

// At 8 bits a width of 5 fills 5 bytes of an 8-byte row; at 24 bits it fills 15 of 16. At 32 bits
// a row is a multiple of four bytes anyway, so it needs no padding.
struct Depth {
    int bits;
    int32_t width; // odd widths give rows with padding
};

class PictureRows : public ::testing::TestWithParam<Depth> {};

TEST_P(PictureRows, RowOperationCountsFromTheTopSoTheDriversIndexIsTheMemoryRow) {
    const Depth d = GetParam();
    const int32_t h = 5;
    Ref<Picture> p = Gradient(d.width, h, d.bits);
    TPicture* record = p->Record();
    const int32_t stride = Picture::StrideFor(d.width, d.bits);
    // Rows start on four-byte boundaries, so stepping through memory has to use the stride and not
    // the width times the pixel size.
    ASSERT_EQ(stride % 4, 0);
    // The driver handles the i-th row from the bottom as row h - 1 - i: that
    // must be the i-th row in memory, GL's and the texture's order.
    for (int32_t i = 0; i < h; ++i)
        EXPECT_EQ(record->Row(h - 1 - i), record->bits + i * stride) << "row " << i;
    // Row 0 holds the top row of the upright picture.
    Ref<Picture> marked = Picture::Filled(d.width, h, d.bits, {0, 0, 0, 0});
    // Only the upper left pixel is set. It has to appear in Row(0), while the first bytes in
    // memory, which belong to the bottom row, stay zero.
    marked->SetPixel(0, 0, {255, 255, 255, 255});
    EXPECT_EQ(marked->Record()->Row(0)[0], 255);
    EXPECT_EQ(marked->Record()->bits[0], 0);
    // One row past either end gives null instead of a pointer outside the block.
    EXPECT_EQ(record->Row(-1), nullptr);
    EXPECT_EQ(record->Row(h), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Depths, PictureRows,
                         ::testing::Values(Depth{8, 5}, Depth{24, 5}, Depth{32, 3}));

TEST(Picture, HeaderAndFieldsDescribeThePixels) {
    Ref<Picture> p = Picture::Create(7, 3, 24);
    const TPicture* r = p->Record();
    EXPECT_EQ(r->header->width, 7);
    EXPECT_EQ(r->header->height, 3);
    EXPECT_EQ(r->header->bitCount, 24);
    EXPECT_EQ(r->width, 7);
    EXPECT_EQ(r->height, 3);
    EXPECT_EQ(r->textureData, nullptr);
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(Picture::StrideFor(7, 24), 24); // 21 bytes padded to 24
    // An empty width and a depth other than 8, 24 or 32 both give an empty reference instead of a
    // picture.
    EXPECT_FALSE(Picture::Create(0, 3, 24));
    EXPECT_FALSE(Picture::Create(3, 3, 16));
}

// Sizes whose stride or image size do not fit the header's fields would get a
// pixel block smaller than the rows the picture hands out.
TEST(Picture, SizesTheHeaderCannotCountAreRefused) {
    struct Case {
        int32_t width, height;
        int bits;
    };
    const Case cases[] = {
        {65536, 65536, 32}, // 2^34 bytes: the image size wraps to 0
        {70000000, 1, 32},  // the stride overflows an int
        {INT32_MAX, 1, 8},  // the stride's padding overflows
        {46341, 46341, 24}, // just past 2^32 bytes
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Picture::Create(c.width, c.height, c.bits))
            << c.width << " x " << c.height << " x " << c.bits;
    // The largest row that still fits is a picture like any other.
    Ref<Picture> wide = Picture::Create(1 << 20, 1, 32);
    ASSERT_TRUE(wide);
    // One row of 2^20 pixels at four bytes each is 4194304 bytes, with no padding to add.
    EXPECT_EQ(wide->Record()->header->sizeImage, uint32_t(4) << 20);
}

TEST(Picture, ReferencesCountThroughThePositionsAndTheLastReleaseDestroys) {
    const int live = Picture::LiveCount();
    // Detach gives up the handle without releasing its reference, so the raw pointer now owns the
    // single count and the calls below must bring it to zero.
    Picture* p = Picture::Create(2, 2, 24).Detach();
    TPicture* r = p->Record();
    // Both calls return the count after the change, so a return of 0 means the picture is gone.
    EXPECT_EQ(r->AddRef(), 2);
    EXPECT_EQ(r->Release(), 1);
    EXPECT_EQ(Picture::LiveCount(), live + 1);
    EXPECT_EQ(r->Release(), 0);
    // Only the static count is read from here on, since p and r no longer point to a live picture.
    EXPECT_EQ(Picture::LiveCount(), live);
}

TEST(Picture, To24BitDropsAlphaAndTheAlphaFlags) {
    // Widths of 3 and 5 leave padding at the end of 8- and 24-bit rows.
    for (const Depth d : {Depth{8, 5}, Depth{24, 3}, Depth{32, 3}}) {
        Ref<Picture> p = Gradient(d.width, 2, d.bits);
        // Two of these flags speak of alpha and must be cleared in the copy, which has none. The
        // third does not and must survive.
        p->SetFlags(TPicture::kHasAlpha | TPicture::kAlphaIsTransparency | TPicture::kAlwaysDirect);
        p->SetName(L"leaf");
        // The call returns a record whose reference belongs to the caller. From finds the picture
        // behind it, and Adopt takes that reference over without adding another, so the copy is
        // destroyed with the handle.
        Ref<Picture> copy = Ref<Picture>::Adopt(Picture::From(p->Record()->To24Bit()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->Bits(), 24);
        EXPECT_EQ(copy->Flags(), uint32_t(TPicture::kAlwaysDirect));
        EXPECT_EQ(copy->Name(), L"leaf");
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                // A 24-bit pixel reads back as opaque, so the expected colour is the source pixel
                // with its alpha replaced by 255.
                Colour8 c = p->Pixel(x, y);
                c.a = 255;
                EXPECT_EQ(copy->Pixel(x, y), c) << d.bits << " bits at " << x << "," << y;
            }
    }
}

TEST(PictureCopy, GreyModeGivesTheLuminanceOfAColour) {
    struct Case {
        Colour8 colour;
        int bits;
    };
    // Pure red gives 76.245, rounded to 76, and (10, 200, 30) gives 2.99 + 117.4 + 3.42 = 123.81,
    // rounded to 124, with either alpha.
    const Case cases[] = {
        {{255, 0, 0, 255}, 24},   {{0, 255, 0, 255}, 24},
        {{0, 0, 255, 255}, 24},   {{255, 255, 255, 255}, 24},
        {{10, 200, 30, 255}, 24}, {{10, 200, 30, 0}, 32}, // alpha ignored
        {{90, 90, 90, 255}, 8},                           // grey stays
    };
    for (const Case& c : cases) {
        // The picture is uniform, so halving its size leaves the value alone and only the
        // conversion to grey is tested.
        Ref<Picture> p = Picture::Filled(6, 4, c.bits, c.colour);
        Ref<Picture> grey =
            Ref<Picture>::Adopt(Picture::From(p->Record()->ResizedCopy(3, 2, TPicture::kGrey)));
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->Bits(), 8);
        EXPECT_EQ(grey->Width(), 3);
        EXPECT_EQ(grey->Height(), 2);
        // Rec. 601 luma.
        const int expected =
            int(std::lround(0.299 * c.colour.r + 0.587 * c.colour.g + 0.114 * c.colour.b));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(grey->MemoryRow(y)[x], expected)
                    << "colour " << int(c.colour.r) << "," << int(c.colour.g) << ","
                    << int(c.colour.b);
    }
}

TEST(PictureCopy, TrueColourKeepsDepthAlphaAndFlags) {
    // True colour needs at least three channels, so an 8-bit source widens to 24 bits, while the
    // other depths stay as they are.
    struct Case {
        int bits;
        int copyBits;
    };
    for (const Case c : {Case{8, 24}, Case{24, 24}, Case{32, 32}}) {
        Ref<Picture> p = Picture::Filled(5, 3, c.bits, {40, 80, 120, 60});
        p->SetFlags(c.bits == 32 ? uint32_t(TPicture::kHasAlpha) : 0u);
        Ref<Picture> copy = Ref<Picture>::Adopt(
            Picture::From(p->Record()->ResizedCopy(16, 8, TPicture::kTrueColour)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->Bits(), c.copyBits);
        EXPECT_EQ(copy->Flags(), p->Flags());
        // A uniform picture stays uniform whatever the filter.
        const Colour8 expected = p->Pixel(0, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(copy->Pixel(x, y), expected) << c.bits << " bits at " << x << "," << y;
    }
}

TEST(PictureCopy, ShrinkingAveragesTheCoveredPixels) {
    // Top row black and white, bottom row red and blue: one pixel is the mean.
    Ref<Picture> p = Picture::FromPixels(
        2, 2, 24, {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}});
    // Called on the picture itself, the copy comes back as a counted handle; the record's version
    // returns a raw pointer that has to be adopted.
    Ref<Picture> one = p->ResizedCopy(1, 1, TPicture::kTrueColour);
    // Red is (0 + 255 + 255 + 0) / 4 = 127.5 and green is 255 / 4 = 63.75, with halves rounded up.
    EXPECT_EQ(one->Pixel(0, 0), (Colour8{128, 64, 128, 255})); // 127.5 and 63.75 rounded

    // Three columns into two: each output covers one and a half inputs.
    Ref<Picture> row =
        Picture::FromPixels(3, 1, 8, {{0, 0, 0, 0}, {90, 90, 90, 0}, {180, 180, 180, 0}});
    // The middle column is split evenly between the two outputs, so each source pixel counts by
    // the share of it that is covered.
    Ref<Picture> two = row->ResizedCopy(2, 1, TPicture::kGrey);
    EXPECT_EQ(two->MemoryRow(0)[0], 30);  // (0 x 1 + 90 x 0.5) / 1.5
    EXPECT_EQ(two->MemoryRow(0)[1], 150); // (90 x 0.5 + 180 x 1) / 1.5
}

TEST(PictureCopy, GrowingInterpolatesBetweenPixelCentres) {
    Ref<Picture> p = Picture::FromPixels(2, 1, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    Ref<Picture> wide = p->ResizedCopy(4, 1, TPicture::kGrey);
    // Output centres fall at source positions -0.25 (clamped), 0.25, 0.75, 1.25.
    const int expected[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(wide->MemoryRow(0)[x], expected[x]) << "column " << x;
}

TEST(PictureCopy, SameSizeIsExactAndKeepsThePictureUpright) {
    Ref<Picture> p = Gradient(5, 4, 32);
    Ref<Picture> copy = p->ResizedCopy(5, 4, TPicture::kTrueColour);
    // Twenty bytes are a full row of five 32-bit pixels, so alpha is compared too.
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(copy->MemoryRow(y), p->MemoryRow(y), 20), 0) << "row " << y;
    // Halving the height keeps the top on top.
    Ref<Picture> half = p->ResizedCopy(5, 2, TPicture::kTrueColour);
    // Green grows by ten per row downwards. The upper output averages rows 0 and 1 to 5, the lower
    // one rows 2 and 3 to 25; a flipped copy would reverse them.
    EXPECT_LT(half->Pixel(0, 0).g, half->Pixel(0, 1).g);
}

TEST(PictureCopy, UnknownModeOrEmptySizeGivesNull) {
    Ref<Picture> p = Gradient(4, 4, 24);
    // The mode 2 is neither of the two the copy knows. Null comes back in all three cases, so
    // there is no reference to release.
    EXPECT_EQ(p->Record()->ResizedCopy(4, 4, 2), nullptr);
    EXPECT_EQ(p->Record()->ResizedCopy(0, 4, TPicture::kTrueColour), nullptr);
    EXPECT_EQ(p->Record()->ResizedCopy(4, -1, TPicture::kGrey), nullptr);
}

// A chain of pictures with these names, first to last.
Ref<Picture> Chain(const std::vector<std::wstring>& names) {
    Ref<Picture> first;
    // Runs from the last name to the first, because each picture is linked to the one after it,
    // which must already exist. An empty list gives an empty reference.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        Ref<Picture> p = Picture::Create(4, 4, 24);
        p->SetName(*name);
        // The link has to be set before first is overwritten, or the rest of the chain would be
        // lost.
        p->SetNext(first);
        first = p;
    }
    return first;
}

// Bits follow the order posx, negx, posy, negy, posz, negz, so the last two alone give 16 + 32 =
// 0x30. Other names in the chain are passed over and not counted, and a name has to match as a
// whole: "pos" and "posxx" find nothing.
TEST(PictureFaces, QueryFindsTheFaceNamesOfTheChainIgnoringCase) {
    struct Case {
        std::vector<std::wstring> names;
        uint32_t mask;
        int32_t count;
    };
    const Case cases[] = {
        {{L"posx", L"NEGX", L"posy", L"negY", L"posz", L"negz"}, 0x3F, 6},
        {{L"posx", L"negx", L"posy", L"negy", L"posz", L"negz", L"extra"}, 0x3F, 6},
        {{L"sky"}, 0, 0},
        {{L"posz", L"negz"}, 0x30, 2},
        {{L"posxx", L"pos"}, 0, 0},
    };
    for (const Case& c : cases) {
        Ref<Picture> chain = Chain(c.names);
        // Starts at a value no query gives, so the cases that expect 0 prove that the count was
        // written.
        int32_t count = -1;
        EXPECT_EQ(chain->Record()->Faces(&count), c.mask);
        EXPECT_EQ(count, c.count);
    }
}

TEST(PictureFaces, ReleasingTheFirstPictureReleasesTheChain) {
    const int live = Picture::LiveCount();
    // Detaching leaves one raw reference to the head. The other pictures are held only by their
    // predecessors, so the single release below has to run down the chain.
    TPicture* first = Chain({L"posx", L"negx", L"posy"}).Detach()->Record();
    EXPECT_EQ(Picture::LiveCount(), live + 3);
    EXPECT_EQ(first->next->next->next, nullptr);
    first->Release();
    EXPECT_EQ(Picture::LiveCount(), live);
}

// The panorama direction of upright pixel (x, y) of a w x h picture, as the
// cube projection documents it.
void PanoramaDirection(double x, double y, int32_t w, int32_t h, double d[3]) {
    // The half shifts to the pixel's centre. Longitude falls from pi at the left edge to -pi at
    // the right, so the middle of the picture looks along +x and a quarter of the way in from the
    // left looks along +y.
    const double lon = kPi * (1.0 - 2.0 * (x + 0.5) / w);
    // Latitude falls from pi/2 at the top edge to -pi/2 at the bottom, so +z is up. The resulting
    // vector has unit length.
    const double lat = kPi * (0.5 - (y + 0.5) / h);
    d[0] = std::cos(lat) * std::cos(lon);
    d[1] = std::cos(lat) * std::sin(lon);
    d[2] = std::sin(lat);
}

// Maps -1 to 0, 0 to 128 (127.5 rounded up) and 1 to 255, so the whole range of a unit vector's
// component fits a byte.
uint8_t Encode(double c) { return uint8_t(std::lround(127.5 + 127.5 * c)); }

// A panorama whose colour encodes its direction: (r, g, b) = 127.5 (1 + d).
Ref<Picture> DirectionPanorama(int32_t w, int32_t h) {
    Ref<Picture> p = Picture::Create(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double d[3];
            PanoramaDirection(x, y, w, h, d);
            // The colour is computed from the same direction formula the test assumes, so a face
            // pixel's colour tells which way it looked.
            p->SetPixel(x, y, {Encode(d[0]), Encode(d[1]), Encode(d[2]), 255});
        }
    return p;
}

TEST(PictureCubeProjection, EachFaceCentreSeesItsDirection) {
    const int live = Picture::LiveCount();
    {
        Ref<Picture> panorama = DirectionPanorama(256, 128);
        const int32_t edge = 33; // odd: a texel sits on the face centre
        Ref<Picture> chain =
            Ref<Picture>::Adopt(Picture::From(panorama->Record()->CubeProjection(edge)));
        ASSERT_TRUE(chain);
        // In the order of kCubeFaceNames, which is also the order in which the chain is walked.
        const double axis[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                   {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
        const Picture* face = chain.get();
        // Next only lends the following picture; the chain's head keeps all six alive during the
        // walk. After six steps the pointer must be null, which is checked below the loop.
        for (int i = 0; i < 6; ++i, face = face->Next()) {
            ASSERT_NE(face, nullptr);
            // The names are narrow strings of four letters, widened character by character for the
            // comparison.
            EXPECT_EQ(face->Name(),
                      std::wstring(host::kCubeFaceNames[i], host::kCubeFaceNames[i] + 4));
            EXPECT_EQ(face->Bits(), 24);
            EXPECT_EQ(face->Width(), edge);
            EXPECT_EQ(face->Height(), edge);
            // Pixel 16 of 33 has its centre at 16.5 / 33 = 0.5, so it looks straight along the
            // axis.
            const Colour8 c = face->Pixel(edge / 2, edge / 2);
            // Two levels: the panorama's own rounding and sampling.
            EXPECT_NEAR(c.r, Encode(axis[i][0]), 2) << host::kCubeFaceNames[i];
            EXPECT_NEAR(c.g, Encode(axis[i][1]), 2) << host::kCubeFaceNames[i];
            EXPECT_NEAR(c.b, Encode(axis[i][2]), 2) << host::kCubeFaceNames[i];
        }
        EXPECT_EQ(face, nullptr);
        int32_t count = 0;
        EXPECT_EQ(chain->Faces(&count), 0x3Fu);
        EXPECT_EQ(count, 6);
        // An edge length of zero gives null, so no chain is left to release.
        EXPECT_EQ(panorama->Record()->CubeProjection(0), nullptr);
    }
    // Releasing the head has to free all six faces, and the panorama goes with its own handle.
    EXPECT_EQ(Picture::LiveCount(), live);
}

// Image files --------------------------------------------------------------

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char pattern[] = "/tmp/q5pictureXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The files go first, since rmdir removes only an empty directory. A listed file that was
        // never written makes remove fail, which is harmless here.
        for (const std::string& f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string File(const std::string& name) {
        // Listed before anything is written, so the file is cleaned up even when a test stops
        // halfway.
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }

    std::string dir_;
    // Full paths of what TearDown deletes. A file created without File() would keep the directory
    // from being removed.
    std::vector<std::string> files_;
};

TEST_F(PictureFiles, LosslessFormatsRoundTripUpright) {
    struct Case {
        const char* name;
        int bits;
        int loadedBits;
        uint32_t flags;
    };
    const Case cases[] = {
        {"a.png", 24, 24, 0},
        {"b.png", 32, 32, TPicture::kHasAlpha},
        {"c.bmp", 24, 24, 0},
    };
    for (const Case& c : cases) {
        Ref<Picture> p = Gradient(6, 5, c.bits);
        std::string error;
        const std::string path = File(c.name);
        ASSERT_TRUE(p->Save(path, &error)) << error;
        Ref<Picture> back = Picture::Load(path, &error);
        ASSERT_TRUE(back) << error;
        // The loaded depth comes from the file: alpha in it gives 32 bits and the alpha flag,
        // otherwise 24 bits and no flags.
        EXPECT_EQ(back->Bits(), c.loadedBits) << c.name;
        EXPECT_EQ(back->Flags(), c.flags) << c.name;
        // A loaded picture takes its name from the last part of the path, extension included.
        EXPECT_EQ(back->Name(), std::wstring(c.name, c.name + std::strlen(c.name)));
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x)
                ASSERT_EQ(back->Pixel(x, y), p->Pixel(x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST_F(PictureFiles, FileTopRowIsThePicturesTopRow) {
    // Written by gdk-pixbuf itself: a red top row over a blue bottom row.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1, 2);
    guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded here too, so the second row is reached through the stride. In this
    // library the first row in memory is the top one, the reverse of the picture's own order.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    px[0] = 255, px[1] = 0, px[2] = 0;
    px[stride] = 0, px[stride + 1] = 0, px[stride + 2] = 255;
    const std::string path = File("rows.png");
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);

    std::string error;
    Ref<Picture> p = Picture::Load(path, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->Pixel(0, 0), (Colour8{255, 0, 0, 255}));
    // In memory the bottom row comes first: blue, green, red bytes of blue.
    EXPECT_EQ(p->Record()->bits[0], 255);
    EXPECT_EQ(p->Record()->bits[2], 0);
    // Forced depths.
    Ref<Picture> grey = Picture::Load(path, &error, 8);
    // The third argument forces a depth. Going to 8 bits turns the red top pixel into its
    // luminance.
    EXPECT_EQ(grey->Bits(), 8);
    EXPECT_EQ(grey->Pixel(0, 0).r, host::Luminance(255, 0, 0));
    Ref<Picture> wide = Picture::Load(path, &error, 32);
    EXPECT_EQ(wide->Bits(), 32);
    EXPECT_EQ(wide->Flags(), 0u) << "a file without alpha gives no alpha flag";
    // The file has no alpha to read, so the added channel is filled with 255.
    EXPECT_EQ(wide->Pixel(0, 1), (Colour8{0, 0, 255, 255}));
}

TEST_F(PictureFiles, JpegRoundTripsWithinItsLoss) {
    // A uniform picture has no edges to blur, so the remaining differences are small rounding
    // errors and a tolerance of 4 is enough.
    Ref<Picture> p = Picture::Filled(16, 16, 24, {200, 100, 50, 255});
    std::string error;
    const std::string path = File("e.jpg");
    ASSERT_TRUE(p->Save(path, &error)) << error;
    Ref<Picture> back = Picture::Load(path, &error);
    ASSERT_TRUE(back) << error;
    const Colour8 c = back->Pixel(8, 8);
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 100, 4);
    EXPECT_NEAR(c.b, 50, 4);
}

TEST_F(PictureFiles, DecodingBytesGivesWhatLoadingTheFileGives) {
    Ref<Picture> p = Gradient(5, 3, 32);
    std::string error;
    const std::string path = File("g.png");
    ASSERT_TRUE(p->Save(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // Zero keeps the file's own depth; the other values force one, and both ways of reading must
    // convert alike.
    for (int bits : {0, 8, 24, 32}) {
        Ref<Picture> fromFile = Picture::Load(path, &error, bits);
        // Bytes have no path, so the caller supplies the name the picture gets.
        Ref<Picture> decoded = Picture::Decode(bytes.data(), bytes.size(), "g.png", &error, bits);
        ASSERT_TRUE(fromFile && decoded) << error;
        EXPECT_EQ(decoded->Bits(), fromFile->Bits());
        EXPECT_EQ(decoded->Flags(), fromFile->Flags());
        EXPECT_EQ(decoded->Name(), L"g.png");
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_EQ(decoded->Pixel(x, y), fromFile->Pixel(x, y)) << bits << " bits";
    }
}

TEST_F(PictureFiles, UndecodableBytesAreReported) {
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    const uint8_t noise[] = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        const uint8_t* bytes;
        std::size_t size;
        int bits;
    };
    const Case cases[] = {
        {"nothing", nullptr, 0, 0},
        {"a cut PNG signature", png, sizeof png, 0},
        {"bytes of no format", noise, sizeof noise, 0},
        {"a depth no picture has", png, sizeof png, 16},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot make the check
        // pass.
        std::string error;
        EXPECT_FALSE(Picture::Decode(c.bytes, c.size, "x", &error, c.bits)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST_F(PictureFiles, FailuresAreReported) {
    std::string error;
    // Not registered through File(), as nothing is ever written there.
    EXPECT_FALSE(Picture::Load(dir_ + "/missing.png", &error));
    EXPECT_FALSE(error.empty());
    // Emptied between the attempts, so each failure has to leave its own message.
    error.clear();
    // The format is chosen by the extension, so an unknown one makes saving fail even though the
    // path is usable. The next attempt has a known format but a directory that does not exist.
    EXPECT_FALSE(Picture::Create(2, 2, 24)->Save(File("x.unknown"), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(Picture::Create(2, 2, 24)->Save(dir_ + "/no/such/dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

// The driver calls the resize service through the record; a copy too large
// for the memory left must come back null, not as an exception unwinding
// into the driver. Run in a child under an address-space limit (which the
// sanitizers' and valgrind's shadow memory would fill at once).
TEST(PictureRecord, AResizeBeyondTheMemoryLeftAnswersNull) {
#if Q5_TEST_UNDER_ASAN
    GTEST_SKIP() << "no address-space limit under ASan";
#endif
    if (RUNNING_ON_VALGRIND)
        GTEST_SKIP() << "no address-space limit under valgrind";
    Ref<Picture> source = Picture::Filled(4, 4, 24, {10, 20, 30, 255});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // An exception that got out would end the child here (noexcept).
        [&]() noexcept {
            struct rlimit limit {};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(512) << 20;
            setrlimit(RLIMIT_AS, &limit);
            TPicture* copy = source->Record()->ResizedCopy(30000, 30000, TPicture::kTrueColour);
            _exit(copy == nullptr ? 0 : 1);
        }();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
