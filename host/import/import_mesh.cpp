/*
 * Flattens an assimp scene into plain arrays, carries them through a row of sections, and builds
 * the host's meshes from them. CollectMeshArrays lists the placed meshes within the budget, then a
 * Collector appends the vertices and faces of each and records one MeshRun for it. Triangles,
 * lines and points lie in run order, so materials and texture channels are found again by counting
 * through the runs. BuildImportedMesh moves the arrays away, so BuildPointMesh must come first
 * when both use the same ones.
 */
#include "host/import/import_mesh.h"

#include <algorithm>
#include <assimp/scene.h>
#include <cmath>
#include <exception>
#include <utility>

#include "host/import/face_orientation.h"
#include "host/import/import_child.h"
#include "host/import/mesh_weld_keys.h"
#include "host/import/scene_space.h"
#include "host/import/vertex_weld.h"
#include "host/mesh_builder.h"
#include "host/vec_math.h"
#include "host/platform/work_beside.h"

namespace host {
namespace {

// One mesh at one node. A mesh placed by three nodes is listed three times, and its vertices are
// copied for each under that node's transform.
struct Placed {
    const aiMesh* mesh;
    const aiNode* node;
    aiMatrix4x4 transform;
};

// Every mesh a node places, with its transform, walking the node tree
// without recursion (a file may nest its nodes thousands deep).
bool PlacedMeshes(const aiScene& scene, const ImportBudget& budget, std::vector<Placed>* placed,
                  std::string* error, ImportLimit* passed) {
    // A stack of nodes still to visit, each with its parent's world transform; the root starts
    // from the identity matrix.
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene.mRootNode, aiMatrix4x4()}};
    uint64_t triangles = 0;
    while (!pending.empty()) {
        const aiNode* node = pending.back().first;
        // The parent's transform stands on the left, so the node's own applies first. It is copied
        // out before pop_back destroys the entry.
        const aiMatrix4x4 transform = pending.back().second * node->mTransformation;
        pending.pop_back();
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            // A mesh index outside the scene is passed over, and the node's other meshes still
            // count.
            if (node->mMeshes[i] >= scene.mNumMeshes)
                continue;
            const aiMesh* mesh = scene.mMeshes[node->mMeshes[i]];
            // Counted for each placement and for faces of any size: a mesh of 1000 faces placed
            // three times adds 3000.
            triangles += mesh->mNumFaces;
            placed->push_back({mesh, node, transform});
            // Checked after each mesh, so the walk stops at the first one over the budget, before
            // any vertex has been copied.
            if (placed->size() > budget.instances) {
                *error = "more than " + std::to_string(budget.instances) + " placed meshes";
                *passed = ImportLimit::kInstances;
                return false;
            }
            if (triangles > budget.triangles) {
                *error = "more than " + std::to_string(budget.triangles) + " faces";
                *passed = ImportLimit::kTriangles;
                return false;
            }
        }
        // Children in reverse, so that they come out in the file's order.
        for (unsigned i = node->mNumChildren; i-- > 0;)
            pending.push_back({node->mChildren[i], transform});
    }
    return true;
}

// Appends placed meshes to one set of arrays. Reserve must see all of them before the first Add,
// because it settles which optional arrays exist; from then on each of those is either empty or
// exactly as long as the positions, so one vertex index serves them all.
class Collector {
public:
    // `animated`: the scene has animations, whose bones and morph targets
    // are kept apart by the weld as well.
    Collector(UpAxis up, bool weld, bool animated, MeshArrays* arrays)
        : up_(up), weld_(weld), animated_(animated), arrays_(*arrays) {}

    // Normals and colours are kept only when every mesh has them, a texture channel when at least
    // one does: channel 0 in one mesh and channel 2 in another give anyUvs_ = 1 + 4 = 5. The
    // vertices are counted before the weld, so the space reserved for them is an upper bound.
    void Reserve(const std::vector<Placed>& placed) {
        std::size_t vertices = 0, faces = 0;
        for (const Placed& p : placed) {
            vertices += p.mesh->mNumVertices;
            faces += p.mesh->mNumFaces;
            allNormals_ = allNormals_ && p.mesh->HasNormals();
            allColours_ = allColours_ && p.mesh->HasVertexColors(0);
            for (int c = 0; c < kMaxUvChannels; ++c)
                if (p.mesh->HasTextureCoords(unsigned(c)))
                    anyUvs_ |= 1u << c;
        }
        arrays_.positions.reserve(vertices);
        if (allNormals_)
            arrays_.normals.reserve(vertices);
        if (allColours_)
            arrays_.colours.reserve(vertices);
        for (int c = 0; c < kMaxUvChannels; ++c)
            if (anyUvs_ & (1u << c))
                arrays_.uvs[c].reserve(vertices);
        arrays_.triangles.reserve(3 * faces);
    }

    // The weld of the mesh's vertices (empty without one).
    Welded Add(const Placed& placed, uint32_t materials) {
        const aiMesh& mesh = *placed.mesh;
        // Where this mesh's vertices begin in the shared arrays: with a base of 100, its local
        // vertex 2 is vertex 102.
        const uint32_t base = uint32_t(arrays_.positions.size());
        Welded welded;
        if (weld_) {
            const bool deformed = animated_ && (mesh.mNumBones > 0 || mesh.mNumAnimMeshes > 0);
            // `first` names the source vertex kept for each welded one, and `index` leads from a
            // source vertex to its welded one. If vertex 2 of four repeats vertex 0, `first` can
            // be {0, 1, 3} and `index` {0, 1, 0, 2}.
            welded = Weld(mesh.mNumVertices,
                          MeshVertexKeys(mesh, allNormals_, allColours_, anyUvs_, deformed));
        }
        AddVertices(mesh, placed.transform, welded.first);
        // A material index outside the scene's materials becomes 0.
        MeshRun run{0, 0, 0, mesh.mMaterialIndex < materials ? mesh.mMaterialIndex : 0, 0};
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // A face with one bad index is dropped whole, before that index could reach
            // `welded.index` or the vertex arrays.
            if (!Valid(face, mesh.mNumVertices))
                continue;
            unsigned local[3] = {};
            for (unsigned i = 0; i < face.mNumIndices && i < 3; ++i)
                local[i] = weld_ ? welded.index[face.mIndices[i]] : face.mIndices[i];
            // A face with no corners or more than three matches no branch and adds nothing;
            // `local` has room for three.
            if (face.mNumIndices == 3) {
                AddTriangle(base, local);
                ++run.triangles;
            } else if (face.mNumIndices == 2) {
                arrays_.lines.insert(arrays_.lines.end(), {base + local[0], base + local[1]});
                ++run.lines;
            } else if (face.mNumIndices == 1) {
                arrays_.points.push_back(base + local[0]);
                ++run.points;
            }
        }
        // Records the channels the mesh really has, as AddVertices fills the others with zeros
        // that look like coordinates.
        for (int c = 0; c < kMaxUvChannels; ++c)
            if (mesh.HasTextureCoords(unsigned(c)))
                run.channels |= 1u << c;
        // Added even when no face was kept, so there is one run for each placement, in the same
        // order.
        arrays_.runs.push_back(run);
        return welded;
    }

private:
    // The mesh's vertices, or only those named in `kept` (welded).
    void AddVertices(const aiMesh& mesh, const aiMatrix4x4& transform,
                     const std::vector<uint32_t>& kept) {
        const bool all = !weld_;
        const uint32_t count = all ? mesh.mNumVertices : uint32_t(kept.size());
        // From the position in the output to the source vertex: the same number without a weld,
        // the kept one with it.
        auto at = [&](uint32_t k) { return all ? k : kept[k]; };
        // The inverse transpose keeps normals upright on their surface under uneven scale: a scale
        // of (2, 1, 1) acts on normals as (0.5, 1, 1), and normalizing then restores their length.
        const aiMatrix3x3 normalTransform = aiMatrix3x3(transform).Inverse().Transpose();
        for (uint32_t k = 0; k < count; ++k)
            arrays_.positions.push_back(ToHostWorld(transform * mesh.mVertices[at(k)], up_));
        if (allNormals_)
            for (uint32_t k = 0; k < count; ++k)
                arrays_.normals.push_back(
                    Normalized(ToHostWorld(normalTransform * mesh.mNormals[at(k)], up_)));
        if (allColours_)
            for (uint32_t k = 0; k < count; ++k) {
                const aiColor4D& c = mesh.mColors[0][at(k)];
                arrays_.colours.push_back({c.r, c.g, c.b});
            }
        for (int c = 0; c < kMaxUvChannels; ++c) {
            if (!(anyUvs_ & (1u << c)))
                continue;
            const aiVector3D* coords = mesh.mTextureCoords[c];
            // A mesh without this channel still adds a zero pair for each vertex; otherwise the
            // coordinates of later meshes would slip out of step with their positions.
            for (uint32_t k = 0; k < count; ++k)
                arrays_.uvs[c].push_back(coords ? Uv{coords[at(k)].x, coords[at(k)].y} : Uv{0, 0});
        }
    }

    // In the order its stored normals say: files get the winding wrong more
    // often than the normals.
    void AddTriangle(uint32_t base, const unsigned* local) {
        uint32_t v[3] = {base + local[0], base + local[1], base + local[2]};
        // Reads back the host-space positions and normals, so Add must have appended the mesh's
        // vertices before its faces. The sum of the three corner normals stands for the side the
        // face should show, and swapping two corners turns it over: 4, 5, 6 becomes 4, 6, 5.
        if (allNormals_) {
            const std::vector<POINT3D>& n = arrays_.normals;
            const std::vector<POINT3D>& p = arrays_.positions;
            // The `host::` is needed, since inside this class a plain Add finds the member
            // function.
            if (WoundAgainst(p[v[0]], p[v[1]], p[v[2]],
                             host::Add(host::Add(n[v[0]], n[v[1]]), n[v[2]])))
                std::swap(v[1], v[2]);
        }
        arrays_.triangles.insert(arrays_.triangles.end(), v, v + 3);
    }

    static bool Valid(const aiFace& face, unsigned vertexCount) {
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            if (face.mIndices[i] >= vertexCount)
                return false;
        return true;
    }

    const UpAxis up_;
    const bool weld_, animated_;
    MeshArrays& arrays_;
    bool allNormals_ = true, allColours_ = true;
    unsigned anyUvs_ = 0;
};

// Channel c's coordinate indices by polygon where only some runs have it.
std::vector<std::vector<uint32_t>> PartialChannel(const MeshArrays& arrays,
                                                  ArrayView<uint32_t> triangles, int c) {
    // One entry for each triangle, left empty where its run lacks the channel: a run of one
    // triangle with it and a run of two without give {{0, 1, 2}, {}, {}}. Vertex indices serve as
    // coordinate indices because uvs[c] has one entry for each vertex.
    std::vector<std::vector<uint32_t>> perPolygon;
    perPolygon.reserve(triangles.size() / 3);
    std::size_t t = 0;
    for (const MeshRun& run : arrays.runs)
        for (uint32_t k = 0; k < run.triangles; ++k, ++t) {
            if (run.channels & (1u << c))
                perPolygon.push_back(
                    {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]});
            else
                perPolygon.emplace_back();
        }
    return perPolygon;
}

void SetChannels(MeshArrays& arrays, ArrayView<uint32_t> triangles, MeshBuilder& builder) {
    for (int c = 0; c < kMaxUvChannels; ++c) {
        if (arrays.uvs[c].empty())
            continue;
        // A run without triangles has no corner to map, so it does not count against the channel.
        // When a run with triangles lacks it, the coordinates go in by corner, because by vertex
        // the zeros filled in for that run would pass for real ones.
        bool everyRun = true;
        for (const MeshRun& run : arrays.runs)
            everyRun = everyRun && (run.triangles == 0 || (run.channels & (1u << c)));
        if (everyRun)
            builder.SetVertexUvs(c, std::move(arrays.uvs[c]));
        else
            builder.SetCornerUvs(c, arrays.uvs[c], PartialChannel(arrays, triangles, c));
    }
}

void SetMaterials(const MeshArrays& arrays, const std::vector<Ref<Material>>& materials,
                  MeshBuilder& builder) {
    // Polygons are numbered in the order of the triangle array: after a run of 2 triangles, a run
    // of 3 covers polygons 2 to 4.
    uint32_t polygon = 0;
    for (const MeshRun& run : arrays.runs) {
        // Material 0 needs no call, being the builder's default; an index past the list falls back
        // to that default as well.
        if (run.material != 0 && run.material < materials.size())
            for (uint32_t k = 0; k < run.triangles; ++k)
                builder.SetPolygonMaterial(polygon + k, materials[run.material].get());
        polygon += run.triangles;
    }
}

// Near white: a stand-in's grey lines are hard to see on the gradient, and
// so are dark ones (a glTF file's own default material is a white metal,
// its diffuse colour black).
constexpr POINT3D kStandInLineColour{0.88f, 0.88f, 0.88f};
// Compared with the largest component: a diffuse colour of (0.1, 0.4, 0.1) is bright enough, (0.3,
// 0.3, 0.3) is not.
constexpr float kDarkLine = 0.35f;

bool ShowsAsLineColour(const Material& material) {
    const POINT3D& c = material.Record()->diffuse;
    return !material.IsStandIn() && std::max(c.x, std::max(c.y, c.z)) >= kDarkLine;
}

void AddLines(const MeshArrays& arrays, const std::vector<Ref<Material>>& materials,
              MeshBuilder& builder) {
    std::size_t l = 0;
    for (const MeshRun& run : arrays.runs) {
        // An index past the list takes material 0, so `materials` must hold at least one.
        Material* material = materials[run.material < materials.size() ? run.material : 0].get();
        for (uint32_t k = 0; k < run.lines; ++k, ++l) {
            const uint32_t line = builder.AddLine({arrays.lines[2 * l], arrays.lines[2 * l + 1]});
            if (ShowsAsLineColour(*material))
                builder.SetLineMaterial(line, material);
            else
                builder.SetLineColour(line, kStandInLineColour);
        }
    }
}

} // namespace

bool CollectMeshArrays(const aiScene& scene, UpAxis up, bool weld, const ImportBudget& budget,
                       MeshArrays* arrays, std::string* error, ImportLimit* passed,
                       std::vector<MeshPlacement>* placements) {
    std::vector<Placed> placed;
    // The budget is checked before anything is collected, so a refusal leaves `arrays` as it was.
    if (!PlacedMeshes(scene, budget, &placed, error, passed))
        return false;
    // The animations' records follow the weld: only then are its maps kept.
    const bool animated = placements != nullptr && scene.mNumAnimations > 0;
    Collector collector(up, weld, animated, arrays);
    collector.Reserve(placed);
    for (const Placed& p : placed) {
        // Must be taken before Add, which moves the end of the positions: it is the first vertex
        // of this placement.
        const uint32_t first = uint32_t(arrays->positions.size());
        Welded welded = collector.Add(p, scene.mNumMaterials);
        // The placements point into the scene's meshes and nodes, so the scene must outlive them
        // unchanged.
        if (placements != nullptr)
            placements->push_back({p.mesh, p.node, first, animated ? std::move(welded) : Welded{}});
    }
    return true;
}

// ReadMeshArrays depends on this order. Empty arrays are written too, as sections of length 0, so
// the number of sections stays the same.
bool WriteMeshArrays(int fd, const MeshArrays& arrays) {
    bool ok = WriteSection(fd, arrays.positions) && WriteSection(fd, arrays.normals) &&
              WriteSection(fd, arrays.colours);
    for (const std::vector<Uv>& uvs : arrays.uvs)
        ok = ok && WriteSection(fd, uvs);
    return ok && WriteSection(fd, arrays.triangles) && WriteSection(fd, arrays.lines) &&
           WriteSection(fd, arrays.points) && WriteSection(fd, arrays.runs);
}

// Only what the builder would refuse late or read out of bounds is checked:
// indices are checked when the mesh is built.
bool ReadMeshArrays(SectionReader& reader, MeshArrays* arrays, ArrayView<POINT3D>* positions,
                    ArrayView<uint32_t>* triangles) {
    // The positions are wanted twice, as a copy the builder can take over and as a view in place.
    // The triangles are only a view, so the mapped bytes must stay until the mesh is built.
    bool ok = reader.Next(&arrays->positions, positions) && reader.Next(&arrays->normals) &&
              reader.Next(&arrays->colours);
    for (std::vector<Uv>& uvs : arrays->uvs)
        ok = ok && reader.Next(&uvs);
    ok = ok && reader.Next(triangles) && reader.Next(&arrays->lines) &&
         reader.Next(&arrays->points) && reader.Next(&arrays->runs);
    uint64_t triangleCount = 0, lines = 0, points = 0;
    for (const MeshRun& run : arrays->runs) {
        triangleCount += run.triangles;
        lines += run.lines;
        points += run.points;
    }
    bool inside = true;
    // Checked here because BuildPointMesh uses these indices to read the positions before any
    // builder sees them.
    for (const uint32_t p : arrays->points)
        inside = inside && p < arrays->positions.size();
    // The later steps index the arrays by the runs' counts, so these must agree exactly: runs of 2
    // and 3 triangles need 15 indices, and 4 lines need 8.
    return ok && inside && 3 * triangleCount == triangles->size() &&
           2 * lines == arrays->lines.size() && points == arrays->points.size();
}

Ref<Mesh> BuildImportedMesh(MeshArrays&& arrays, ArrayView<POINT3D> positions,
                            ArrayView<uint32_t> triangles,
                            const std::vector<Ref<Material>>& materials, std::string* error,
                            bool* twoSided, MeshPaints paints) {
    // The sides are decided beside the build, from the arrays in their
    // other place, which the builder neither reads nor changes.
    WorkBeside sides;
    if (twoSided != nullptr)
        sides.Start(
            [twoSided, positions, triangles] { *twoSided = NeedsBothSides(positions, triangles); });
    MeshBuilder builder;
    const bool ownLines = !arrays.lines.empty();
    if (!paints.lines && !ownLines) // before the polygons, which are then kept shorter
        builder.LeaveOutLines();
    // Also the material of each polygon that SetMaterials passes over, so `materials` must not be
    // empty.
    builder.SetDefaultMaterial(materials[0].get());
    builder.AddVertices(std::move(arrays.positions));
    builder.AddTriangles(triangles.data(), triangles.size());
    SetMaterials(arrays, materials, builder);
    if (!paints.wire)
        builder.LeaveOutWire();
    // The viewer paints points by vertex, never the normal entries as
    // shading points (5.5 B a triangle of a smooth triangle mesh).
    builder.LeaveOutShadingPoints();
    // Lines from the file take the place of outlines: polygons are outlined only when the file has
    // none and lines are to be painted.
    if (ownLines)
        AddLines(arrays, materials, builder);
    else if (paints.lines)
        builder.OutlinePolygons();
    if (!arrays.normals.empty())
        builder.SetVertexNormals(std::move(arrays.normals));
    if (!arrays.colours.empty())
        builder.SetVertexColours(std::move(arrays.colours));
    SetChannels(arrays, triangles, builder);
    Ref<Mesh> mesh = std::move(builder).Build();
    // Waits until `*twoSided` has been written; the work beside also reads the two views, which
    // the caller may let go once this returns.
    sides.Join();
    if (!mesh)
        *error = "inconsistent mesh: " + builder.Error();
    return mesh;
}

Ref<Mesh> BuildPointMesh(const MeshArrays& arrays, std::string* error) {
    // No points is no failure: the mesh is null and `error` stays untouched, whereas a failed
    // build sets it.
    if (arrays.points.empty())
        return {};
    std::vector<POINT3D> positions, colours;
    positions.reserve(arrays.points.size());
    // Gives each point a vertex of its own, so the points {5, 5, 7} make three vertices and those
    // no point names are left out.
    for (const uint32_t p : arrays.points)
        positions.push_back(arrays.positions[p]);
    if (!arrays.colours.empty())
        for (const uint32_t p : arrays.points)
            colours.push_back(arrays.colours[p]);
    MeshBuilder builder;
    builder.LeaveOutLines().LeaveOutWire().LeaveOutShadingPoints().NoNormals();
    builder.AddVertices(std::move(positions));
    if (!colours.empty())
        builder.SetVertexColours(std::move(colours));
    Ref<Mesh> mesh = std::move(builder).Build();
    if (!mesh)
        *error = "inconsistent points: " + builder.Error();
    return mesh;
}

bool MeshBounds(const Mesh& mesh, POINT3D* centre, float* radius, std::string* error) {
    return MeshBounds(std::vector<const Mesh*>{&mesh}, centre, radius, error);
}

// The centre is the middle of the bounding box, but the radius reaches to the farthest vertex, not
// to the box's corner: vertices at 1 and -1 on the x and y axes give radius 1, where the corner
// lies 1.41 away.
bool MeshBounds(const std::vector<const Mesh*>& meshes, POINT3D* centre, float* radius,
                std::string* error) {
    bool any = false;
    POINT3D lo{0, 0, 0}, hi{0, 0, 0};
    for (const Mesh* mesh : meshes) {
        const POINT3D* positions = mesh->Record()->vertices;
        for (uint32_t v = 0; v < mesh->VertexCount(); ++v) {
            const POINT3D& p = positions[v];
            // Has to be caught here: comparisons with NaN are false, so min and max would pass
            // over such a vertex without a sign.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                *error = "corrupt model (a vertex position is not a finite number)";
                return false;
            }
            // The first vertex starts the box; starting from zero would draw the origin into it.
            if (!any)
                lo = hi = p;
            any = true;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    *centre = Scale(Add(lo, hi), 0.5f);
    float far = 0.0f;
    for (const Mesh* mesh : meshes) {
        const POINT3D* positions = mesh->Record()->vertices;
        for (uint32_t v = 0; v < mesh->VertexCount(); ++v)
            far = std::max(far, Length(Sub(positions[v], *centre)));
    }
    // Finite positions can still overflow: two coordinates of 3e38 add up to more than a float
    // holds, which makes the centre infinite and the distance with it.
    if (!std::isfinite(far)) {
        *error = "the model is too large to view (its size overflows)";
        return false;
    }
    *radius = far > 0.0f ? far : 1.0f;
    return true;
}

} // namespace host
