// Extensions, extension entry points and capability answers.
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <string>

#include "drvOpenGL/Q5GL.h"
#include "plugin/diagnostics.h"

namespace {

// Tokens of the flag word, in the order they are searched. Each includes its
// trailing blank, so a longer name that merely begins with one does not
// count; the fragment-program token lacks the "GL_" prefix.
struct ExtensionToken {
    uint32_t bit;
    const char* token;
};
constexpr ExtensionToken kExtensionTokens[] = {
    {Q5GL::kExtBorderClamp, "GL_ARB_texture_border_clamp "},
    {Q5GL::kExtGenerateMipmap, "GL_SGIS_generate_mipmap "},
    {Q5GL::kExtMultitexture, "GL_ARB_multitexture "},
    {Q5GL::kExtVertexProgram, "GL_ARB_vertex_program "},
    {Q5GL::kExtFragmentProgram, "ARB_fragment_program "},
    {Q5GL::kExtTextureEnvCombine, "GL_ARB_texture_env_combine "},
};

// Native fragment-program limits, in the order of mFPLimits.
constexpr GLenum kFragmentProgramLimits[] = {
    GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
    GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB,
    GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,     GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB,
    GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB,
};
static_assert(std::size(kFragmentProgramLimits) * sizeof(int) == sizeof(Q5GL::mFPLimits),
              "one query per limit");

constexpr size_t kInfoCapacity = 512; // 511 characters and the terminator

const char* Text(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

void Q5GL::ProcessCommonExtensions(const char* extensions) {
    // The last name of the list has no blank after it; add one.
    const std::string list = std::string(extensions) + ' ';
    for (const ExtensionToken& t : kExtensionTokens) {
        if (list.find(t.token) != std::string::npos)
            mExtFlags |= t.bit;
        else
            mExtFlags &= ~t.bit;
    }

    // Fetched whatever the flags say; users check the flag or the pointer.
#define Q5GL_LOAD_ENTRY_POINT(type, name) name = reinterpret_cast<type>(glXGetProcAddress(#name));
    Q5GL_ENTRY_POINTS(Q5GL_LOAD_ENTRY_POINT)
#undef Q5GL_LOAD_ENTRY_POINT
    if (glActiveTexture == nullptr)
        glActiveTexture =
            reinterpret_cast<PFNGLACTIVETEXTUREPROC>(glXGetProcAddress("glActiveTextureARB"));

    if (glGetProgramivARB != nullptr) {
        for (size_t i = 0; i < std::size(kFragmentProgramLimits); ++i)
            glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, kFragmentProgramLimits[i], &mFPLimits[i]);
    }
}

void Q5GL::ProcessPlatformExtensions(const char*) {}

bool Q5GL::glXInitEntryPoints() {
    if (mOpenGLModule == nullptr) {
        mOpenGLModule = dlopen("libGL.so", RTLD_LAZY);
        // The unversioned name exists only with the GL development files.
        if (mOpenGLModule == nullptr)
            mOpenGLModule = dlopen("libGL.so.1", RTLD_LAZY);
    }
    return mOpenGLModule != nullptr;
}

void Q5GL::glXDellocEntryPoints() {
    if (mOpenGLModule != nullptr) {
        dlclose(mOpenGLModule);
        mOpenGLModule = nullptr;
    }
}

void* Q5GL::glXGetProcAddress(const char* name) {
    return mOpenGLModule != nullptr ? dlsym(mOpenGLModule, name) : nullptr;
}

int32_t Q5GL::GetCaps(int32_t code) {
    switch (code) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9:
    case 17:
    case 21:
    case 23:
    case 24:
        return 1;
    case 2:
        UpdateAcceleratedStatus();
        return mAccelerated;
    case 8:
        return _MAP(2) ? 1 : 0;
    case 11:
        if (mExtFlags & kExtMultitexture)
            return 0;
        if (errorProc != nullptr)
            errorProc("OpenGL fatal error: multi-texturing is not suppoted, driver cannot run.");
        return 1;
    case 18:
        return kLayoutCheck18;
    case 19:
        return kLayoutCheck19;
    case 20:
        return kLayoutCheck20;
    default:
        return 0;
    }
}

int32_t Q5GL::_GetCaps(int32_t code) { return code == 21 ? 1 : 0; }

void Q5GL::UpdateAcceleratedStatus() { mAccelerated = 3; }

int32_t Q5GL::GetInfo(wchar_t* buffer, int32_t code) {
    buffer[0] = 0;
    char text[kInfoCapacity] = "";
    {
        ContextGuard guard(*this);
        switch (code) {
        case 1:
            std::snprintf(text, sizeof text, "%s", Text(GL_RENDERER));
            break;
        case 2:
            std::snprintf(text, sizeof text, "%s", Text(GL_VENDOR));
            break;
        case 10:
            std::snprintf(text, sizeof text, "%s %s %s", Text(GL_VENDOR), Text(GL_RENDERER),
                          Text(GL_VERSION));
            break;
        default:
            break;
        }
    }
    // One wide character per byte: the GL strings are taken as Latin-1.
    size_t i = 0;
    for (; text[i] != 0; ++i)
        buffer[i] = wchar_t(static_cast<unsigned char>(text[i]));
    buffer[i] = 0;
    return 1;
}

int32_t Q5GL::QualifyForPlatform() { return 1; }
