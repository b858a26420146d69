// Parameters, notifications and render phases.
#include <cmath>
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glMeshCache.h"
#include "plugin/host_list.h"
#include "plugin/module.h"

namespace {

enum ParamCode : int32_t {
    kLineStipple = 1000,
    kDepthTest = 1001,
    kSectionPlane = 1002,
    kLineWidth = 1003,
};

enum DriverDataCode : int32_t {
    kGLContext = 1,
    kWidth = 100,
    kHeight = 101,
    kSetHostOption = 108,
    kGetHostOption = 109,
};

constexpr uint32_t kHostOptionBit = 1u << 22;

// `value` is declared unsigned; only an address needs the whole register. A
// host passing a 32-bit unsigned leaves the upper half of the register as it
// happens to be, so every other use reads the low half only.
uint32_t UnsignedValue(uintptr_t value) { return uint32_t(value); }

// The object a change notice names, as its type says: an address (type 3)
// fills the register; an unsigned (type 2) is 32 bits and names no object
// but 0, every object, where addresses are wider. False for anything else.
bool ChangedObject(uintptr_t value, q5_VALUETYPE type, const TOBJ3D*& object) {
    if (type == Q5_VALUE_FLOAT_ADDRESS) {
        object = reinterpret_cast<const TOBJ3D*>(value);
        return true;
    }
    if (type != Q5_VALUE_UNSIGNED)
        return false;
    const uint32_t number = UnsignedValue(value);
    if (number != 0 && sizeof(uintptr_t) > sizeof(uint32_t))
        return false;
    object = reinterpret_cast<const TOBJ3D*>(uintptr_t(number));
    return true;
}

} // namespace

int32_t Q5GL::RenderPhase(RPHASE phase) {
    switch (phase) {
    case RPHASE_BEGIN:
        Activate(true);
        break;
    case RPHASE_END:
        Activate(false);
        break;
    case RPHASE_SECTION:
        SetSectionPlane();
        break;
    default:
        break;
    }
    return 1;
}

int32_t Q5GL::SetParam(int32_t code, uintptr_t value, q5_VALUETYPE type) {
    const uint32_t number = UnsignedValue(value);
    switch (code) {
    case kLineStipple:
        if (number == 0) {
            glDisable(GL_LINE_STIPPLE);
        } else {
            glLineStipple(1, GLushort(number & 0xFFFF));
            glEnable(GL_LINE_STIPPLE);
        }
        return 1;
    case kDepthTest:
        if (number != 0)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        return 1;
    case kSectionPlane:
        if (number != 0)
            glEnable(GL_CLIP_PLANE0);
        else
            glDisable(GL_CLIP_PLANE0);
        if (viewport != nullptr && viewport->camera != nullptr)
            viewport->camera->sectionClipping = number != 0 ? 1 : 0;
        return 1;
    case kLineWidth: {
        float lineWidth;
        if (type == Q5_VALUE_FLOAT_ADDRESS)
            std::memcpy(&lineWidth, reinterpret_cast<const void*>(value), sizeof lineWidth);
        else if (type == Q5_VALUE_UNSIGNED)
            lineWidth = float(number);
        else
            return 0;
        if (!(lineWidth > 0.0f)) // also catches a NaN
            lineWidth = 1.0f;
        glLineWidth(lineWidth);
        return 1;
    }
    case kParamMeshCache:
        if (number > kMeshCacheStatic)
            return 0;
        SetMeshCache(number);
        return 1;
    case kParamMeshChanged: {
        const TOBJ3D* object = nullptr;
        if (!ChangedObject(value, type, object))
            return 0;
        NoteMeshChanged(object);
        return 1;
    }
    case kParamMeshMoved: {
        const TOBJ3D* object = nullptr;
        if (!ChangedObject(value, type, object))
            return 0;
        NoteMeshMoved(object);
        return 1;
    }
    case kParamMeshCacheCap:
        SetMeshCacheCap(number);
        return 1;
    case kParamMultisampleVisual:
        // Read when the next context is made; no GL call, so a host may
        // set it before Attach.
        mWantedSamples = number > 64 ? 64 : int(number);
        return 1;
    case kParamMultisample:
        if (mVisualSamples == 0)
            return 0;
        if (number != 0)
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
        return 1;
    default:
        return 0;
    }
}

int32_t Q5GL::GetParam(int32_t code, uintptr_t value, q5_VALUETYPE type) {
    switch (code) {
    case kDepthTest:
        return glIsEnabled(GL_DEPTH_TEST) ? 1 : 0;
    case kSectionPlane:
        return glIsEnabled(GL_CLIP_PLANE0) ? 1 : 0;
    case kLineWidth: {
        GLfloat lineWidth = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &lineWidth);
        if (type == Q5_VALUE_FLOAT_ADDRESS) {
            std::memcpy(reinterpret_cast<void*>(value), &lineWidth, sizeof lineWidth);
            return 1;
        }
        if (type == Q5_VALUE_UNSIGNED)
            return int32_t(uint32_t(lineWidth));
        return 0;
    }
    case kParamMeshCache:
        return int32_t(MeshCacheMode());
    case kParamMeshCacheCap:
        return int32_t(mMeshCacheCapBytes >> 20);
    case kParamMultisampleVisual:
        return mContext != nullptr ? mVisualSamples : 0;
    case kParamMultisample:
        return mVisualSamples != 0 && glIsEnabled(GL_MULTISAMPLE) ? 1 : 0;
    default:
        return 0;
    }
}

uintptr_t Q5GL::GetDriverData(int32_t code, uint32_t value) {
    switch (code) {
    case kGLContext:
        return reinterpret_cast<uintptr_t>(mContext);
    case kWidth:
        return uint32_t(width);
    case kHeight:
        return uint32_t(height);
    case kSetHostOption:
        // Kept for the host; the driver never reads it.
        if (value != 0)
            mFlags2 |= kHostOptionBit;
        else
            mFlags2 &= ~kHostOptionBit;
        return 1;
    case kGetHostOption:
        return (mFlags2 & kHostOptionBit) ? 1 : 0;
    default:
        return 0;
    }
}

int32_t Q5GL::Notify(DNOTIFY code, uint32_t value) {
    // Mesh buffers live in each driver's own context, whoever owns the
    // material caches.
    if (code == DNOTIFY_SCENE_DONE)
        ReleaseMeshCache();
    // A sharing driver owns the caches.
    if (mShareDriver != nullptr)
        return 0;
    ContextGuard guard(*this);
    return _Notify(code, value);
}

int32_t Q5GL::_Notify(DNOTIFY code, uint32_t) {
    if (code != DNOTIFY_SCENE_DONE)
        return 0;
    OnSceneDone();
    return 1;
}

int32_t Q5GL::Config(GtkWidget*, q5_CONTEXT*) { return Q5_NOT_OFFERED; }

void Q5GL::OnSceneDone() {
    if (scene == nullptr || mShareDriver != nullptr || scene->materials == nullptr)
        return;
    q5_LIST* materials = scene->materials;
    const uint32_t count = materials->Count();
    for (uint32_t i = 0; i < count; ++i) {
        auto* material = static_cast<MATERIAL3D*>(materials->Item(i));
        if (material != nullptr && material->driverCache != nullptr)
            OnMaterialDelete(material);
    }
}

int32_t Q5GL::OnMaterialDelete(MATERIAL3D* material) {
    if (material == nullptr)
        return 0;
    DropMaterialMeshes(material);
    if (material->driverCache != nullptr) {
        MATERIAL_DATA* cache = material->driverCache;
        // Its GL names live in its owner's context; in another context the
        // same numbers name that context's own objects.
        ContextGuard guard(*cache->gl);
        delete cache;
        material->driverCache = nullptr;
    }
    return 0;
}

void Q5GL::DropOwnCaches() {
    if (mContext == nullptr || mShareDriver != nullptr || scene == nullptr ||
        scene->materials == nullptr)
        return;
    // A cache that outlived the context would hand a later paint the names of
    // a dead context, and one that outlived the driver would call it freed.
    // Caches of other drivers of the scene live in other contexts.
    q5_LIST* materials = scene->materials;
    const uint32_t count = materials->Count();
    for (uint32_t i = 0; i < count; ++i) {
        auto* material = static_cast<MATERIAL3D*>(materials->Item(i));
        if (material != nullptr && material->driverCache != nullptr &&
            material->driverCache->gl == this)
            OnMaterialDelete(material); // in this driver's context
    }
}

int32_t ZeroIntProc(q5_CONTEXT*, uintptr_t value) {
    std::memset(reinterpret_cast<void*>(value), 0, sizeof(uint32_t));
    return 0;
}
