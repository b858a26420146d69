// Construction, destruction and identity of the driver object.
#include <cstdlib>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMeshCache.h"
#include "drvOpenGL/glProgram.h"
#include "plugin/host_list.h"
#include "plugin/module.h"

void* Q5GL::mOpenGLModule = nullptr;

Q5GL::Q5GL() {
    // The own fields start zero (member initialisers); then the defaults.
    mMapMask = 0xFFFF;
    mBumpFactor = 50.0f;
    mProgramList = q5::api->CreateList();
    mStateFlags |= kMipmapsAllowed | kAnisotropyAllowed;
    mFlags2 &= ~(1u << 22);
}

Q5GL::~Q5GL() {
    std::free(mProgramText);
    mProgramText = nullptr;
    if (widget != nullptr) {
        Activate(true); // reports pending GL errors in our context
        DeAttach(true);
    }
    if (mColormap != 0) {
        XFreeColormap(mDisplay, mColormap);
        mColormap = 0;
    }
    if (mVisualInfo != nullptr) {
        XFree(mVisualInfo);
        mVisualInfo = nullptr;
    }
    glXDellocEntryPoints();
    if (bkImage != nullptr)
        SetBkImage(nullptr);
    if (mProgramList != nullptr) {
        // Records still listed have no cache left to free them; their GL
        // objects went with the context.
        for (uint32_t i = 0; i < mProgramList->Count(); ++i)
            delete static_cast<q5_PROGRAM*>(mProgramList->Item(i));
        mProgramList->Release();
    }
}

void Q5GL::DeleteThis() { delete this; }

const char* Q5GL::GetInterfaceName() { return q5::driver_name; }

int32_t Q5GL::GetInterfaceVersion() { return kInterfaceVersion; }

int32_t Q5GL::PaintClipWired(TOBJ3D*, unsigned long, uint32_t) { return Q5_NOT_OFFERED; }

int32_t Q5GL::PaintClipSolid(TOBJ3D*, const RENDER_SPEC*) { return Q5_NOT_OFFERED; }
