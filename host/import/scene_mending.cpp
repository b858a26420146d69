/*
 * Repairs an assimp scene in place: zero normals are taken from the faces that use them, and
 * vertices without faces become points. The two passes are independent of each other.
 */
#include "host/import/scene_mending.h"

#include <assimp/scene.h>

namespace host {
namespace {

bool MendMesh(aiMesh& mesh) {
    bool changed = false;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // Points and lines span no plane to take a normal from.
        if (face.mNumIndices < 3)
            continue;
        bool zero = false;
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            zero = zero || (face.mIndices[i] < mesh.mNumVertices &&
                            mesh.mNormals[face.mIndices[i]].SquareLength() == 0.0f);
        if (!zero)
            continue;
        const unsigned a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
        if (a >= mesh.mNumVertices || b >= mesh.mNumVertices || c >= mesh.mNumVertices)
            continue;
        // The first three corners give the direction: (0,0,0), (2,0,0), (0,3,0) yield (0,0,6),
        // normalised to (0,0,1). Corners in one line yield zero, and the vertex is left for
        // another face.
        aiVector3D n =
            (mesh.mVertices[b] - mesh.mVertices[a]) ^ (mesh.mVertices[c] - mesh.mVertices[a]);
        if (n.SquareLength() == 0.0f)
            continue;
        n.Normalize();
        for (unsigned i = 0; i < face.mNumIndices; ++i) {
            aiVector3D& stored = mesh.mNormals[face.mIndices[i]];
            // Only zero normals are filled, so the first usable face decides a shared vertex and
            // nothing is averaged.
            if (face.mIndices[i] < mesh.mNumVertices && stored.SquareLength() == 0.0f) {
                stored = n;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

bool NormalsFromFacesWhereZero(aiScene& scene) {
    bool changed = false;
    // MendMesh stands before the ||; the other way round, meshes after the first change would be
    // skipped.
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        if (scene.mMeshes[m]->HasNormals())
            changed = MendMesh(*scene.mMeshes[m]) || changed;
    return changed;
}

void PointsForBareVertices(aiScene& scene) {
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        if (mesh.mNumFaces != 0 || mesh.mNumVertices == 0)
            continue;
        // Allocated with new[] because the mesh and its faces own these arrays and free them with
        // delete[].
        mesh.mFaces = new aiFace[mesh.mNumVertices];
        mesh.mNumFaces = mesh.mNumVertices;
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            mesh.mFaces[v].mNumIndices = 1;
            mesh.mFaces[v].mIndices = new unsigned[1]{v};
        }
        // Assigned outright, since the mesh had no faces of another kind.
        mesh.mPrimitiveTypes = aiPrimitiveType_POINT;
    }
}

} // namespace host
