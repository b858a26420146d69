// Reflection maps as cube maps: six named face pictures, or a spherical
// picture that the host projects onto six faces.
#include <GL/glu.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glTxt.h"

namespace {

constexpr int kFaceCount = 6;
constexpr int kFaceNameSize = 64;
constexpr int32_t kSphericalEdge = 128;

// Searched in this order. The face named for direction (x, y, z) is GL's cube
// direction (x, -z, y).
constexpr const char* const kFaceNames[kFaceCount] = {"posx", "negx", "negz",
                                                      "posz", "posy", "negy"};
constexpr GLenum kFaceTargets[kFaceCount] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

int FaceIndex(const TPicture& picture) {
    char name[kFaceNameSize] = {};
    picture.name.Get(name, kFaceNameSize);
    for (int i = 0; i < kFaceCount; ++i)
        if (strncasecmp(name, kFaceNames[i], kFaceNameSize) == 0)
            return i;
    return -1;
}

// A red-blue exchanged copy of a 24-bit face. Rows keep their 4-byte
// padding, which the default unpack alignment expects, and are converted
// one by one so the padding never shifts the pixels. The caller frees it.
uint8_t* ExchangedFaceCopy(const uint8_t* bits, int32_t edge) {
    const std::size_t stride = (std::size_t(edge) * 3 + 3) / 4 * 4;
    auto* copy = static_cast<uint8_t*>(std::malloc(stride * std::size_t(edge)));
    if (copy == nullptr)
        return nullptr;
    for (int32_t y = 0; y < edge; ++y) {
        const uint8_t* in = bits + stride * std::size_t(y);
        uint8_t* out = copy + stride * std::size_t(y);
        std::memcpy(out, in, stride);
        for (std::size_t p = 0; p + 2 < std::size_t(edge) * 3; p += 3) {
            out[p] = in[p + 2];
            out[p + 2] = in[p];
        }
    }
    return copy;
}

} // namespace

GLuint Q5GL::CreateEmptyCubeMap() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    return name;
}

GLuint Q5GL::LoadCubeMap(TPicture* faces) {
    const GLuint name = CreateEmptyCubeMap();
    const bool exchange = mGLVersion < 1.2 || mGLUVersion < 1.3;
    for (TPicture* face = faces; face != nullptr; face = face->next) {
        const int index = FaceIndex(*face);
        if (index < 0)
            continue;
        // Faces are square 24-bit pictures; others would be read past
        // their rows, so they leave their side undefined like a missing face.
        const int32_t edge = face->width;
        if (face->BitCount() != 24 || face->height != edge || edge <= 0 || face->bits == nullptr)
            continue;
        GLenum format = GL_BGR;
        uint8_t* converted = nullptr;
        const void* data = face->bits;
        if (exchange) {
            converted = ExchangedFaceCopy(face->bits, edge);
            if (converted == nullptr)
                continue;
            format = GL_RGB;
            data = converted;
        }
        const GLenum target = kFaceTargets[index];
        if (mStateFlags & kMipmapsAllowed)
            BuildMipmaps(target, 3, edge, edge, format, GL_UNSIGNED_BYTE, data);
        else
            glTexImage2D(target, 0, 3, edge, edge, 0, format, GL_UNSIGNED_BYTE, data);
        std::free(converted);
    }
    FinalizeCubeMap();
    return name;
}

GLuint Q5GL::GenCubeMapFromSpherical(TPicture* picture) {
    TPicture* faces = picture->CubeProjection(kSphericalEdge);
    const GLuint name = LoadCubeMap(faces);
    if (faces != nullptr)
        faces->Release();
    return name;
}

void Q5GL::FinalizeCubeMap() {
    SetTextureFilters(GL_TEXTURE_CUBE_MAP);
    // GL_CLAMP blends the border colour in at the face edges (seams) on GLs
    // that honour it; edge clamping is core from 1.2. R keeps its default.
    const GLint wrap = mGLVersion >= 1.2 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, wrap);
    // The cube map and reflection coordinates stay off: the reflection pass
    // switches them on for itself, and left on they would tint every
    // primitive drawn on this unit afterwards.
}
