// Solid painting: an object's face records in ranges of equal material, each
// range in its planned passes (set up, drawn, taken down), with the host's
// progress context asked between ranges and passes.
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glMeshCache.h"
#include "drvOpenGL/glPass.h"

namespace {

using q5gl::kFileRenderSolid;

// What an object with neither a material table nor a default material is
// painted with: white, opaque, no highlight, no maps.
MATERIAL3D* NeutralMaterial() {
    static MATERIAL3D* const material = [] {
        static MATERIAL3D record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.diffuse = POINT3D{1.0f, 1.0f, 1.0f};
        record.ambient = POINT3D{1.0f, 1.0f, 1.0f};
        record.opacity = 1.0f;
        return &record;
    }();
    return material;
}

uint32_t SettingsFlags(const TSCENE3D* scene) {
    return scene != nullptr && scene->settings != nullptr ? scene->settings->flags : 0u;
}

} // namespace

bool Q5GL::MayGoOn() {
    q5_CONTEXT* const context = hostContext;
    if (context == nullptr)
        return true;
    if (context->continueProc != nullptr &&
        (context->continueProc(context, context->continueArgument, 0) & 0xFF) == 0)
        return false;
    return context->cancel == 0;
}

void Q5GL::StartFromPlainUnit() {
    // A cube map or reflection coordinate generation left on unit 0 would
    // modulate every pass but the reflection pass (and a program pass would
    // read generated coordinates); that pass switches them on for itself.
    if (glActiveTexture != nullptr)
        glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
}

int32_t Q5GL::PaintSolid(TOBJ3D* obj, const RENDER_SPEC* rs) {
    CHKGL("PaintSolid", 15, kFileRenderSolid);
    if (obj == nullptr || rs == nullptr)
        return 0;
    Q5GL* const share = static_cast<Q5GL*>(mShareDriver);
    mLastMaterial = nullptr;
    mRenderSpec = rs;
    if (share != nullptr)
        share->mRenderSpec = rs;

    uint32_t firstFace, faceCount;
    std::memcpy(&firstFace, &rs->firstFace, sizeof firstFace);
    std::memcpy(&faceCount, &rs->faceCount, sizeof faceCount);
    int start = int(firstFace);
    const int end = int(firstFace + faceCount);

    MTLPASS scratch;
    SHADEINFO si{};
    si.obj = obj;
    si.rs = rs;
    si.smooth =
        obj->normalEntries != nullptr && (SettingsFlags(scene) & SceneSettings::kSmoothShading);
    si.mtl = obj->defaultMaterial;
    si.scratchPass = &scratch;
    glShadeModel(si.smooth ? GL_SMOOTH : GL_FLAT);
    StartFromPlainUnit();
    if (mMeshCache != nullptr)
        mMeshCache->NewPaint();

    int culling = -1;
    bool allPassesDrawn = true;
    GLPASS passes[GLPASS::kMaxPasses];
    while (start < end) {
        if (!MayGoOn())
            break;
        MATERIAL3D* m = FaceMaterial(obj, start);
        if (m == nullptr)
            m = NeutralMaterial();
        si.mtl = m;
        if (m->driverCache == nullptr && m->mapsInUse != 0)
            m->driverCache = new MATERIAL_DATA(share != nullptr ? share : this, m);

        int rangeEnd = end;
        GetPassRange(start, rangeEnd, si);
        CHKGL("*", 54, kFileRenderSolid);
        std::memset(static_cast<void*>(passes), 0, sizeof passes);
        const int n = GetNumPasses(si, passes);
        CHKGL("*", 57, kFileRenderSolid);

        const int cull = !(rs->textureFlags & RENDER_SPEC::kNoBackFaceCulling) &&
                                 !(m->materialFlags & MATERIAL3D::kTwoSided)
                             ? 1
                             : 0;
        if (cull != culling) {
            culling = cull;
            if (cull) {
                glEnable(GL_CULL_FACE);
                glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
            } else {
                glDisable(GL_CULL_FACE);
                glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (mStateFlags & kTwoSidedLighting) ? 1 : 0);
            }
        }
        CHKGL("*", 76, kFileRenderSolid);

        for (int i = 0; i < n; ++i) {
            if (!MayGoOn()) {
                allPassesDrawn = false;
                break;
            }
            InitPass(si, &passes[i]);
            CHKGL("*", 83, kFileRenderSolid);
            if (!DrawCachedPass(start, rangeEnd, si, &passes[i]))
                Pass(start, rangeEnd, si, &passes[i]);
            DonePass(si, &passes[i]);
        }
        start = rangeEnd;
    }

    DisableTextures();
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_CULL_FACE);
    // A transparent first pass leaves blending on; the next object must not
    // inherit it.
    glDisable(GL_BLEND);
    mRenderSpec = nullptr;
    if (share != nullptr)
        share->mRenderSpec = nullptr;
    return start == end && allPassesDrawn ? 1 : -1;
}
