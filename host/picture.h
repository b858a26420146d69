// The reference host's pictures (TPicture as the driver sees it).
//
// Pixels lie as in a device-independent bitmap: bottom row first, rows padded
// to a multiple of 4 bytes, each pixel grey (8 bits), blue-green-red (24) or
// blue-green-red-alpha (32). The host side addresses pixels upright: (x, y)
// with y counted from the top, as image files and the row operation do.
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 23 row,
// 25 24-bit conversion, 33 face query, 34 cube projection, 45 resized copy.
// Pictures returned by 25, 34 and 45 carry one reference for the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/ref.h"
#include "plugin/records/picture.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace host {

struct Colour8 {
    uint8_t r, g, b, a;
};

inline bool operator==(const Colour8& p, const Colour8& q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}

// Grey value of a colour: Rec. 601 luma weights, rounded to nearest,
// (299 R + 587 G + 114 B) / 1000. Alpha does not enter.
inline uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
    return uint8_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}
inline uint8_t Luminance(Colour8 c) { return Luminance(c.r, c.g, c.b); }

// Names of the six cube faces, in the order of the face query's bits and of
// the chains the cube projection makes.
extern const char* const kCubeFaceNames[6];

class Picture {
public:
    // A picture of 8, 24 or 32 bits with all pixel bytes 0; null for other
    // bit counts or a size that is not positive.
    static Ref<Picture> Create(int32_t width, int32_t height, int bits);
    static Ref<Picture> Filled(int32_t width, int32_t height, int bits, Colour8 colour);
    // A cube map as the host hands one over: the six faces named posx, negx,
    // posy, negy, posz, negz in that order and chained after the first, which
    // is returned. Null when a face is missing.
    static Ref<Picture> CubeFaces(const std::array<Ref<Picture>, 6>& faces);
    // The same with six square faces of `edge` pixels, 24 bits, in `colours`.
    static Ref<Picture> CubeFaces(int32_t edge, const std::array<Colour8, 6>& colours);
    // `pixels` upright, row after row from the top, width x height entries.
    static Ref<Picture> FromPixels(int32_t width, int32_t height, int bits,
                                   const std::vector<Colour8>& pixels);
    // Decoding limits: a side beyond kMaxPictureSide is scaled down to it
    // while decoding (no texture is larger), and a picture whose full decode
    // would take more than kMaxDecodePixels pixels is refused.
    static constexpr int kMaxPictureSide = 8192;
    static constexpr int64_t kMaxDecodePixels = int64_t(1) << 26;
    // Any format gdk-pixbuf reads (PNG, JPEG, BMP...). With `bits` 0 the
    // picture has 32 bits and the alpha flag when the file has alpha, else
    // 24; 8, 24 or 32 force that depth (32 without the alpha flag when the
    // file has none). Named after the file. Null, with `error` set, on failure.
    static Ref<Picture> Load(const std::string& path, std::string* error, int bits = 0);
    // The same from the bytes of an image file in memory, named `name`.
    static Ref<Picture> Decode(const uint8_t* bytes, std::size_t size, const std::string& name,
                               std::string* error, int bits = 0);
    // The same from pixels gdk-pixbuf has decoded (a file's, or a picture
    // kept inside a model file), without a name. Null, with `error` set, for
    // pixels that are not 8-bit RGB.
    static Ref<Picture> FromPixbuf(GdkPixbuf* pixbuf, std::string* error, int bits = 0);
    // Writes PNG, JPEG, BMP or TIFF, chosen by the file's extension.
    bool Save(const std::string& path, std::string* error) const;

    TPicture* Record() { return &record_; }
    const TPicture* Record() const { return &record_; }
    static Picture* From(const void* record) {
        return reinterpret_cast<Picture*>(const_cast<void*>(record));
    }

    int32_t Width() const { return header_.width; }
    int32_t Height() const { return header_.height; }
    int Bits() const { return header_.bitCount; }
    int32_t Stride() const { return stride_; }
    static int32_t StrideFor(int32_t width, int bits) { return (width * bits + 31) / 32 * 4; }

    // Rows in memory order: 0 is the bottom row, the first in memory.
    uint8_t* MemoryRow(int32_t row) { return pixels_.data() + std::size_t(row) * stride_; }
    const uint8_t* MemoryRow(int32_t row) const {
        return pixels_.data() + std::size_t(row) * stride_;
    }
    // The row operation (position 23): row 0 is the top row, the last in
    // memory; null outside 0 .. height - 1.
    uint8_t* Row(int32_t fromTop);

    // Upright pixel access, 0 <= x < width and 0 <= y < height (not checked);
    // grey pictures read back grey and store the luminance; 24-bit pictures
    // read alpha 255 and ignore it.
    Colour8 Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, Colour8 colour);
    void Fill(Colour8 colour);

    uint32_t Flags() const { return record_.flags; }
    void SetFlags(uint32_t flags) { record_.flags = flags; }
    std::wstring Name() const { return record_.name.GetCStr(); }
    void SetName(const std::wstring& name) { record_.name.Set(name.c_str()); }
    void SetChanged(PictureRect rect) { record_.changed = rect; }
    int32_t UseCount() const { return record_.driverUseCount; }

    // Cube-face chains: this picture holds a reference on the next one.
    void SetNext(Ref<Picture> next);
    Picture* Next() const { return next_.get(); }

    // The operations the driver calls, host side.
    // A 24-bit copy (alpha dropped, grey expanded); null only without memory.
    Ref<Picture> To24Bit() const;
    // Resampled copy: box-filtered where it shrinks, bilinear where it grows,
    // exact at the same size. Mode 1: true colour, 32 bits for a 32-bit
    // picture (alpha kept), else 24. Mode 5: 8-bit luminance. Null for
    // another mode or a size that is not positive.
    Ref<Picture> ResizedCopy(int32_t width, int32_t height, int32_t mode) const;
    // Mask of the face names (bit i: kCubeFaceNames[i], ignoring case) found
    // in the chain from this picture on; `count` receives the number of face
    // pictures. A plain picture answers 0 with a count of 0.
    uint32_t Faces(int32_t* count) const;
    // Projects this picture, read as an equirectangular panorama, onto a chain
    // of six 24-bit faces of `edge` x `edge` pixels named and ordered as
    // kCubeFaceNames. Null when `edge` is not positive.
    //
    // Panorama: the host's world is z-up. Column u (0 left edge, 1 right
    // edge) is the longitude lon = pi (1 - 2u), row v (0 top, 1 bottom) the
    // latitude lat = pi (1/2 - v); the direction is (cos lat cos lon,
    // cos lat sin lon, sin lat). So the centre of the picture looks along +x,
    // its right quarter along -y, its top row is +z: seen from inside the
    // sphere the picture is not mirrored.
    //
    // Faces: the face named for host direction (x, y, z) is laid out for
    // GL's cube face of direction (x, -z, y), which is where the driver
    // uploads it, with memory row 0 as GL's row t = 0. A GL cube-map lookup
    // with direction (x, -z, y) therefore returns what the panorama shows in
    // host direction (x, y, z). Samples are bilinear, wrapping in longitude.
    Ref<Picture> CubeProjection(int32_t edge) const;

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    int32_t RefCount() const { return refs_; }
    // Pictures alive in this process (for leak checks).
    static int LiveCount();

private:
    Picture(int32_t width, int32_t height, int bits);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void CopyDescriptionFrom(const Picture& other, uint32_t flagsToDrop);

    TPicture record_; // must stay first: the driver sees this
    BitmapInfoHeader header_;
    int32_t stride_;
    int32_t refs_ = 1;
    std::vector<uint8_t> pixels_;
    Ref<Picture> next_;
};

} // namespace host
