// The per-material cache: a snapshot of the material's maps, the phong
// lookup texture, and the program passes that UpdateMTLInfo plans.
#include "drvOpenGL/glMaterialData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glFiles.h"
#include "drvOpenGL/glProgram.h"
#include "plugin/host_list.h"
#include "plugin/module.h"

namespace {

constexpr float kMaxShininess = 128.0f;
constexpr int kPhongSize = 256;
constexpr uint32_t kReflectionInUse = 1u << kMapReflection;
constexpr uint32_t kDiffuseInUse = 1u << kMapDiffuse;
constexpr int kMinImageUnits = 4;
// Amounts this close to 1 count as full.
constexpr double kFullAmount = 0.999;

bool SamePlacement(const MAPSTATE& snapshot, const MAP3D& map) {
    return snapshot.flags == map.flags && snapshot.channel == map.channel &&
           snapshot.angle == map.angle && snapshot.uscale == map.uscale &&
           snapshot.vscale == map.vscale && snapshot.uoffset == map.uoffset &&
           snapshot.voffset == map.voffset;
}

// Amounts below full reach the programs as parameters; only crossing to or
// from full changes a text.
bool AmountChangesText(float snapshot, float amount) {
    return snapshot != amount && (double(snapshot) > kFullAmount || double(amount) > kFullAmount);
}

bool AlphaIsTransparency(const TPicture* picture) {
    return picture != nullptr && (picture->flags & TPicture::kAlphaIsTransparency) != 0;
}

void TakeSnapshot(MAPSTATE& snapshot, const MAP3D& map, TPicture* picture) {
    snapshot.flags = map.flags;
    snapshot.channel = map.channel;
    snapshot.hasPicture = picture != nullptr;
    snapshot.picture = picture;
    snapshot.alphaIsTransparency = AlphaIsTransparency(picture);
    snapshot.amount = map.amount;
    snapshot.angle = map.angle;
    snapshot.uscale = map.uscale;
    snapshot.vscale = map.vscale;
    snapshot.uoffset = map.uoffset;
    snapshot.voffset = map.voffset;
}

} // namespace

float ClampShininess(float shininess) {
    if (!(shininess >= 0.0f)) // also a NaN
        return 0.0f;
    return shininess > kMaxShininess ? kMaxShininess : shininess;
}

GLuint make_phonglookup_texture(float n) {
    n = ClampShininess(n);
    uint8_t luminance[kPhongSize];
    for (int i = 0; i < kPhongSize; ++i)
        luminance[i] = uint8_t(255.99f * (float(i) / 255.0f));
    std::vector<uint8_t> image(std::size_t(kPhongSize) * kPhongSize * 2);
    for (int t = 0; t < kPhongSize; ++t) {
        const auto alpha = uint8_t(std::pow(t / 255.0, double(n)) * 255.99);
        uint8_t* row = &image[std::size_t(t) * kPhongSize * 2];
        for (int s = 0; s < kPhongSize; ++s) {
            row[2 * s] = luminance[s];
            row[2 * s + 1] = alpha;
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, kPhongSize, kPhongSize, 0,
                 GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, image.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// The generators never list more parameters than a pass holds. Should one
// do so, the index -1 makes a text that does not compile, so the material
// falls back to the fixed-function passes instead of overrunning the pass.
int MTLPASS::AddFPparam(FPPARAM code) {
    for (int i = 0; i < fpCount; ++i)
        if (fpParams[i] == code)
            return i;
    if (fpCount >= kMaxFPParams) {
        q5::api->ReportAssertion(q5gl::kFileRenderSolid, __LINE__, "fragment parameters full");
        return -1;
    }
    fpParams[fpCount] = code;
    return fpCount++;
}

int MTLPASS::AddVPparam(VPPARAM code) {
    constexpr int kFirstVertexParam = 80;
    for (int i = 0; i < vpCount; ++i)
        if (vpParams[i] == code)
            return kFirstVertexParam + i;
    if (vpCount >= kMaxVPParams) {
        q5::api->ReportAssertion(q5gl::kFileRenderSolid, __LINE__, "vertex parameters full");
        return -1;
    }
    vpParams[vpCount] = code;
    return kFirstVertexParam + vpCount++;
}

bool MTLPASS::HasItsPrograms() const {
    switch (type) {
    case kBump:
    case kBumpReflection:
        return vertexProgram != nullptr && fragmentProgram != nullptr;
    case kUnbumped:
        return fragmentProgram != nullptr;
    default:
        return true;
    }
}

MATERIAL_DATA::MATERIAL_DATA(Q5GL* driver, MATERIAL3D* material) {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    mtl = material;
    gl = driver;
    phongShininess = -1.0f;
}

MATERIAL_DATA::~MATERIAL_DATA() { Done(true); }

// The lights are the painting view's: a cache owned by a sharing driver is
// painted by every view of it, each with its own frame.
int32_t MATERIAL_DATA::SceneLightCount(const Q5GL& painter) {
    return painter.mLightList != nullptr ? int32_t(painter.mLightList->Count()) : 0;
}

int32_t MATERIAL_DATA::SceneLightType(const Q5GL& painter, int32_t i) {
    if (i >= SceneLightCount(painter))
        return -1;
    const auto* light = static_cast<const LIGHT3D*>(painter.mLightList->Item(uint32_t(i)));
    return light != nullptr ? q5::LoadField<int32_t>(&light->type) : -1;
}

int32_t MATERIAL_DATA::IsChanged() { return IsChanged(*gl); }

int32_t MATERIAL_DATA::IsChanged(Q5GL& painter) {
    if (SceneLightCount(painter) != lightCount)
        return kLightCount;
    if (ClampShininess(mtl->shininess) != phongShininess && phongTexture != 0)
        return kShininess;
    TPicture* picture = painter.IsPicture(mtl, kMapBump);
    if (phongTexture != 0 && picture == nullptr)
        return kBumpGone;
    if (phongTexture == 0 && picture != nullptr)
        return kBumpNew;
    if (phongTexture == 0)
        return kUnchanged;
    return picture != bumpPicture ? kBumpReplaced : kUnchanged;
}

void MATERIAL_DATA::Update(bool force) { Update(force, *gl); }

void MATERIAL_DATA::Update(bool force, Q5GL& painter) {
    if (!force && IsChanged(painter) == kUnchanged)
        return;
    Done(true);
    bumpPicture = painter.IsPicture(mtl, kMapBump);
    if (bumpPicture != nullptr)
        UpdatePhongTable();
    lightCount = SceneLightCount(painter);
    for (int32_t i = 0; i < kMaxLightTypes; ++i)
        lightTypes[i] = SceneLightType(painter, i);
}

void MATERIAL_DATA::UpdatePhongTable() {
    // A negative or NaN exponent would make an undefined table, and a NaN
    // never equals itself, which would rebuild on every paint.
    const float shininess = ClampShininess(mtl->shininess);
    phongTexture = make_phonglookup_texture(shininess);
    phongShininess = shininess;
}

void MATERIAL_DATA::Done(bool deletePhong) {
    if (phongTexture != 0 && deletePhong) {
        glDeleteTextures(1, &phongTexture);
        phongTexture = 0;
    }
    if (normalTexture != 0) {
        glDeleteTextures(1, &normalTexture);
        normalTexture = 0;
    }
    bumpPicture = nullptr;
    std::memset(static_cast<void*>(maps), 0, sizeof maps);
    ReleasePasses();
}

void MATERIAL_DATA::ReleasePasses() {
    // Every slot, not only the counted ones: a pass whose programs were made
    // before it was counted would otherwise lose them to the clearing below.
    for (int32_t i = 0; i < kMaxPasses; ++i) {
        MTLPASS& pass = passes[i];
        if (pass.fragmentProgram != nullptr) {
            gl->FreeProgram(pass.fragmentProgram);
            pass.fragmentProgram = nullptr;
        }
        if (pass.vertexProgram != nullptr) {
            gl->FreeProgram(pass.vertexProgram);
            pass.vertexProgram = nullptr;
        }
        if (pass.cornerColourProgram != nullptr) {
            gl->FreeProgram(pass.cornerColourProgram);
            pass.cornerColourProgram = nullptr;
        }
    }
    std::memset(static_cast<void*>(passes), 0, sizeof passes);
    numPasses = 0;
}

bool Q5GL::MaterialChanged(MATERIAL_DATA* md) {
    if (md->IsChanged(*this) != MATERIAL_DATA::kUnchanged)
        return true;
    MATERIAL3D* m = md->mtl;
    for (int k = 0; k < kMapCount; ++k) {
        const MAPSTATE& snapshot = md->maps[k];
        const MAP3D& map = m->maps[k];
        TPicture* picture = IsPicture(m, k);
        if (!SamePlacement(snapshot, map) || snapshot.hasPicture != (picture != nullptr) ||
            snapshot.picture != picture ||
            snapshot.alphaIsTransparency != AlphaIsTransparency(picture) ||
            AmountChangesText(snapshot.amount, map.amount))
            return true;
    }
    // Only the bump programs depend on the lights' types.
    if (md->maps[kMapBump].hasPicture) {
        for (int32_t i = 0; i < MATERIAL_DATA::kMaxLightTypes; ++i)
            if (md->lightTypes[i] != MATERIAL_DATA::SceneLightType(*this, i))
                return true;
    }
    return false;
}

bool Q5GL::NeedsNoProgram(const MATERIAL_DATA* md) {
    const uint32_t used = md->mtl->mapsInUse & ~kReflectionInUse;
    if (used == 0)
        return true;
    // A diffuse map that tints the highlight (0x10) is drawn by the program
    // at every amount: the fixed pass with GL_SINGLE_COLOR clamps lit colour
    // plus highlight to 1 before the texel, the program does not, and the
    // two would part at full strength. A full one that takes no part in this
    // paint (textures off) has no texel to tint and stays with the fixed
    // passes.
    const MAPSTATE& diffuse = md->maps[kMapDiffuse];
    return used == kDiffuseInUse && !diffuse.hasPicture && diffuse.amount >= float(kFullAmount) &&
           (diffuse.flags & MAP3D::kDiffuseModulatesSpecular);
}

void Q5GL::PlanBumpPasses(MATERIAL_DATA* md) {
    const bool reflection = md->maps[kMapReflection].hasPicture;
    // Passes past the record's capacity would overrun it: one bump pass per
    // light up to mMaxLights, and room for the reflection pass.
    int32_t lights = md->lightCount < mMaxLights ? md->lightCount : mMaxLights;
    const int32_t room = MATERIAL_DATA::kMaxPasses - (reflection ? 1 : 0);
    if (lights > room)
        lights = room;
    // Without a light pass the reflection alone would be drawn opaque: the
    // fixed-function passes draw the material instead, with their own
    // reflection pass, as they do for the material without a reflection.
    if (lights <= 0) {
        md->numPasses = 0;
        return;
    }
    // Every bump pass moves its vectors into tangent space in a vertex
    // program: a GL with fragment programs alone draws the fixed passes.
    if (!(mExtFlags & kExtVertexProgram)) {
        md->numPasses = 0;
        return;
    }
    md->numPasses = lights;
    for (int32_t i = 0; i < lights; ++i) {
        GenerateProgramForBumpPass(md, i);
        md->passes[i].type = MTLPASS::kBump;
    }
    if (reflection) {
        GenerateProgramForBumpPassReflection(md, md->numPasses);
        ++md->numPasses;
    }
}

void Q5GL::PlanUnbumpedPasses(MATERIAL_DATA* md) {
    GenerateProgramForUnBumpPass(md);
    md->numPasses = 1;
    if (IsPicture(md->mtl, kMapReflection) != nullptr) {
        MTLPASS& pass = md->passes[md->numPasses++];
        pass.type = MTLPASS::kReflection;
        pass.flags &= ~(MTLPASS::kAlphaFromOpacityMap | MTLPASS::kLitForPrograms);
        pass.vertexProgram = nullptr;
        pass.fragmentProgram = nullptr;
    }
}

int32_t Q5GL::UpdateMTLInfo(MATERIAL_DATA* md) {
    MATERIAL3D* m = md->mtl;
    if (m->mapsInUse == 0 || !(mExtFlags & kExtFragmentProgram) ||
        mMaxTextureImageUnits < kMinImageUnits)
        return 0;
    // The lights counted are this paint's, not the owner's: the owner need
    // not have drawn a frame of its own, and this view's list must not stay
    // behind in it.
    if (!MaterialChanged(md)) {
        md->Update(false, *this);
        return md->numPasses;
    }

    md->Done(false);
    md->Update(true, *this);
    for (int k = 0; k < kMapCount; ++k)
        TakeSnapshot(md->maps[k], m->maps[k], IsPicture(m, k));
    if (mProgramText == nullptr)
        mProgramText = static_cast<char*>(std::calloc(kProgramTextSize, 1));

    if (md->maps[kMapBump].hasPicture) {
        PlanBumpPasses(md);
    } else if (NeedsNoProgram(md)) {
        // The rebuild above already emptied the passes; the snapshot stays, so
        // the same layout is not planned again on every paint.
        return 0;
    } else {
        PlanUnbumpedPasses(md);
    }

    // A pass without the programs it draws with would draw nothing sensible:
    // the fixed-function passes draw the material instead. The snapshot
    // stays, so the same layout is not planned again on every paint.
    for (int32_t i = 0; i < md->numPasses; ++i) {
        if (!md->passes[i].HasItsPrograms()) {
            md->ReleasePasses();
            break;
        }
    }
    return md->numPasses;
}
