// The scene's clipping section: a plane through three points of its own
// mesh, placed in the world by the section's matrix.
//
// Operations at their positions: 0 destroy, 1 AddRef, 2 Release, 39 matrix
// (pointer to a MATRIX3D, a second argument the host does not read).
#pragma once

#include "host/mesh.h"
#include "host/ref.h"
#include "plugin/records/scene.h"

namespace host {

class Section {
public:
    // A section whose mesh is the triangle p0, p1, p2 (in the section's own
    // frame); its matrix starts as the identity.
    static Ref<Section> Through(POINT3D p0, POINT3D p1, POINT3D p2);

    SectionObject* Record() { return &record_; }
    static Section* From(const void* record) {
        return reinterpret_cast<Section*>(const_cast<void*>(record));
    }
    void SetMatrix(const MATRIX3D& matrix) { matrix_ = matrix; }
    const MATRIX3D& Matrix() const { return matrix_; }
    Mesh* GetMesh() const { return mesh_.get(); }

    int32_t AddRef() { return ++refs_; }
    int32_t Release();
    static int LiveCount();

private:
    Section();
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    SectionObject record_; // must stay first: the driver sees this
    int32_t refs_ = 1;
    MATRIX3D matrix_;
    Ref<Mesh> mesh_;
};

} // namespace host
