// The static-mesh cache seen from the driver: the parameter and the
// configuration key that switch it on, the pass layouts it keeps, and the
// release of its buffers with materials, scenes and the driver.
#include <cstdlib>
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glMeshCache.h"
#include "drvOpenGL/glPass.h"
#include "plugin/module.h"

namespace {

using q5gl::kFileRenderSolid;
using q5gl::MeshLayout;

constexpr int kConfigCapacity = 16;

// Texture coordinates of one UV channel on one unit, when the object has
// them.
bool HasChannel(TOBJ3D* obj, int channel) {
    uint32_t** indices = nullptr;
    float* coords = nullptr;
    obj->TexCoordChannel(channel, &indices, &coords);
    return indices != nullptr && coords != nullptr;
}

} // namespace

bool Q5GL::MeshCacheCallsPresent() const {
    return glGenBuffersARB != nullptr && glBindBufferARB != nullptr && glBufferDataARB != nullptr &&
           glDeleteBuffersARB != nullptr && glBufferSubDataARB != nullptr &&
           glClientActiveTextureARB != nullptr && glVertexAttribPointerARB != nullptr &&
           glEnableVertexAttribArrayARB != nullptr && glDisableVertexAttribArrayARB != nullptr;
}

void Q5GL::SetMeshCache(uint32_t mode) {
    if (mode != kMeshCacheOff && mMeshCache == nullptr) {
        mMeshCache = std::make_unique<q5gl::MeshCache>(*this, mMeshCacheCapBytes);
    } else if (mode == kMeshCacheOff && mMeshCache != nullptr) {
        ReleaseMeshCache();
        mMeshCache.reset();
    }
    if (mMeshCache != nullptr)
        mMeshCache->SetStatic(mode == kMeshCacheStatic);
}

uint32_t Q5GL::MeshCacheMode() const {
    if (mMeshCache == nullptr)
        return kMeshCacheOff;
    return mMeshCache->Static() ? kMeshCacheStatic : kMeshCacheValidated;
}

void Q5GL::SetMeshCacheCap(uint32_t megabytes) {
    mMeshCacheCapBytes = std::size_t(megabytes) << 20;
    if (mMeshCache != nullptr && mContext != nullptr) {
        ContextGuard guard(*this);
        mMeshCache->SetCapBytes(mMeshCacheCapBytes);
    }
}

void Q5GL::ReadMeshCacheSetting() {
    char value[kConfigCapacity] = "";
    q5::api->ReadConfig(0, kMeshCacheKey, value, kConfigCapacity);
    value[kConfigCapacity - 1] = 0;
    SetMeshCache(std::atoi(value) != 0 ? kMeshCacheValidated : kMeshCacheOff);
}

void Q5GL::ReleaseMeshCache() {
    if (mMeshCache == nullptr || mContext == nullptr)
        return;
    ContextGuard guard(*this);
    mMeshCache->ReleaseAll();
}

void Q5GL::DropMaterialMeshes(const MATERIAL3D* material) {
    if (mMeshCache == nullptr || mContext == nullptr)
        return;
    ContextGuard guard(*this);
    mMeshCache->DropMaterial(material);
}

bool Q5GL::PassLayout(SHADEINFO& si, const GLPASS& p, q5gl::MeshLayout& layout) {
    TOBJ3D* const obj = si.obj;
    layout.smooth = si.smooth;
    const bool universal = (p.flags & GLPASS::kUniversal) != 0;
    if (!universal && p.kind == GLPASS::kFixedTextured) {
        const int channel = si.mtl->maps[kMapDiffuse].channel;
        if (HasChannel(obj, channel))
            layout.channel[0] = int16_t(channel);
        return true;
    }
    if (!universal && p.kind != GLPASS::kUnbumped && p.kind != GLPASS::kBump &&
        p.kind != GLPASS::kBumpReflection)
        return true; // normals and positions (the reflection pass too)

    // What the universal pass sends.
    const bool tangents =
        universal ? (p.flags & GLPASS::kTangents) != 0 : p.kind != GLPASS::kUnbumped;
    MTLPASS* const mp = p.mtlpass;
    if (tangents && obj->tangents == nullptr)
        obj->MakeTangents();
    layout.tangents = tangents && glVertexAttrib3fvARB != nullptr;
    const int sets = mp != nullptr ? mp->coordSets : 0;
    for (int i = 0; i < sets && i < MTLPASS::kMaxUnits && i < MeshLayout::kUnits; ++i) {
        if (glMultiTexCoord2fvARB != nullptr && HasChannel(obj, mp->coordChannel[i]))
            layout.channel[i] = int16_t(mp->coordChannel[i]);
    }
    const bool cornerColours = obj->colourIndices != nullptr && obj->colours != nullptr;
    int colourMode = obj->polygonColours != nullptr || cornerColours ? 1 : 0;
    if (colourMode == 1 && mp != nullptr && mp->vertexProgram != nullptr)
        colourMode = 2;
    if (colourMode == 0)
        return true;
    // Colours that go to the material per vertex have no array.
    if (cornerColours) {
        if (obj->displayFlags & TOBJ3D::kHighlighted)
            return false;
        layout.colour = MeshLayout::kCornerColours;
    } else {
        if (colourMode == 2 || si.lit)
            return false;
        layout.colour = MeshLayout::kPolygonColours;
    }
    layout.diffuse[0] = mDiffuseColor.x;
    layout.diffuse[1] = mDiffuseColor.y;
    layout.diffuse[2] = mDiffuseColor.z;
    layout.alpha = si.rs->alphaFactor;
    return true;
}

bool Q5GL::DrawCachedPass(int first, int end, SHADEINFO& si, GLPASS* p) {
    if (mMeshCache == nullptr || !MeshCacheCallsPresent() ||
        end - first < q5gl::MeshCache::kMinFaces)
        return false;
    MeshLayout layout;
    if (!PassLayout(si, *p, layout))
        return false;
    const bool reflection = !(p->flags & GLPASS::kUniversal) && p->kind == GLPASS::kReflection;
    if (reflection) {
        BeginReflection(si);
        const float r = si.mtl->maps[kMapReflection].amount;
        glColor4f(r, r, r, 1.0f);
    }
    const bool drawn = DrawFromMeshCache(first, end, si, layout);
    if (reflection)
        EndReflection();
    if (!drawn)
        return false;
    if (layout.colour != MeshLayout::kNoColour) {
        static const GLfloat white[3] = {1.0f, 1.0f, 1.0f};
        glColor3fv(white);
    }
    CHKGL("#4", 862, kFileRenderSolid);
    return true;
}

bool Q5GL::DrawFromMeshCache(int first, int end, SHADEINFO& si, const MeshLayout& layout) {
    // The cache sets its own arrays and binds its buffers; the host's client
    // arrays (enables, pointers, the buffers they read) and buffer bindings
    // are put back as they were.
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &elementBuffer);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    const bool drawn = mMeshCache->Draw(si.obj, si.mtl, first, end, layout);
    glPopClientAttrib();
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLuint(arrayBuffer));
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLuint(elementBuffer));
    return drawn;
}

void Q5GL::NoteMeshChanged(const TOBJ3D* obj) {
    if (mMeshCache != nullptr)
        mMeshCache->ObjectChanged(obj);
}

void Q5GL::NewMeshCacheFrame() {
    if (mMeshCache != nullptr)
        mMeshCache->NewFrame();
}

std::size_t Q5GL::MeshCacheBytes() const {
    return mMeshCache != nullptr ? mMeshCache->BufferBytes() : 0;
}

std::size_t Q5GL::MeshCacheBuffers() const {
    return mMeshCache != nullptr ? mMeshCache->BufferCount() : 0;
}
