// Texture upload and binding: host pictures become GL textures of legal
// sizes, kept in the picture's TEXTURE_DATA and shared by reference counts.
#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glTxt.h"
#include "plugin/module.h"

namespace {

// Host texts of the texture messages.
constexpr int32_t kTextUnnamedUnload = 11;
constexpr int32_t kTextNoPicture = 13;
constexpr int32_t kTextNoRecord = 14;

// Enough to empty the error flags of any GL; a lost context keeps answering.
constexpr int kMaxPendingErrors = 32;

void ReportUnnamedUnload(int32_t kind) {
    q5::api->FormattedMessage(L"MAP[%d] %s 01", int(kind), q5::ModuleText(kTextUnnamedUnload));
}

void ResetSelectionCache(Q5GL& gl) {
    gl.mLastMaterial = nullptr;
    gl.mLastAlpha = 1.0f;
}

void ClearPendingErrors() {
    for (int i = 0; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The pixel format of a picture's own rows. False for depths the driver does
// not upload as they are.
bool RowFormat(const TPicture* picture, GLenum* format, int32_t* components) {
    switch (picture->BitCount()) {
    case 24:
        *format = GL_BGR;
        *components = 3;
        return true;
    case 32:
        // Without the alpha bit the fourth byte is not alpha: keep colours only.
        *format = GL_BGRA;
        *components = (picture->flags & TPicture::kHasAlpha) ? 4 : 3;
        return true;
    case 8:
        *format = GL_LUMINANCE;
        *components = 3;
        return true;
    default:
        return false;
    }
}

// The smallest power of two not below min(size, limit), at least 8.
int32_t LegalTextureSize(int32_t size, int32_t limit) {
    int32_t wanted = size < limit ? size : limit;
    if (wanted < 1)
        wanted = 1;
    const double e = std::log(double(wanted)) / std::log(2.0);
    int32_t n = int32_t(e);
    if (double(n) != e)
        ++n;
    const int32_t texture = int32_t(1) << n;
    return texture < 8 ? 8 : texture;
}

// Frees a picture's record. Slots still holding textures (unbalanced
// unloads of another slot) lose them here rather than leaking them.
void FreeRecord(TPicture* picture, TEXTURE_DATA* record) {
    for (TEXTURE_DATA::Slot& slot : record->texture)
        if (slot.name != 0)
            glDeleteTextures(1, &slot.name);
    if (record->heightField != nullptr)
        record->heightField->Release();
    picture->textureData = nullptr;
    delete record;
}

// The unload of one slot: drops a reference, deletes the slot's texture with
// its last one and frees the record with the picture's last one.
bool UnloadTexture(Q5GL& gl, TPicture* picture, int32_t kind, int32_t slot) {
    TEXTURE_DATA* record = picture->textureData;
    if (record == nullptr)
        return false;
    TEXTURE_DATA::Slot& entry = record->texture[slot];
    --entry.refs;
    --record->totalRefs;
    if (entry.refs <= 0) {
        if (entry.name != 0) {
            glDeleteTextures(1, &entry.name);
            entry.name = 0;
        } else if (slot != kSlotHeightField) {
            ReportUnnamedUnload(kind);
        }
        if (slot == kSlotHeightField) {
            if (record->heightField != nullptr) {
                record->heightField->Release();
                record->heightField = nullptr;
            } else {
                gl.ReportError("UnloadTexture 04 Error");
                ReportUnnamedUnload(kind);
            }
        }
    }
    ResetSelectionCache(gl);
    if (record->totalRefs <= 0)
        FreeRecord(picture, record);
    return true;
}

// The picture's own pixels into the bound texture: square pictures get
// trilinear mipmaps, others one nearest-filtered level.
void UploadDirect(Q5GL& gl, const TEXTURE_DATA& record) {
    const GLint components = record.components;
    if (record.width != record.height) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, components, record.width, record.height, 0, record.format,
                     GL_UNSIGNED_BYTE, record.pixels);
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (gl.mExtFlags & Q5GL::kExtGenerateMipmap) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
        glTexImage2D(GL_TEXTURE_2D, 0, components, record.width, record.height, 0, record.format,
                     GL_UNSIGNED_BYTE, record.pixels);
    } else {
        BuildMipmaps(GL_TEXTURE_2D, components, record.width, record.height, record.format,
                     GL_UNSIGNED_BYTE, record.pixels);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, components, record.width, record.height, 0, record.format,
                 GL_UNSIGNED_BYTE, record.pixels);
}

// After an upload of pixels that are not the picture's own bits: releases
// the temporary copy (the record's source goes back to `directSource`),
// balances the direct path's reference, or frees a separate buffer.
void GiveBackPixels(TPicture* picture, TEXTURE_DATA& record, bool direct, TPicture* directSource) {
    if (record.pixels != nullptr) {
        picture->texWidth = record.width;
        picture->texHeight = record.height;
    }
    if (record.source != nullptr && record.source != picture) {
        record.source->Release();
        record.source = directSource;
    } else if (direct) {
        picture->Release(); // the picture stays the record's source
    } else if (record.pixels != nullptr && record.source == nullptr) {
        std::free(record.pixels);
    }
}

bool ExceedsMaxTextureSize(const TEXTURE_DATA& record) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return record.width > maxSize || record.height > maxSize;
}

void ReportLoadError(Q5GL& gl, GLenum error) {
    char message[64];
    std::snprintf(message, sizeof message, "glTexImage2D failed [Error Code:%d]", int(error));
    gl.ReportError(message);
}

} // namespace

bool Q5GL::LoadTexture(TPicture* picture, bool load, int32_t kind, bool direct) {
    if (mShareDriver != nullptr)
        return static_cast<DRIVER3D*>(mShareDriver)->LoadTexture(picture, load, kind, direct);
    ContextGuard guard(*this);
    return _LoadTexture(picture, kind, load, direct);
}

// The rectangle is not used: the whole picture is uploaded again.
bool Q5GL::UpdateSubTexture(TPicture* picture, int32_t kind, int32_t x, int32_t y, int32_t w,
                            int32_t h, bool direct) {
    if (picture != nullptr && (picture->flags & TPicture::kAlwaysDirect))
        direct = true;
    if (mShareDriver != nullptr)
        return static_cast<DRIVER3D*>(mShareDriver)
            ->UpdateSubTexture(picture, kind, x, y, w, h, direct);
    ContextGuard guard(*this);
    // A slot already loaded is uploaded again in place: a plain load would
    // only count a reference for the texture that exists and upload nothing.
    const int32_t slot = MAP(kind);
    TEXTURE_DATA* record = picture != nullptr ? picture->textureData : nullptr;
    if (!direct && slot >= 0 && _MAP(kind) && record != nullptr && record->texture[slot].refs > 0) {
        ClearPendingErrors();
        return UploadSlot(picture, *record, slot, false);
    }
    return _LoadTexture(picture, kind, true, direct);
}

uint32_t Q5GL::GetTextureData(q5_PICTURE* picture, int32_t kind) {
    if (picture == nullptr || picture->textureData == nullptr)
        return 0;
    const int32_t slot = MAP(kind);
    // Normal maps belong to materials, not to pictures.
    if (slot < 0 || slot == kSlotHeightField)
        return 0;
    return picture->textureData->texture[slot].name;
}

bool Q5GL::_LoadTexture(TPicture* picture, int32_t kind, bool load, bool direct) {
    const int32_t slot = MAP(kind);
    if (slot < 0)
        return true;
    if (picture == nullptr) {
        ReportError("GL LoadTexture 00 Error");
        return false;
    }
    if (picture->flags & TPicture::kAlwaysDirect)
        direct = true;

    if (!load)
        return UnloadTexture(*this, picture, kind, slot);

    if (!_MAP(kind))
        return true;
    TEXTURE_DATA* record = picture->textureData;
    if (record == nullptr) {
        record = new TEXTURE_DATA{};
        picture->textureData = record;
    }
    TEXTURE_DATA::Slot& entry = record->texture[slot];
    // Uploaded once, shared by every later load.
    if (!direct && entry.name != 0) {
        ++entry.refs;
        ++record->totalRefs;
        return true;
    }

    ClearPendingErrors();
    // A direct re-upload of a picture loaded directly counts no reference.
    // Any other load counts one, also a load of such a picture into a slot
    // of its own.
    const bool reuse = direct && picture == record->source;
    if (!reuse) {
        ++record->totalRefs;
        ++entry.refs;
    }
    return UploadSlot(picture, *record, slot, direct);
}

// Uploads the picture into its slot's texture (made when the slot has none)
// and reports what GL said. References are the caller's business.
bool Q5GL::UploadSlot(TPicture* picture, TEXTURE_DATA& record, int32_t slot, bool direct) {
    TEXTURE_DATA::Slot& entry = record.texture[slot];
    GLenum refused = GL_NO_ERROR;
    record.format = GL_BGR;
    record.components = 3;
    record.pixels = picture->bits;
    picture->texWidth = picture->width;
    picture->texHeight = picture->height;

    if (slot == kSlotCube) {
        // The picture carries its six faces, or is a spherical picture.
        int32_t count = 0;
        const uint32_t faces = picture->Faces(&count);
        const GLuint name = faces == TPicture::kAllCubeFaces && count > 0
                                ? LoadCubeMap(picture)
                                : GenCubeMapFromSpherical(picture);
        // A rebuilt cube map replaces the old one.
        if (entry.name != 0 && entry.name != name)
            glDeleteTextures(1, &entry.name);
        entry.name = name;
        glBindTexture(GL_TEXTURE_CUBE_MAP, name);
        record.pixels = nullptr;
    } else {
        // A picture loaded directly stays the record's source across a
        // scaled load of another slot, whose copy takes the field meanwhile.
        TPicture* const directSource = record.source;
        bool keep;
        if (!direct) {
            keep = TexMapScale(picture, record, slot);
        } else {
            picture->AddRef();
            const BitmapInfoHeader* header = picture->header;
            record.width = header != nullptr ? header->width : picture->width;
            record.height = header != nullptr ? header->height : picture->height;
            if (!RowFormat(picture, &record.format, &record.components))
                record.pixels = nullptr;
            record.source = picture;
            keep = true;
        }

        if (record.pixels != nullptr) {
            // A slot that already has a texture is uploaded again in place.
            if (entry.name == 0)
                glGenTextures(1, &entry.name);
            glBindTexture(GL_TEXTURE_2D, entry.name);
            if (!direct) {
                glTexImage2DMY(GL_TEXTURE_2D, 0, record.components, record.width, record.height, 0,
                               record.format, GL_UNSIGNED_BYTE, record.pixels);
            } else {
                UploadDirect(*this, record);
                // Errors of a direct upload are not reported (old GL refuses
                // sizes that are no power of two), except a picture larger
                // than GL takes at all: that map would silently be empty.
                const GLenum directError = glGetError();
                if (directError != GL_NO_ERROR && ExceedsMaxTextureSize(record))
                    refused = directError;
            }
        }

        if (keep)
            GiveBackPixels(picture, record, direct, directSource);
        record.pixels = nullptr;
    }

    const GLenum error = refused != GL_NO_ERROR ? refused : glGetError();
    ResetSelectionCache(*this);
    if (error != GL_NO_ERROR)
        ReportLoadError(*this, error);
    return true;
}

bool Q5GL::TexMapScale(TPicture* picture, TEXTURE_DATA& record, int32_t slot) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const uint32_t userLimit = getDataProc(scene, 1);
    const int32_t limit = uint32_t(maxSize) < userLimit ? maxSize : int32_t(userLimit);
    const int32_t width = LegalTextureSize(picture->width, limit);
    const int32_t height = LegalTextureSize(picture->height, limit);

    if (slot == kSlotHeightField)
        return LoadNormalMap(record, picture, width, height);
    if (slot == kSlotOpacity)
        return LoadOpacityMap(record, picture, width, height);

    const uint16_t bits = picture->BitCount();
    const bool hasAlpha = (picture->flags & TPicture::kHasAlpha) != 0;
    if (width == picture->width && height == picture->height) {
        record.width = picture->width;
        record.height = picture->height;
        if (bits == 24)
            return false;
        if (bits == 32 && hasAlpha) {
            record.format = GL_BGRA;
            record.components = 4;
            return false;
        }
    }
    if (hasAlpha && (bits == 32 || bits == 64 || bits == 128)) {
        record.format = GL_BGRA;
        record.components = 4;
    }
    TPicture* copy = picture->ResizedCopy(width, height, TPicture::kTrueColour);
    if (copy != nullptr && !hasAlpha && copy->BitCount() == 32) {
        if (TPicture* copy24 = copy->To24Bit()) {
            copy->Release();
            copy = copy24;
        }
    }
    record.source = copy;
    record.pixels = nullptr;
    // The upload follows the rows the copy really has.
    if (copy != nullptr && RowFormat(copy, &record.format, &record.components)) {
        if (hasAlpha && record.format == GL_BGRA)
            record.components = 4;
        record.pixels = copy->bits;
    }
    record.width = width;
    record.height = height;
    return true;
}

// The scene's texture smoothing: nearest texels when it is off, else linear
// magnification and trilinear minification when mipmaps are allowed. Sets
// both filters of the bound `target` and returns the minification filter.
GLint Q5GL::SetTextureFilters(GLenum target) {
    GLint minFilter = GL_NEAREST;
    GLint magFilter = GL_NEAREST;
    if (getDataProc(scene, 2) != 0) {
        magFilter = GL_LINEAR;
        minFilter = (mStateFlags & kMipmapsAllowed) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    return minFilter;
}

int32_t Q5GL::glTexImage2DMY(GLenum target, GLint, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint, GLenum format, GLenum type,
                             const void* pixels) {
    const GLint minFilter = SetTextureFilters(target);

    // Older GL and GLU libraries take RGB(A) only. The copy is as large as
    // the pixels only when their size matches the component count.
    void* converted = nullptr;
    const void* data = pixels;
    if ((mGLVersion < 1.2 || mGLUVersion < 1.3) && (internalFormat == 3 || internalFormat == 4) &&
        PixelBytes(format) == internalFormat) {
        converted = InvertPixels(&format, pixels, internalFormat, width, height, type);
        data = converted;
    }
    if (data != nullptr) {
        if (minFilter == GL_LINEAR_MIPMAP_LINEAR)
            BuildMipmaps(target, internalFormat, width, height, format, type, data);
        else
            glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, data);
    }
    std::free(converted);
    CHKGL("glTexImage2DMY", 806, q5gl::kFileTxt);
    return 1;
}

void Q5GL::BindTexture(MATERIAL3D* material, int32_t kind) {
    if (material == nullptr || kind < 0 || kind >= kMapCount)
        return;
    TPicture* picture = material->maps[kind].picture;
    if (picture == nullptr) {
        q5::api->FormattedMessage(L"%s %d map", q5::ModuleText(kTextNoPicture), int(kind));
        return;
    }
    TEXTURE_DATA* record = picture->textureData;
    if (record == nullptr) {
        // The host text is not a format.
        q5::api->FormattedMessage(L"%s", q5::ModuleText(kTextNoRecord));
        return;
    }
    const int32_t slot = MAP(kind);
    if (slot < 0)
        return;

    if (slot == kSlotHeightField) {
        MATERIAL_DATA* cache = material->driverCache;
        const float amount = NormalMapAmount(material->maps[kind].amount);
        if (cache == nullptr) {
            // Normal maps live in the material's cache; without one there is
            // nothing to bind.
            glBindTexture(GL_TEXTURE_2D, 0);
        } else if (cache->normalTexture != 0 && cache->normalBumpAmount == amount) {
            glBindTexture(GL_TEXTURE_2D, cache->normalTexture);
        } else {
            if (cache->normalTexture != 0)
                glDeleteTextures(1, &cache->normalTexture);
            glGenTextures(1, &cache->normalTexture);
            glBindTexture(GL_TEXTURE_2D, cache->normalTexture);
            cache->normalBumpAmount = amount;
            if (material->maps[kind].flags & MAP3D::kReadyNormalMap) {
                UploadReadyNormalMap(picture, *record, material->maps[kind], amount);
            } else if (TPicture* field = record->heightField) {
                void* pixels = CreateNormalMap(field, amount);
                picture->texWidth = field->width;
                picture->texHeight = field->height;
                if (pixels != nullptr)
                    glTexImage2DMY(GL_TEXTURE_2D, 0, 4, field->width, field->height, 0, GL_BGRA,
                                   GL_UNSIGNED_BYTE, pixels);
                std::free(pixels);
            } else {
                // No height field (a bump picture loaded directly): a flat
                // normal map, so the bump passes light the surface unbumped.
                glTexImage2DMY(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                               kFlatNormalTexel);
            }
            glBindTexture(GL_TEXTURE_2D, cache->normalTexture);
        }
    } else {
        glBindTexture(slot == kSlotCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                      record->texture[slot].name);
    }
    CHKGL("Q5GL::BindTexture", 855, q5gl::kFileTxt);
    SetMapWrapping(material, kind);
}
