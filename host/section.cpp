/*
 * Implements the clipping section, a reference-counted object with a driver-visible record in
 * front, a matrix and a small mesh. Driver calls arrive through the shared table and are forwarded
 * by the thunks to the Section behind the record. The section keeps the reference to its mesh,
 * while the record carries only a plain pointer to the mesh's record.
 */
#include "host/section.h"

#include "host/mesh_builder.h"
#include "host/slot_table.h"

namespace host {
namespace {
struct SectionTag {
    static constexpr const char kName[] = "section";
};

Section* Self(const void* record) { return Section::From(record); }

// Releases until the count reaches 0, which invalidates every remaining Ref to the section.
void DestroyThunk(const void* self) {
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
void MatrixThunk(const void* self, MATRIX3D* matrix, int32_t) {
    if (matrix != nullptr)
        *matrix = Self(self)->Matrix();
}

using SectionTable = SlotTable<SectionTag, 48>;

const SectionTable& Table() {
    static const SectionTable table = [] {
        SectionTable t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(2, &ReleaseThunk)
            .Set(SectionObject::kMatrix, &MatrixThunk);
        return t;
    }();
    return table;
}

int gLiveSections = 0;
} // namespace

Section::Section() : record_{} {
    record_.vtable = Table().Table();
    matrix_.IdentityMatrix();
    ++gLiveSections;
}

Section::~Section() { --gLiveSections; }

int Section::LiveCount() { return gLiveSections; }

int32_t Section::Release() {
    if (--refs_ == 0) {
        delete this;
        return 0;
    }
    return refs_;
}

Ref<Section> Section::Through(POINT3D p0, POINT3D p1, POINT3D p2) {
    Ref<Section> section = Ref<Section>::Adopt(new Section());
    MeshBuilder b;
    b.AddVertices({p0, p1, p2});
    b.AddPolygon({0, 1, 2});
    // The mesh is stored in the section before its record pointer is published, so the pointer
    // stays valid while the section lives.
    section->mesh_ = b.Build();
    section->record_.mesh = section->mesh_->Record();
    return section;
}

} // namespace host
