/*
 * Builds pictures as bottom-up pixel blocks behind a record whose first field is a function table.
 * A call through the table reaches a thunk, which turns the record pointer back into its object
 * and forwards to a method; thunks that make a picture hand its reference out as a raw record
 * pointer. Create does the size and depth checks that the constructor relies on. A cube map is a
 * chain of pictures, each keeping the next alive, and Faces reads such a chain by name.
 */
#include "host/picture.h"

#include <cstdint>
#include <cstring>
#include <cwctype>

#include "host/guarded.h"
#include "host/slot_table.h"

namespace host {

const char* const kCubeFaceNames[6] = {"posx", "negx", "posy", "negy", "posz", "negz"};

namespace {
struct PictureTag {
    static constexpr const char kName[] = "picture";
};

// Works because record_ is the first member, so record and picture share one address.
Picture* Self(const void* record) { return Picture::From(record); }

void DestroyThunk(const void* self) {
    // Position 0 destroys whatever the count, as q5_interface's DeleteThis.
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
uint8_t* RowThunk(const void* self, int32_t row) { return Self(self)->Row(row); }
// A picture that cannot be made is a null answer, as the contract allows.
template <typename Make> TPicture* NewPicture(Make make) {
    return Guarded(static_cast<TPicture*>(nullptr), [&]() -> TPicture* {
        // Detach gives up the Ref's hold without releasing it, so the picture outlives the
        // temporary and the caller owns that reference.
        Picture* copy = make().Detach();
        return copy ? copy->Record() : nullptr;
    });
}
TPicture* To24BitThunk(const void* self) {
    return NewPicture([&] { return Self(self)->To24Bit(); });
}
uint32_t FacesThunk(const void* self, int32_t* count) { return Self(self)->Faces(count); }
TPicture* CubeProjectionThunk(const void* self, int32_t edge) {
    return NewPicture([&] { return Self(self)->CubeProjection(edge); });
}
// The last argument has no name because it is accepted and ignored.
TPicture* ResizedCopyThunk(const void* self, int32_t width, int32_t height, int32_t mode, int32_t) {
    return NewPicture([&] { return Self(self)->ResizedCopy(width, height, mode); });
}

using PictureTable = SlotTable<PictureTag, 48>;

// Built at the first call and kept until the process ends, since each picture's record points to
// it.
const PictureTable& Table() {
    static const PictureTable table = [] {
        PictureTable t;
        t.Set(0, &DestroyThunk)
            .Set(TPicture::kAddRef, &AddRefThunk)
            .Set(TPicture::kRelease, &ReleaseThunk)
            .Set(TPicture::kRow, &RowThunk)
            .Set(TPicture::kTo24Bit, &To24BitThunk)
            .Set(TPicture::kFaces, &FacesThunk)
            .Set(TPicture::kCubeProjection, &CubeProjectionThunk)
            .Set(TPicture::kResizedCopy, &ResizedCopyThunk);
        return t;
    }();
    return table;
}

// A plain int, as is each picture's reference count, so pictures need their callers to keep
// threads apart.
int gLivePictures = 0;

bool ValidBits(int bits) { return bits == 8 || bits == 24 || bits == 32; }

// The stride is an int and the image size a 32-bit field of the header: a
// picture whose bytes they cannot count would get too small a pixel block.
bool Addressable(int32_t width, int32_t height, int bits) {
    // The same sum as in StrideFor, but in 64 bits: at 32 bits per pixel, width 67108863 gives
    // exactly INT32_MAX and passes, one more fails.
    const int64_t strideBits = int64_t(width) * bits + 31;
    if (strideBits > INT32_MAX)
        return false;
    // Five pixels of 24 bits make 120 + 31 = 151 bits, 151 / 32 = 4 words, so 16 bytes a row. A
    // negative height would turn huge here; Create rejects it first.
    return uint64_t(strideBits / 32 * 4) * uint64_t(height) <= UINT32_MAX;
}

// Only `name` is folded, so `face` must be lower case. "PosX" matches "posx"; "pos" fails at its
// early end and "posx2" at the final test.
bool SameNameIgnoringCase(const wchar_t* name, const char* face) {
    for (; *face != 0; ++name, ++face) {
        if (*name == 0 || std::towlower(wint_t(*name)) != wint_t(*face))
            return false;
    }
    return *name == 0;
}
} // namespace

// Checks nothing itself: sizes must have passed Create, or the stride and image size could
// overflow. The picture starts with one reference.
Picture::Picture(int32_t width, int32_t height, int bits) : record_{}, header_{} {
    header_.size = sizeof header_;
    header_.width = width;
    header_.height = height;
    header_.planes = 1;
    header_.bitCount = uint16_t(bits);
    stride_ = StrideFor(width, bits);
    header_.sizeImage = uint32_t(stride_) * uint32_t(height);
    pixels_.assign(header_.sizeImage, 0);

    record_.vtable = Table().Table();
    // The record points into this very object and into the buffer of pixels_, so the picture must
    // not be copied and pixels_ must not be resized later.
    record_.header = &header_;
    record_.bits = pixels_.data();
    record_.width = width;
    record_.height = height;
    ++gLivePictures;
}

Picture::~Picture() { --gLivePictures; }

int Picture::LiveCount() { return gLivePictures; }

int32_t Picture::Release() {
    if (--refs_ == 0) {
        delete this;
        // refs_ is gone with the object, hence the literal 0. Destroying next_ also drops the hold
        // on the next picture of a chain.
        return 0;
    }
    return refs_;
}

Ref<Picture> Picture::Create(int32_t width, int32_t height, int bits) {
    // The sign tests come first because Addressable expects positive sizes.
    if (width <= 0 || height <= 0 || !ValidBits(bits) || !Addressable(width, height, bits))
        return nullptr;
    return Ref<Picture>::Adopt(new Picture(width, height, bits));
}

Ref<Picture> Picture::Filled(int32_t width, int32_t height, int bits, Colour8 colour) {
    Ref<Picture> picture = Create(width, height, bits);
    if (picture)
        picture->Fill(colour);
    return picture;
}

Ref<Picture> Picture::CubeFaces(const std::array<Ref<Picture>, 6>& faces) {
    static const wchar_t* const kNames[6] = {L"posx", L"negx", L"posy", L"negy", L"posz", L"negz"};
    // All six are checked before one is changed, so a missing face leaves the others without new
    // names or links.
    for (const Ref<Picture>& face : faces)
        if (!face)
            return nullptr;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // Names and links are changed in the pictures passed in, so the six must be distinct: a
        // repeated one would keep only its last name and link.
        faces[i]->SetName(kNames[i]);
        if (i > 0)
            faces[i - 1]->SetNext(faces[i]);
    }
    return faces[0];
}

Ref<Picture> Picture::CubeFaces(int32_t edge, const std::array<Colour8, 6>& colours) {
    std::array<Ref<Picture>, 6> faces;
    for (std::size_t i = 0; i < faces.size(); ++i)
        faces[i] = Filled(edge, edge, 24, colours[i]);
    // An edge that is not positive leaves null faces here, which the other overload answers with
    // null.
    return CubeFaces(faces);
}

Ref<Picture> Picture::FromPixels(int32_t width, int32_t height, int bits,
                                 const std::vector<Colour8>& pixels) {
    // The loop below indexes by width and height, so the entry count has to match exactly. A 0 x 0
    // picture with no entries passes here and is refused by Create.
    if (pixels.size() != std::size_t(width) * std::size_t(height))
        return nullptr;
    Ref<Picture> picture = Create(width, height, bits);
    if (!picture)
        return nullptr;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture->SetPixel(x, y, pixels[std::size_t(y) * width + x]);
    return picture;
}

uint8_t* Picture::Row(int32_t fromTop) {
    if (fromTop < 0 || fromTop >= Height())
        return nullptr;
    // With height 4, row 0 from the top is memory row 3.
    return MemoryRow(Height() - 1 - fromTop);
}

Colour8 Picture::Pixel(int32_t x, int32_t y) const {
    const uint8_t* p = MemoryRow(Height() - 1 - y) + std::size_t(x) * (Bits() / 8);
    switch (Bits()) {
    case 8:
        return {p[0], p[0], p[0], 255};
    case 24:
        return {p[2], p[1], p[0], 255};
    default:
        return {p[2], p[1], p[0], p[3]};
    }
}

void Picture::SetPixel(int32_t x, int32_t y, Colour8 colour) {
    uint8_t* p = MemoryRow(Height() - 1 - y) + std::size_t(x) * (Bits() / 8);
    if (Bits() == 8) {
        // Colour (200, 100, 50) gives (59800 + 58700 + 5700 + 500) / 1000 = 124.
        p[0] = Luminance(colour);
        return;
    }
    p[0] = colour.b;
    p[1] = colour.g;
    p[2] = colour.r;
    if (Bits() == 32)
        p[3] = colour.a;
}

void Picture::Fill(Colour8 colour) {
    for (int32_t y = 0; y < Height(); ++y)
        for (int32_t x = 0; x < Width(); ++x)
            SetPixel(x, y, colour);
}

void Picture::SetNext(Ref<Picture> next) {
    next_ = std::move(next);
    // The record's raw pointer mirrors next_, which holds the reference; the two must change
    // together.
    record_.next = next_ ? next_->Record() : nullptr;
}

// Leaves the chain link alone, so a copy made from a cube face stands by itself.
void Picture::CopyDescriptionFrom(const Picture& other, uint32_t flagsToDrop) {
    record_.flags = other.record_.flags & ~flagsToDrop;
    record_.name = other.record_.name;
}

Ref<Picture> Picture::To24Bit() const {
    Ref<Picture> copy = Create(Width(), Height(), 24);
    if (!copy)
        return nullptr;
    const std::size_t width = std::size_t(Width());
    // Both pictures store the bottom row first, so memory rows match one to one. Strides can
    // differ, so only pixel bytes are copied and the padding stays 0.
    for (int32_t row = 0; row < Height(); ++row) {
        const uint8_t* in = MemoryRow(row);
        uint8_t* out = copy->MemoryRow(row);
        if (Bits() == 24) {
            std::memcpy(out, in, width * 3);
            continue;
        }
        const std::size_t step = std::size_t(Bits() / 8);
        for (std::size_t x = 0; x < width; ++x, in += step, out += 3) {
            out[0] = in[0];
            // A step of 1 is grey, whose single byte fills all three channels; with a step of 4
            // the alpha byte is skipped.
            out[1] = in[step == 1 ? 0 : 1];
            out[2] = in[step == 1 ? 0 : 2];
        }
    }
    copy->CopyDescriptionFrom(*this, TPicture::kHasAlpha | TPicture::kAlphaIsTransparency |
                                         TPicture::kPremultiplied);
    return copy;
}

// Follows the chain until a null link, so it must not be circular. Two pictures named "posx" give
// mask 1 but count 2; a full cube without repeats gives mask 63 and count 6.
uint32_t Picture::Faces(int32_t* count) const {
    uint32_t mask = 0;
    int32_t faces = 0;
    for (const Picture* p = this; p != nullptr; p = p->Next()) {
        const wchar_t* name = p->record_.name.GetCStr();
        for (int i = 0; i < 6; ++i) {
            if (SameNameIgnoringCase(name, kCubeFaceNames[i])) {
                mask |= 1u << i;
                ++faces;
                break;
            }
        }
    }
    if (count != nullptr)
        *count = faces;
    return mask;
}

} // namespace host
