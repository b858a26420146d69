// Pass planning: how far a range of equal material reaches, and which passes
// of which kinds it is drawn in.
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glMaterialData.h"
#include "drvOpenGL/glPass.h"
#include "drvOpenGL/glProgram.h"

namespace {

uint32_t FacePolygon(const TOBJ3D* obj, int face) { return obj->faces[face].polygon; }

GLuint ProgramName(const q5_PROGRAM* program) { return program != nullptr ? program->id : 0; }

// The reflection pass adds colour x amount: nothing at 0 or below.
bool AddsReflection(const MATERIAL3D* m) { return m->maps[kMapReflection].amount > 0.0f; }

bool HasCornerColours(const TOBJ3D* obj) {
    return obj->colourIndices != nullptr && obj->colours != nullptr;
}

} // namespace

MATERIAL3D* Q5GL::FaceMaterial(const TOBJ3D* obj, int face) {
    if (obj->polygonMaterials == nullptr)
        return obj->defaultMaterial;
    MATERIAL3D* material = obj->polygonMaterials[FacePolygon(obj, face)];
    // A hole in the table paints with the object's default material.
    return material != nullptr ? material : obj->defaultMaterial;
}

void Q5GL::GetPassRange(int first, int& end, SHADEINFO& si) {
    const TOBJ3D* obj = si.obj;
    if (obj->polygonMaterials == nullptr)
        return;
    MATERIAL3D* const m0 = FaceMaterial(obj, first);
    for (int i = first + 1; i < end; ++i) {
        if (FaceMaterial(obj, i) != m0) {
            end = i;
            return;
        }
    }
}

int32_t Q5GL::GetNumPasses(SHADEINFO& si, GLPASS* passes) {
    MATERIAL3D* const m = si.mtl;
    MATERIAL_DATA* const md = m->driverCache;
    const int32_t n = md != nullptr ? UpdateMTLInfo(md) : 0;

    if (n > 0) {
        // A reflection pass that adds nothing (amount 0 or less) is left out.
        const int count =
            md->passes[n - 1].type == MTLPASS::kReflection && !AddsReflection(m) ? n - 1 : n;
        for (int i = 0; i < count; ++i) {
            MTLPASS& mp = md->passes[i];
            GLPASS& p = passes[i];
            p.kind = mp.type;
            p.flags = 0;
            if (i != 0)
                p.flags |= GLPASS::kAdded;
            if (mp.flags & MTLPASS::kAlphaFromOpacityMap)
                p.flags |= GLPASS::kTransparent;
            if (mp.type == MTLPASS::kBump)
                p.flags |= GLPASS::kTangents;
            if (mp.flags & MTLPASS::kLitForPrograms)
                p.flags |= GLPASS::kLit;
            p.vertexProgramId = ProgramName(mp.vertexProgram);
            // The light passes modulate by corner colours as the unbumped
            // passes do; a range without them keeps the plain program.
            if (mp.type == MTLPASS::kBump && HasCornerColours(si.obj)) {
                if (const q5_PROGRAM* variant = CornerColourProgram(md, i))
                    p.vertexProgramId = variant->id;
            }
            p.fragmentProgramId = ProgramName(mp.fragmentProgram);
            p.mtlpass = &mp;
        }
        return count;
    }

    GLPASS& first = passes[0];
    first.kind = GLPASS::kFixed;
    first.flags = GLPASS::kLit | GLPASS::kSelectMaterial;
    if (IsPicture(m, kMapDiffuse) != nullptr) {
        const MAP3D& diffuse = m->maps[kMapDiffuse];
        first.kind = GLPASS::kFixedTextured;
        if (diffuse.flags & MAP3D::kMultiplyColour)
            first.flags |= GLPASS::kDiffuseColour;
        // The texture record is the cache's first pass while it holds no
        // program pass; otherwise (or without a cache) the call's own.
        MTLPASS* record = md != nullptr && md->numPasses == 0 ? &md->passes[0] : si.scratchPass;
        if (record != nullptr) {
            std::memset(record, 0, sizeof *record);
            record->textures = 1;
            record->coordSets = 1;
            record->unitMap[0] = kMapDiffuse;
            record->coordChannel[0] = uint8_t(diffuse.channel & 0xFF);
        }
        first.mtlpass = record;
    }
    if (IsPicture(m, kMapReflection) != nullptr && AddsReflection(m)) {
        GLPASS& reflection = passes[1];
        reflection.kind = GLPASS::kReflection;
        reflection.flags = GLPASS::kAdded;
        return 2;
    }
    return 1;
}

bool IsMatrixIdentity(MAP3D* map) {
    return map->angle == 0.0f && map->uscale == 1.0f && map->vscale == 1.0f &&
           map->uoffset == 0.0f && map->voffset == 0.0f;
}
