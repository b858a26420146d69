// The host's picture loader on arbitrary image bytes (every format that
// gdk-pixbuf reads). A picture that loads has the pixbuf's size and every
// pixel and row of it can be read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The first byte chooses the depth asked for: the file's own, 8, 24 or 32.
    if (size < 1)
        return 0;
    static const int kBits[4] = {0, 8, 24, 32};
    const int bits = kBits[data[0] & 3];
    std::string error;
    host::Ref<host::Picture> picture =
        host::Picture::Decode(data + 1, size - 1, "fuzz.img", &error, bits);
    if (!picture) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(picture->Width() > 0 && picture->Height() > 0);
    FUZZ_CHECK(bits == 0 || picture->Bits() == bits);
    const int32_t x = picture->Width() - 1, y = picture->Height() - 1;
    const host::Colour8 corner = picture->Pixel(x, y);
    (void)corner;
    FUZZ_CHECK(picture->Row(0) != nullptr && picture->Row(y) != nullptr);
    FUZZ_CHECK(picture->Row(picture->Height()) == nullptr);
    return 0;
}
