#include "host/animation/deform.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

struct Vec {
    float x, y, z;
};

// The helpers of the vertex loops are inlined whatever the compiler's
// guess: called from every variant of the loop, they would otherwise be
// calls returning records through memory, at twice the loop's cost.

[[gnu::always_inline]] inline Vec Cross(const float* a, const float* b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The rows of the inverse transpose of r times |det r|: its cofactors,
// negated when r mirrors.
struct Cofactors {
    Vec row[3];
};

[[gnu::always_inline]] inline Cofactors CofactorsOf(const float (&r)[3][3]) {
    Cofactors c{{Cross(r[1], r[2]), Cross(r[2], r[0]), Cross(r[0], r[1])}};
    const float det = r[0][0] * c.row[0].x + r[0][1] * c.row[0].y + r[0][2] * c.row[0].z;
    if (det < 0.0f)
        for (Vec& v : c.row)
            v = {-v.x, -v.y, -v.z};
    return c;
}

[[gnu::always_inline]] inline POINT3D ApplyPoint(const Affine& m, const Vec& p) {
    return {p.x * m.r[0][0] + p.y * m.r[1][0] + p.z * m.r[2][0] + m.t[0],
            p.x * m.r[0][1] + p.y * m.r[1][1] + p.z * m.r[2][1] + m.t[1],
            p.x * m.r[0][2] + p.y * m.r[1][2] + p.z * m.r[2][2] + m.t[2]};
}

// A normal that the matrix flattens to nothing keeps its direction.
[[gnu::always_inline]] inline POINT3D ApplyNormal(const Cofactors& c, const Vec& n) {
    const float x = n.x * c.row[0].x + n.y * c.row[1].x + n.z * c.row[2].x;
    const float y = n.x * c.row[0].y + n.y * c.row[1].y + n.z * c.row[2].y;
    const float z = n.x * c.row[0].z + n.y * c.row[1].z + n.z * c.row[2].z;
    const float length2 = x * x + y * y + z * z;
    if (!(length2 > 0.0f))
        return {n.x, n.y, n.z};
    const float inverse = 1.0f / std::sqrt(length2);
    return {x * inverse, y * inverse, z * inverse};
}

[[gnu::always_inline]] inline void AddWeighted(Affine* sum, const Affine& m, float w) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            sum->r[i][j] += w * m.r[i][j];
        sum->t[i] += w * m.t[i];
    }
}

// The terms that cover every vertex of a piece, and the base's weight.
struct PieceTerms {
    const MorphTerm* positions;
    uint32_t positionCount;
    float positionBase;
    const MorphTerm* normals;
    uint32_t normalCount;
    float normalBase;
};

// Vertices go through in blocks: the morph first, as runs of floats (a
// POINT3D array is packed floats) that the compiler can vectorise, then the
// skinning vertex by vertex.
constexpr uint32_t kBlock = 256;

const float* Floats(const POINT3D* p) { return reinterpret_cast<const float*>(p); }

// out = base x baseWeight + the sum of the terms' weight x values, for the
// floats of vertices [first, first + count); null when nothing blends, and
// the rest values are read as they are.
const float* BlendBlock(const POINT3D* rest, float baseWeight, const MorphTerm* terms,
                        uint32_t termCount, uint32_t first, uint32_t count, float* out) {
    const float* base = Floats(rest) + 3 * std::size_t(first);
    if (termCount == 0)
        return base;
    const uint32_t floats = 3 * count;
    for (uint32_t k = 0; k < floats; ++k)
        out[k] = base[k] * baseWeight;
    for (uint32_t i = 0; i < termCount; ++i) {
        const float* values = Floats(terms[i].values) + 3 * std::size_t(first);
        const float w = terms[i].weight;
        for (uint32_t k = 0; k < floats; ++k)
            out[k] += w * values[k];
    }
    return out;
}

template <bool kSkinned, bool kNormals>
void DeformBlock(const MeshFrame& f, const Affine& rigid, const Cofactors& rigidCofactors,
                 const float* p, const float* n, uint32_t first, uint32_t count, POINT3D* positions,
                 POINT3D* normals) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = first + i;
        const Vec point{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
        if (kSkinned && f.skin->start[v] != f.skin->start[v + 1]) {
            Affine m{};
            for (uint32_t k = f.skin->start[v]; k < f.skin->start[v + 1]; ++k) {
                const Influence& influence = f.skin->influences[k];
                AddWeighted(&m, f.bones[influence.bone], influence.weight);
            }
            positions[v] = ApplyPoint(m, point);
            if (kNormals)
                normals[v] = ApplyNormal(CofactorsOf(m.r), {n[3 * i], n[3 * i + 1], n[3 * i + 2]});
            continue;
        }
        positions[v] = ApplyPoint(rigid, point);
        if (kNormals)
            normals[v] = ApplyNormal(rigidCofactors, {n[3 * i], n[3 * i + 1], n[3 * i + 2]});
    }
}

template <bool kSkinned, bool kNormals>
void DeformPiece(const MeshFrame& f, const PieceTerms& terms, uint32_t begin, uint32_t end,
                 POINT3D* positions, POINT3D* normals) {
    const Affine rigid = f.rigid;
    const Cofactors rigidCofactors = CofactorsOf(rigid.r);
    float blendedPositions[3 * kBlock], blendedNormals[3 * kBlock];
    for (uint32_t first = begin; first < end; first += kBlock) {
        const uint32_t count = std::min(kBlock, end - first);
        const float* p = BlendBlock(f.restPositions, terms.positionBase, terms.positions,
                                    terms.positionCount, first, count, blendedPositions);
        const float* n = kNormals ? BlendBlock(f.restNormals, terms.normalBase, terms.normals,
                                               terms.normalCount, first, count, blendedNormals)
                                  : nullptr;
        DeformBlock<kSkinned, kNormals>(f, rigid, rigidCofactors, p, n, first, count, positions,
                                        normals);
    }
}

// How many of the terms (longest first) reach every vertex before `end`.
uint32_t Covering(const std::vector<MorphTerm>& terms, uint32_t end) {
    uint32_t n = 0;
    while (n < terms.size() && terms[n].count >= end)
        ++n;
    return n;
}

float BaseWeight(const std::vector<MorphTerm>& terms, uint32_t count, bool absolute) {
    // Whole values replace the base by their weight: base (1 - sum w) + sum w t.
    float base = 1.0f;
    if (absolute)
        for (uint32_t i = 0; i < count; ++i)
            base -= terms[i].weight;
    return base;
}

void SortLongestFirst(std::vector<MorphTerm>* terms) {
    std::stable_sort(terms->begin(), terms->end(),
                     [](const MorphTerm& a, const MorphTerm& b) { return a.count > b.count; });
}

} // namespace

Affine ToAffine(const MATRIX3D& m) {
    Affine a;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a.r[i][j] = float(m.m[i][j]);
        a.t[i] = float(m.m[3][i]);
    }
    return a;
}

void SetUpMeshFrame(const AnimationData& data, const AnimMesh& mesh, const SkinInfluences& skin,
                    const Pose& pose, const float* weights, MeshFrame* frame) {
    frame->restPositions = data.restPositions.data() + mesh.firstRestPosition;
    frame->restNormals =
        mesh.firstRestNormal == kNoIndex ? nullptr : data.restNormals.data() + mesh.firstRestNormal;
    MATRIX3D placing;
    placing.IdentityMatrix();
    if (mesh.node != kNoIndex)
        placing = pose.world[mesh.node];
    frame->rigid = ToAffine(placing);
    frame->skin = skin.start.empty() ? nullptr : &skin;
    frame->bones.clear();
    for (uint32_t b = 0; b < mesh.bones; ++b) {
        const Bone& bone = data.bones[mesh.firstBone + b];
        // A bone of no node holds its share where the mesh is placed.
        if (bone.node == kNoIndex) {
            frame->bones.push_back(frame->rigid);
            continue;
        }
        const MATRIX3D offset(&bone.offset.m[0][0], 16);
        MATRIX3D skinning;
        skinning.SetMul(offset, pose.world[bone.node]);
        frame->bones.push_back(ToAffine(skinning));
    }
    frame->positionTerms.clear();
    frame->normalTerms.clear();
    for (uint32_t i = 0; i < mesh.targets; ++i) {
        const float w = weights[i];
        if (w == 0.0f)
            continue;
        const MorphTarget& target = data.targets[mesh.firstTarget + i];
        const uint32_t positions = std::min(target.positions, mesh.vertices);
        const uint32_t normals = std::min(target.normals, mesh.vertices);
        if (positions != 0)
            frame->positionTerms.push_back(
                {data.targetPositions.data() + target.firstPosition, positions, w});
        if (normals != 0 && frame->restNormals != nullptr)
            frame->normalTerms.push_back(
                {data.targetNormals.data() + target.firstNormal, normals, w});
    }
    SortLongestFirst(&frame->positionTerms);
    SortLongestFirst(&frame->normalTerms);
    frame->absolute = mesh.morphKind == MorphKind::Whole;
}

void DeformVertices(const MeshFrame& frame, uint32_t begin, uint32_t end, POINT3D* positions,
                    POINT3D* normals) {
    if (frame.restNormals == nullptr)
        normals = nullptr;
    // Pieces in which the same targets cover every vertex: a target shorter
    // than the mesh ends one.
    std::vector<uint32_t> ends{end};
    for (const auto* terms : {&frame.positionTerms, &frame.normalTerms})
        for (const MorphTerm& term : *terms)
            if (term.count > begin && term.count < end)
                ends.push_back(term.count);
    std::sort(ends.begin(), ends.end());
    uint32_t at = begin;
    for (uint32_t pieceEnd : ends) {
        if (pieceEnd <= at)
            continue;
        PieceTerms terms;
        terms.positions = frame.positionTerms.data();
        terms.positionCount = Covering(frame.positionTerms, pieceEnd);
        terms.positionBase = BaseWeight(frame.positionTerms, terms.positionCount, frame.absolute);
        terms.normals = frame.normalTerms.data();
        terms.normalCount = Covering(frame.normalTerms, pieceEnd);
        terms.normalBase = BaseWeight(frame.normalTerms, terms.normalCount, frame.absolute);
        const bool skinned = frame.skin != nullptr;
        if (skinned && normals)
            DeformPiece<true, true>(frame, terms, at, pieceEnd, positions, normals);
        else if (skinned)
            DeformPiece<true, false>(frame, terms, at, pieceEnd, positions, normals);
        else if (normals)
            DeformPiece<false, true>(frame, terms, at, pieceEnd, positions, normals);
        else
            DeformPiece<false, false>(frame, terms, at, pieceEnd, positions, normals);
        at = pieceEnd;
    }
}

} // namespace host
