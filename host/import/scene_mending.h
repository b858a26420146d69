// What readers leave that the import's later steps cannot use, mended in
// the scene before them: stored normals of zero, and point clouds written
// as vertices without faces.
#pragma once

struct aiScene;

namespace host {

// Every vertex whose stored normal has length zero gets the unit normal of
// a face it is a corner of, from the face's winding; run before identical
// vertices are joined, while each face has corners of its own. A face of
// no area leaves its corners as they were. True when some normal changed.
// (An STL's facet normals written as zero, as some exporters leave them, so
// light and wind it as one written with them.)
bool NormalsFromFacesWhereZero(aiScene& scene);

// Every mesh of vertices and no faces (a PLY or OBJ of vertices only),
// which assimp's validation refuses, gets one point face per vertex.
void PointsForBareVertices(aiScene& scene);

} // namespace host
