// Stored vertex normals that cannot be used: an STL's facet normals written
// as all zero (some exporters never fill them in) get the normals of their
// faces, so that the model is lit and wound as one written with them.
#pragma once

struct aiScene;

namespace host {

// Every vertex whose stored normal has length zero gets the unit normal of
// a face it is a corner of, from the face's winding; run before identical
// vertices are joined, while each face has corners of its own. A face of
// no area leaves its corners as they were. True when some normal changed.
bool NormalsFromFacesWhereZero(aiScene& scene);

} // namespace host
