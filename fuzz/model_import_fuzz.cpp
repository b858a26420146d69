// The viewer's model import on arbitrary model bytes. The first byte chooses
// the name's extension (assimp's hint; 7: none, as for GLB, found by its
// magic) and the up axis. A model that imports has faces or lines, meshes
// whose faces name existing corners and materials, finite bounds, and a
// reason for every refusal; an animated one is posed at times the last
// bytes choose (before the start, within, far past the end), its meshes
// keeping their vertices.
//
// The import runs as in q5view, in its limited child process: whatever the
// importer does with the bytes, this process must get a model or a reason.
// (The child's coverage stays in the child; what it reaches shows in the
// results it hands back.) Seeds: small valid files of each format the
// project writes (fuzz/corpus/model_import), keywords: model_import.dict.
//
// The loaders ask for what a file's header claims (a three-line file may
// claim billions of faces). A host's allocator refuses such a request with
// std::bad_alloc, which assimp turns into a failed import; the sanitizers'
// own operator new aborts the process instead. The target therefore has an
// operator new that refuses past 1 GiB as an exhausted machine does, and
// takes everything else from malloc (which the sanitizers still check).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/mesh.h"
#include "host/import/model_import.h"
#include "host/import/model_pose.h"

namespace {

constexpr std::size_t kLargestAllocation = std::size_t(1) << 30;

void* Allocate(std::size_t size) noexcept {
    return size > kLargestAllocation ? nullptr : std::malloc(size != 0 ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"m.obj",  "m.ply", "m.stl", "m.off",
                                         "m.gltf", "m.3ds", "m.dae", "m"};
    const char* name = kNames[data[0] & 7];
    host::ImportOptions options;
    options.up = (data[0] & 8) ? 'z' : 'y';
    // Within libFuzzer's own limits (scripts/fuzz.sh): a hang or a blow-up
    // of the importer is then this target's refusal, not a crash input.
    options.budget.seconds = 3;
    options.budget.megabytes = 1024;
    host::ImportedModel model;
    std::string error;
    if (!host::ImportModelFromMemory(data + 1, size - 1, name, options, &model, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(model.mesh);
    FUZZ_CHECK(model.triangles > 0 || model.lines > 0);
    FUZZ_CHECK(!model.materials.empty());
    FUZZ_CHECK(!std::isnan(model.radius) && model.radius >= 0.0f);
    uint32_t faces = 0;
    std::vector<uint32_t> vertices;
    for (const host::Mesh* mesh : host::ModelObjects(model)) {
        faces += mesh->FaceCount();
        vertices.push_back(mesh->VertexCount());
        for (uint32_t f = 0; f < mesh->FaceCount(); ++f) {
            FUZZ_CHECK(mesh->Face(f).polygon < mesh->PolygonCount());
            for (int c = 0; c < 3; ++c)
                FUZZ_CHECK(mesh->FaceVertex(f, c) < mesh->VertexCount());
        }
    }
    FUZZ_CHECK(faces == model.triangles);
    if (model.animation == nullptr)
        return 0;
    FUZZ_CHECK(model.animation->Animations() > 0);
    const double times[] = {-2.5, 0.0, double(data[size - 1]) / 16.0, 1e9};
    for (uint32_t a = 0; a < model.animation->Animations() && a < 3; ++a)
        for (double t : times)
            host::PoseModel(&model, a, t);
    std::size_t i = 0;
    for (const host::Mesh* mesh : host::ModelObjects(model))
        FUZZ_CHECK(mesh->VertexCount() == vertices[i++]);
    std::string framing;
    FUZZ_CHECK(host::FrameModel(&model, &framing) || !framing.empty());
    return 0;
}
