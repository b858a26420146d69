// Extensions, extension entry points and capability answers.
#include <dlfcn.h>

#include "drvOpenGL/Q5GL.h"
#include "plugin/diagnostics.h"

void Q5GL::ProcessCommonExtensions(const char*) {}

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

int32_t Q5GL::GetInfo(wchar_t* buffer, int32_t) {
    buffer[0] = 0;
    return 1;
}

int32_t Q5GL::QualifyForPlatform() { return 1; }
