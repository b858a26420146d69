// The geometry of an imported scene as flat arrays in the host's z-up world
// (every node's meshes moved by their node's transform), and the host mesh
// made of them. The arrays are what the import child hands the viewer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/array_view.h"
#include "host/import/up_axis.h"
#include "host/import/vertex_weld.h"
#include "host/material.h"
#include "host/mesh.h"
#include "host/ref.h"

struct aiMesh;
struct aiNode;
struct aiScene;

namespace host {

// What one import may cost before it is refused. The import child runs
// under the last two (import_child.h).
struct ImportBudget {
    unsigned long long triangles = 20000000;
    unsigned long long instances = 100000; // meshes placed by nodes, counting repeats
    unsigned long long megabytes = 2048;   // the import's address space
    unsigned long long seconds = 60;       // the import's run time
};

// The limit of the budget an import passed, when that is why it was refused.
enum class ImportLimit { kNone, kTriangles, kInstances, kMegabytes, kSeconds };

// The driver takes channels 0 .. 1 in a pass; the rest are not worth keeping.
constexpr int kMaxUvChannels = 4;

// One placed mesh: its triangles, lines and points start where the
// previous run's end.
struct MeshRun {
    uint32_t triangles;
    uint32_t lines;
    uint32_t points;
    uint32_t material;
    uint32_t channels; // bit c: the run's vertices have coordinates in channel c
};

struct MeshArrays {
    std::vector<POINT3D> positions;
    std::vector<POINT3D> normals;        // empty: the file gave none
    std::vector<POINT3D> colours;        // empty: some vertex has none
    std::vector<Uv> uvs[kMaxUvChannels]; // by vertex; empty: no run has the channel
    std::vector<uint32_t> triangles;     // three vertex indices each
    std::vector<uint32_t> lines;         // two each
    std::vector<uint32_t> points;        // one vertex index each
    std::vector<MeshRun> runs;
};

// One mesh a node places, and where its vertices went in the arrays, from
// `firstVertex`: all of them in the mesh's order, or where the mesh was
// welded (of a scene with animations), `welded.first`'s in theirs, the
// mesh's vertex v being `welded.index[v]` of them. Its run is the run of the
// same number.
struct MeshPlacement {
    const aiMesh* mesh;
    const aiNode* node;
    uint32_t firstVertex;
    Welded welded;
};

// False with a reason when the scene's placed meshes exceed the budget;
// `passed` says which limit. With `weld`, the vertices of each mesh equal in
// every value kept are one (vertex_weld.h): for readers that unroll faces.
// `placements`, when given, is told where each placed mesh went.
bool CollectMeshArrays(const aiScene& scene, UpAxis up, bool weld, const ImportBudget& budget,
                       MeshArrays* arrays, std::string* error, ImportLimit* passed,
                       std::vector<MeshPlacement>* placements = nullptr);

class SectionReader;
// The arrays as sections of an import result, and back. Read back, the
// triangles stay where the result is (`triangles`, `arrays->triangles`
// empty) and the positions are also given there (`positions`): the mesh
// build reads both in place, so the result must outlive it.
bool WriteMeshArrays(int fd, const MeshArrays& arrays);
bool ReadMeshArrays(SectionReader& reader, MeshArrays* arrays, ArrayView<POINT3D>* positions,
                    ArrayView<uint32_t>* triangles);

// The paints an imported mesh serves besides the solid one: without one,
// the arrays that only it reads are left out.
struct MeshPaints {
    bool wire = true;  // edges and face wire colours (MeshBuilder::LeaveOutWire)
    bool lines = true; // the file's lines or polygon outlines (LeaveOutLines)
};

// The host mesh of `arrays` (consumed) and `triangles` in the given
// materials (one at least): the file's lines, those in a stand-in or dark
// material near white (a colour that shows on the viewer's backgrounds);
// without lines of its own, the polygon outlines are its lines when
// `paints` asks for lines. With `twoSided`, NeedsBothSides (face_orientation.h) of
// `positions` (the arrays' own, in another place) and `triangles` is put
// there, decided on a second core while the mesh is built. It serves the
// `paints` and the solid paint; its normal entries are never shading points
// (MeshBuilder::LeaveOutShadingPoints).
Ref<Mesh> BuildImportedMesh(MeshArrays&& arrays, ArrayView<POINT3D> positions,
                            ArrayView<uint32_t> triangles,
                            const std::vector<Ref<Material>>& materials, std::string* error,
                            bool* twoSided = nullptr, MeshPaints paints = {});

// The file's points as a mesh of their own, of those vertices alone (the
// point paints draw every vertex of a mesh), with their vertex colours where
// the file has them; null without points. Before BuildImportedMesh, which
// takes the arrays.
Ref<Mesh> BuildPointMesh(const MeshArrays& arrays, std::string* error);

// The bounding sphere of a mesh with vertices; false for positions no camera
// can frame: not numbers, infinite, or so far apart that the sphere
// overflows.
bool MeshBounds(const Mesh& mesh, POINT3D* centre, float* radius, std::string* error);
// The same of several meshes together.
bool MeshBounds(const std::vector<const Mesh*>& meshes, POINT3D* centre, float* radius,
                std::string* error);

} // namespace host
