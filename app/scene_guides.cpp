/*
 * Places and sizes two sets of line segments from a model's centre, radius and lowest vertex. Each
 * maker picks an origin, scales its lengths by Radius(), passes its segments through AddSegment
 * and ends by giving the lines a common length before Build.
 */
#include "app/scene_guides.h"

#include <algorithm>

#include "host/mesh_builder.h"
#include "host/vec_math.h"

namespace q5view {
namespace {

constexpr float kGridWidthInRadii = 2.5f;
constexpr float kAxisLengthInRadii = 1.5f; // out of the model
const POINT3D kGridColour{0.55f, 0.55f, 0.55f};

// The ground under the model's centre: its lowest point's height.
POINT3D GroundPoint(const host::ImportedModel& model) {
    // Without a mesh, the bottom of the bounding sphere stands in for the lowest vertex.
    float lowest = model.centre.z - model.radius;
    if (model.mesh) {
        const TOBJ3D* record = model.mesh->Record();
        lowest = model.centre.z;
        for (uint32_t i = 0; i < model.mesh->VertexCount(); ++i)
            lowest = std::min(lowest, record->vertices[i].z);
    }
    return {model.centre.x, model.centre.y, lowest};
}

// A model of no extent counts as radius 1, so that the guides never shrink to a point.
float Radius(const host::ImportedModel& model) { return model.radius > 0 ? model.radius : 1.0f; }

void AddSegment(host::MeshBuilder& b, POINT3D from, POINT3D to, POINT3D colour) {
    // The line is made of first and first + 1, so no other vertex may be added between these two
    // calls.
    const uint32_t first = b.AddVertex(from);
    b.AddVertex(to);
    b.SetLineColour(b.AddLine({first, first + 1}), colour);
}

// The world's origin when it is near the model, else the ground under it.
POINT3D AxesOrigin(const host::ImportedModel& model) {
    // With radius 3 and the centre 5 from the origin, 5 <= 6 keeps the origin; at 7 the axes move
    // to the ground.
    if (host::Length(model.centre) <= 2 * Radius(model))
        return {0, 0, 0};
    return GroundPoint(model);
}

} // namespace

host::Ref<host::Mesh> MakeAxes(const host::ImportedModel& model) {
    const POINT3D o = AxesOrigin(model);
    const float r = Radius(model) * kAxisLengthInRadii;
    host::MeshBuilder b;
    AddSegment(b, o, {o.x + r, o.y, o.z}, {1, 0.2f, 0.2f});
    AddSegment(b, o, {o.x, o.y + r, o.z}, {0.2f, 1, 0.2f});
    AddSegment(b, o, {o.x, o.y, o.z + r}, {0.3f, 0.4f, 1});
    return b.UseCommonLineLength().Build();
}

host::Ref<host::Mesh> MakeGrid(const host::ImportedModel& model) {
    const POINT3D o = GroundPoint(model);
    const float half = Radius(model) * kGridWidthInRadii * 0.5f;
    // For radius 4, half is 5 and a cell is 1 wide.
    const float step = 2 * half / kGridCells;
    host::MeshBuilder b;
    // Ten cells need eleven lines each way, hence <=.
    for (int i = 0; i <= kGridCells; ++i) {
        const float d = -half + step * float(i);
        AddSegment(b, {o.x + d, o.y - half, o.z}, {o.x + d, o.y + half, o.z}, kGridColour);
        AddSegment(b, {o.x - half, o.y + d, o.z}, {o.x + half, o.y + d, o.z}, kGridColour);
    }
    return b.UseCommonLineLength().Build();
}

} // namespace q5view
