// Pictures from and to image files, through gdk-pixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>

#include "host/platform/atomic_file.h"
#include "host/platform/file_kind.h"
#include "host/platform/paths.h"
#include "host/picture.h"
#include "host/services.h"

namespace host {
namespace {

// Maps a file extension to gdk-pixbuf's name for the writer, so "jpg" becomes "jpeg". The
// comparison is exact: the extension must come in lower case and without a dot. Null means that
// Save cannot write the type.
const char* PixbufType(const std::string& extension) {
    if (extension == "png")
        return "png";
    if (extension == "jpg" || extension == "jpeg")
        return "jpeg";
    if (extension == "bmp")
        return "bmp";
    if (extension == "tif" || extension == "tiff")
        return "tiff";
    return nullptr;
}

// Takes ownership of `error` and frees it even when the caller wants no text. The message is
// copied out before the free; without a GError the fallback is used.
void TakeError(GError* error, std::string* out, const std::string& fallback) {
    if (out != nullptr)
        *out = error != nullptr ? error->message : fallback;
    if (error != nullptr)
        g_error_free(error);
}

// gdk-pixbuf's writer: the encoded bytes into the atomic file. A failed write
// stops the encoder.
gboolean WriteEncoded(const gchar* bytes, gsize count, GError** error, gpointer file) {
    if (static_cast<AtomicFile*>(file)->Write(bytes, count))
        return TRUE;
    // The encoder expects an error to be set whenever FALSE is returned. Save replaces this
    // general text with the file's own reason if there is one.
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_IO, "write failed");
    return FALSE;
}

// Zero is allowed and means that FromPixbuf picks the depth from the image's alpha.
bool SupportedBits(int bits, std::string* error) {
    if (bits == 0 || bits == 8 || bits == 24 || bits == 32)
        return true;
    if (error != nullptr)
        *error = "unsupported bit count";
    return false;
}

// What OnSizePrepared leaves for DecodeLimited: the image's own size before any scaling, for the
// error text, and whether it was refused.
struct DecodeSize {
    int width = 0, height = 0;
    bool tooLarge = false;
};

// Before the loader makes its pixels: a picture whose full decode alone would
// exceed the budget is refused (a zero size makes the loader fail), a larger
// side than a texture can have is scaled down.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    DecodeSize& size = *static_cast<DecodeSize*>(data);
    size.width = width;
    size.height = height;
    // Multiplied in 64 bits, as two int sides can overflow an int. The limit is 67108864 pixels:
    // 10000 x 10000 is refused, while 16384 x 4096 meets it exactly and goes on to be scaled.
    if (int64_t(width) * height > Picture::kMaxDecodePixels) {
        size.tooLarge = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const int side = std::max(width, height);
    if (side > Picture::kMaxPictureSide) {
        // One factor for both sides keeps the proportions: 16384 x 4096 gets 0.5 and becomes 8192
        // x 2048. For 20000 x 2 the height comes to 0.8, which truncates to 0 and would make the
        // loader fail, hence the minimum of 1.
        const double scale = double(Picture::kMaxPictureSide) / side;
        gdk_pixbuf_loader_set_size(loader, std::max(1, int(width * scale)),
                                   std::max(1, int(height * scale)));
    }
}

// The picture in `bytes`, a new reference; null with the reason in `error`.
GdkPixbuf* DecodeLimited(const uint8_t* bytes, std::size_t size, std::string* error,
                         const std::string& fallback) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    DecodeSize decoded;
    // The handler writes to a local, which is sound because the loader is fed, closed and released
    // within this function.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &decoded);
    GError* gerror = nullptr;
    // Closing is needed after a failed write as well: the loader complains
    // when it is finalised unclosed.
    const bool written = size == 0 || gdk_pixbuf_loader_write(loader, bytes, size, &gerror);
    // After a failed write gerror is already set, and a GError must not be set twice, so closing
    // then gets no place for one. Empty input skips the write and is judged by the close alone.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &gerror : nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) {
        // The loader owns the pixbuf it returns, so a reference is taken before the loader is
        // released below.
        g_object_ref(pixbuf);
        if (gerror != nullptr)
            g_error_free(gerror);
    } else if (decoded.tooLarge) {
        // The loader's own error only reflects the zero size set by the handler, so it is dropped
        // for a text that gives the real dimensions.
        if (gerror != nullptr)
            g_error_free(gerror);
        if (error != nullptr)
            *error = "picture too large to use (" + std::to_string(decoded.width) + " x " +
                     std::to_string(decoded.height) + " pixels)";
    } else {
        TakeError(gerror, error, fallback);
    }
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

Ref<Picture> Picture::Load(const std::string& path, std::string* error, int bits) {
    // Checked before the file is touched, so a wrong depth costs no reading or decoding.
    if (!SupportedBits(bits, error))
        return nullptr;
    // gdk-pixbuf would wait on a pipe and read a device without end.
    const FileKind kind = KindOfFile(path);
    if (kind == FileKind::kDirectory || kind == FileKind::kOther) {
        if (error != nullptr)
            *error = WhyNotARegularFile(path);
        return nullptr;
    }
    GError* gerror = nullptr;
    gchar* bytes = nullptr;
    gsize size = 0;
    // A path that cannot be opened or read fails here, with GLib's message as the reason.
    if (!g_file_get_contents(path.c_str(), &bytes, &size, &gerror)) {
        TakeError(gerror, error, "cannot read " + path);
        return nullptr;
    }
    GdkPixbuf* pixbuf =
        DecodeLimited(reinterpret_cast<const uint8_t*>(bytes), size, error, "cannot read " + path);
    // The decoded pixbuf has its own pixels, so the file's bytes can go whether decoding worked or
    // not.
    g_free(bytes);
    if (pixbuf == nullptr)
        return nullptr;
    Ref<Picture> picture = FromPixbuf(pixbuf, error, bits);
    g_object_unref(pixbuf);
    // Only a finished picture gets the name. FromPixbuf knows no path, so its message is completed
    // here, as in "unsupported pixel format in " and the path.
    if (picture)
        picture->SetName(FromUtf8(NameOf(path)));
    else if (error != nullptr)
        *error += " in " + path;
    return picture;
}

// Takes the same path as Load after the file is read; `bytes` stays the caller's and is not freed
// here.
Ref<Picture> Picture::Decode(const uint8_t* bytes, std::size_t size, const std::string& name,
                             std::string* error, int bits) {
    if (!SupportedBits(bits, error))
        return nullptr;
    GdkPixbuf* pixbuf = DecodeLimited(bytes, size, error, "cannot read " + name);
    Ref<Picture> picture;
    if (pixbuf != nullptr) {
        picture = FromPixbuf(pixbuf, error, bits);
        if (picture)
            picture->SetName(FromUtf8(name));
        else if (error != nullptr)
            *error += " in " + name;
        g_object_unref(pixbuf);
    }
    return picture;
}

// Copies the pixels and takes no reference, so the caller still has to release `pixbuf`.
Ref<Picture> Picture::FromPixbuf(GdkPixbuf* pixbuf, std::string* error, int bits) {
    if (!SupportedBits(bits, error))
        return nullptr;
    const bool fileAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // The copy loop steps by `channels` and reads a fourth byte only with alpha, so the channel
    // count has to agree with the alpha flag.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels != (fileAlpha ? 4 : 3)) {
        if (error != nullptr)
            *error = "unsupported pixel format";
        return nullptr;
    }
    const int32_t width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* data = gdk_pixbuf_get_pixels(pixbuf);

    if (bits == 0)
        bits = fileAlpha ? 32 : 24;
    Ref<Picture> picture = Create(width, height, bits);
    // Create answers null for a size it cannot address as well as for an empty one.
    if (!picture) {
        if (error != nullptr)
            *error = "empty picture";
        return nullptr;
    }
    for (int32_t y = 0; y < height; ++y) {
        // Each row starts afresh from the stride, since rows may end in padding. Both sides count
        // y from the top here; SetPixel does the flip to bottom-up storage.
        const guchar* p = data + std::size_t(y) * std::size_t(stride);
        // Without alpha in the source, 255 makes a forced 32-bit picture opaque. Depths of 8 and
        // 24 ignore the value.
        for (int32_t x = 0; x < width; ++x, p += channels)
            picture->SetPixel(x, y, {p[0], p[1], p[2], fileAlpha ? p[3] : uint8_t(255)});
    }
    // A 32-bit picture from a source without alpha stays unflagged, which tells it from one whose
    // alpha was read.
    if (bits == 32 && fileAlpha)
        picture->SetFlags(TPicture::kHasAlpha);
    return picture;
}

bool Picture::Save(const std::string& path, std::string* error) const {
    const char* type = PixbufType(ExtensionOf(path));
    if (type == nullptr) {
        if (error != nullptr)
            *error = "unknown image type for " + path;
        return false;
    }
    // Alpha is written only from 32-bit pictures to PNG and TIFF; for JPEG and BMP it is dropped.
    const bool alpha = Bits() == 32 && std::string(type) != "jpeg" && std::string(type) != "bmp";
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, Width(), Height());
    if (pixbuf == nullptr) {
        if (error != nullptr)
            *error = "out of memory";
        return false;
    }
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    for (int32_t y = 0; y < Height(); ++y) {
        guchar* p = data + std::size_t(y) * stride;
        for (int32_t x = 0; x < Width(); ++x, p += channels) {
            // Pixel widens every depth to colour, so a grey picture is saved as RGB with three
            // equal channels.
            const Colour8 c = Pixel(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (alpha)
                p[3] = c.a;
        }
    }
    // An older file of the name stays until the new one is complete.
    AtomicFile file(path);
    GError* gerror = nullptr;
    // The encoder hands its output to WriteEncoded piece by piece. The closing null ends the list
    // of writer options, which is empty.
    const bool encoded =
        gdk_pixbuf_save_to_callback(pixbuf, WriteEncoded, &file, type, &gerror, nullptr);
    g_object_unref(pixbuf);
    if (!encoded) {
        // The disk's reason when a write failed, the encoder's otherwise.
        if (!file.Failure().empty())
            g_clear_error(&gerror);
        // Once gerror has been cleared, TakeError falls back to the text given here, which is then
        // the file's reason.
        TakeError(gerror, error, file.Failure().empty() ? "cannot write " + path : file.Failure());
        return false;
    }
    // Reached only after complete encoding; on the failure path above the new file is never
    // committed.
    return file.Commit(error);
}

} // namespace host
