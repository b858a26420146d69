// The static-mesh cache seen from the driver: the parameter and the
// configuration key that switch it on, the pass layouts it keeps, and the
// release of its buffers with materials, scenes and the driver.
#include <cstdlib>
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glCorners.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glMeshCache.h"
#include "drvOpenGL/glPass.h"
#include "plugin/module.h"

namespace {

using q5gl::CornerLayout;
using q5gl::kFileRenderSolid;

constexpr int kConfigCapacity = 16;

} // namespace

// One missing entry point is enough to refuse: DrawCachedPass asks this before it touches a
// buffer, and the range then goes through the immediate pass.
bool Q5GL::MeshCacheCallsPresent() const {
    return glGenBuffersARB != nullptr && glBindBufferARB != nullptr && glBufferDataARB != nullptr &&
           glDeleteBuffersARB != nullptr && glBufferSubDataARB != nullptr &&
           glClientActiveTextureARB != nullptr && glVertexAttribPointerARB != nullptr &&
           glEnableVertexAttribArrayARB != nullptr && glDisableVertexAttribArrayARB != nullptr;
}

// Moving between the validated and static modes keeps the existing cache with its buffers and only
// switches the flag. Any mode other than off and static behaves as validated.
void Q5GL::SetMeshCache(uint32_t mode) {
    if (mode != kMeshCacheOff && mMeshCache == nullptr) {
        mMeshCache = std::make_unique<q5gl::MeshCache>(*this, mMeshCacheCapBytes);
    } else if (mode == kMeshCacheOff && mMeshCache != nullptr) {
        // The buffers have to go first, because the cache's destructor does not free them.
        ReleaseMeshCache();
        mMeshCache.reset();
    }
    if (mMeshCache != nullptr)
        mMeshCache->SetStatic(mode == kMeshCacheStatic);
}

// Derived from the cache itself rather than stored, so it cannot disagree with what SetMeshCache
// last set up.
uint32_t Q5GL::MeshCacheMode() const {
    if (mMeshCache == nullptr)
        return kMeshCacheOff;
    return mMeshCache->Static() ? kMeshCacheStatic : kMeshCacheValidated;
}

void Q5GL::SetMeshCacheCap(uint32_t megabytes) {
    // Megabytes to bytes: 64 becomes 67108864. The value is kept even with no cache, since
    // SetMeshCache hands it to the next one it creates.
    mMeshCacheCapBytes = std::size_t(megabytes) << 20;
    if (mMeshCache != nullptr && mContext != nullptr) {
        ContextGuard guard(*this);
        mMeshCache->SetCapBytes(mMeshCacheCapBytes);
    }
}

void Q5GL::ReadMeshCacheSetting() {
    char value[kConfigCapacity] = "";
    q5::api->ReadConfig(0, kMeshCacheKey, value, kConfigCapacity);
    // Ends the text within the buffer whatever was written, so atoi reads at most 15 characters.
    value[kConfigCapacity - 1] = 0;
    // Text that does not start with a number gives 0 and so off. Both 1 and 2 give the validated
    // mode: the static contract cannot be chosen from here.
    SetMeshCache(std::atoi(value) != 0 ? kMeshCacheValidated : kMeshCacheOff);
}

void Q5GL::ReleaseMeshCache() {
    if (mMeshCache == nullptr || mContext == nullptr)
        return;
    ContextGuard guard(*this);
    mMeshCache->ReleaseAll();
}

// Cached ranges hold a plain pointer to their material, so this belongs with the material's
// release.
void Q5GL::DropMaterialMeshes(const MATERIAL3D* material) {
    if (mMeshCache == nullptr || mContext == nullptr)
        return;
    ContextGuard guard(*this);
    mMeshCache->DropMaterial(material);
}

// False leaves the whole range to the caller, which then runs Pass on the same faces. A range of
// 255 faces stops at the first test, one of 256 goes on.
bool Q5GL::DrawCachedPass(int first, int end, SHADEINFO& si, GLPASS* p) {
    if (mMeshCache == nullptr || !MeshCacheCallsPresent() ||
        end - first < q5gl::MeshCache::kMinFaces)
        return false;
    const CornerLayout layout = PassLayout(si, *p);
    if (!layout.InArrays())
        return false;
    // What the reflection routine does around its corners (Pass_03).
    const bool reflection = RoutineOf(*p) == PassRoutine::kReflection;
    if (reflection) {
        BeginReflection(si);
        GLfloat colour[4];
        ReflectionColour(si, colour);
        glColor4fv(colour);
    }
    const bool drawn = DrawFromMeshCache(first, end, si, layout);
    // Taken down even when the cache declined, so that the immediate pass does not start inside
    // this set-up.
    if (reflection)
        EndReflection();
    if (!drawn)
        return false;
    q5gl::EndVertexColours(layout);
    CHKGL("#4", 862, kFileRenderSolid);
    return true;
}

bool Q5GL::DrawFromMeshCache(int first, int end, SHADEINFO& si, const CornerLayout& layout) {
    // The cache sets its own arrays and binds its buffers; the host's client
    // arrays (enables, pointers, the buffers they read) and buffer bindings
    // are put back as they were.
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &elementBuffer);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    const bool drawn = mMeshCache->Draw(si.obj, si.mtl, first, end, layout);
    glPopClientAttrib();
    // Rebinding after the pop is harmless to the restored pointers: each keeps the buffer it was
    // set with.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLuint(arrayBuffer));
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLuint(elementBuffer));
    return drawn;
}

void Q5GL::NoteMeshChanged(const TOBJ3D* obj) {
    if (mMeshCache != nullptr)
        mMeshCache->ObjectChanged(obj);
}

void Q5GL::NoteMeshMoved(const TOBJ3D* obj) {
    if (mMeshCache != nullptr)
        mMeshCache->ObjectMoved(obj);
}

void Q5GL::NewMeshCacheFrame() {
    if (mMeshCache != nullptr)
        mMeshCache->NewFrame();
}

std::size_t Q5GL::MeshCacheBytes() const {
    return mMeshCache != nullptr ? mMeshCache->BufferBytes() : 0;
}

// Two names per built range: three built ranges report 6.
std::size_t Q5GL::MeshCacheBuffers() const {
    return mMeshCache != nullptr ? mMeshCache->BufferCount() : 0;
}
