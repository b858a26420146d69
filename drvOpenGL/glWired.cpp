// Wireframes: one GL line per edge of the triangulated mesh, in one colour or
// the faces' wire colours, optionally only marked faces or edges, and the
// overlay mode drawn twice over the solids with a widened, shifted depth
// range. Also the depth shift factor of the overlay passes.
//
// Leaves unit 0 active and untextured and the current colour at the last one
// set; the overlay mode leaves GL_LESS and GL_MODELVIEW, the wide-line flag
// the line width it found.
#include <cmath>

#include "drvOpenGL/Q5GL.h"

namespace {

enum WireFlag : uint32_t {
    kWireFaceColours = 0x01,
    kWireMarkedFaces = 0x04,
    kWireOverlay = 0x08,
    kWireMarkedEdges = 0x10,
    kWireWide = 0x20,
};

constexpr double kPi = 3.141592653589793;

// The arrays an edge walk reads, with the corner lookup of a face.
struct WireMesh {
    const EdgeRecord* edges;
    const FaceRecord* faces;
    const FaceColour* faceColours;
    const uint16_t* corners;
    uint32_t* const* polygonVertices;
    const POINT3D* vertices;

    explicit WireMesh(const TOBJ3D& object)
        : edges(object.edges), faces(object.faces), faceColours(object.faceColours),
          corners(object.cornerOrder), polygonVertices(object.polygonVertices),
          vertices(object.vertices) {}

    bool Complete() const {
        return edges != nullptr && faces != nullptr && polygonVertices != nullptr &&
               vertices != nullptr;
    }

    bool Marked(uint32_t face) const { return (faces[face].flags & FaceRecord::kMarked) != 0; }

    // The two end points of an edge, read before any GL call: GL calls are
    // opaque to the compiler, which would read the mesh again after each.
    void Ends(const EdgeRecord& edge, POINT3D& from, POINT3D& to) const {
        const uint32_t face = edge.face[0];
        const uint32_t* list = polygonVertices[faces[face].polygon];
        std::size_t p = std::size_t(edge.EndCorner()), q = std::size_t(edge.StartCorner());
        if (corners != nullptr) {
            p = corners[3 * std::size_t(face) + p];
            q = corners[3 * std::size_t(face) + q];
        }
        from = vertices[list[p]];
        to = vertices[list[q]];
    }

    // The second triple of the first face, averaged with the second face's.
    RColor Colour(const EdgeRecord& edge) const {
        const uint8_t* a = faceColours[edge.face[0]].second;
        if (edge.face[1] == EdgeRecord::kNoFace)
            return RColor{a[0], a[1], a[2]};
        const uint8_t* b = faceColours[edge.face[1]].second;
        return RColor{uint8_t((a[0] + b[0]) >> 1), uint8_t((a[1] + b[1]) >> 1),
                      uint8_t((a[2] + b[2]) >> 1)};
    }
};

bool FaceColoured(const TOBJ3D& object, uint32_t flags) {
    return (flags & kWireFaceColours) != 0 && object.faceColours != nullptr;
}

void Vertex(const POINT3D& p) { glVertex3f(p.x, p.y, p.z); }

} // namespace

int32_t Q5GL::PaintWired(TOBJ3D* object, unsigned long colour, uint32_t flags) {
    if (object == nullptr || object->edgeCount == 0 || !WireMesh(*object).Complete())
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    GLfloat last_line_width = 1.0f;
    if (flags & kWireWide) {
        glGetFloatv(GL_LINE_WIDTH, &last_line_width);
        const SceneSettings* settings = scene != nullptr ? scene->settings : nullptr;
        if (settings != nullptr) {
            // glLineWidth refuses widths that are not positive.
            const float wide = settings->wideLineWidth;
            glLineWidth(wide > 0.0f && std::isfinite(wide) ? wide : 1.0f);
        }
    }
    if (!FaceColoured(*object, flags))
        SetColor(colour);

    int32_t result;
    if (!(flags & kWireOverlay)) {
        result = _PaintWired(object, colour, flags);
    } else {
        // Both passes pass where they meet the solids' depth exactly.
        glDepthFunc(GL_LEQUAL);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // A failed check skips a pass, which leaves the paint incomplete.
        // A host that stopped the first pass's walk has cancelled the
        // paint: the second pass is not drawn.
        const bool firstChecked = HostContinues();
        const int32_t first = firstChecked ? _PaintWired2(object, colour, flags, 0.8f, 0.8f) : -1;
        const bool cancelled = firstChecked && first < 0;
        const int32_t second =
            !cancelled && HostContinues() ? _PaintWired2(object, colour, flags, -0.4f, -0.4f) : -1;
        result = first > 0 ? second : -1;
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glDepthFunc(GL_LESS);
    }
    if (flags & kWireWide)
        glLineWidth(last_line_width);
    return result;
}

int32_t Q5GL::_PaintWired(TOBJ3D* object, unsigned long colour, uint32_t flags) {
    const WireMesh mesh(*object);
    const uint32_t count = object->edgeCount;
    const bool faceColoured = FaceColoured(*object, flags);
    const bool markedFaces = (flags & kWireMarkedFaces) != 0;
    const bool markedEdges = (flags & kWireMarkedEdges) != 0;

    // The host's stop handler clears this counter, which ends the walk.
    uint32_t remaining = count;
    q5_CONTEXT* context = hostContext;
    if (context != nullptr)
        context->InstallStopHandler(ZeroIntProc, reinterpret_cast<uintptr_t>(&remaining));

    // Set outside the pair: a colour given between glBegin and glEnd makes
    // the vertices carry a colour each, which costs GL time per vertex.
    if (!faceColoured)
        SetColor(colour);
    glBegin(GL_LINES);
    uint32_t i = 0;
    for (; i < count && remaining > 0; ++i) {
        --remaining; // before drawing, so a stop during this edge holds
        const EdgeRecord& edge = mesh.edges[i];
        const uint32_t first = edge.face[0], second = edge.face[1];
        if (markedFaces && !mesh.Marked(first) &&
            (second == EdgeRecord::kNoFace || !mesh.Marked(second)))
            continue;
        if (markedEdges && (edge.flags & EdgeRecord::kVisible) == 0)
            continue;
        POINT3D from, to;
        mesh.Ends(edge, from, to);
        if (faceColoured)
            SetColor(mesh.Colour(edge));
        Vertex(from);
        Vertex(to);
    }
    glEnd();

    if (context != nullptr)
        context->InstallStopHandler(nullptr, 0);
    return i == count ? 1 : -1;
}

// Runs with GL_PROJECTION selected and pushed by the caller.
int32_t Q5GL::_PaintWired2(TOBJ3D* object, unsigned long colour, uint32_t flags, float dx,
                           float dy) {
    q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
    if (camera == nullptr)
        return _PaintWired(object, colour, flags); // the frame's projection as it is
    glLoadIdentity();
    const float d = DepthMargin();
    const float e = d * 0.05f * GetShift();
    const float w = width > 0 ? float(width) : 1.0f;
    const float h = float(height);
    // A sub-pixel shift in normalised device units (2 units span the width).
    glTranslatef(-dx / w, dy / w, 0.0f);

    const double nearPlane = camera->nearDistance - d + e;
    const double farPlane = camera->farDistance + d + e;
    if (camera->IsOrthographic()) {
        // A sub-view tile takes the explicit rectangle, as the frame's own
        // projection does; the half sizes would put the wires off the solids.
        if (subView != 0) {
            const float* r = camera->orthoRect;
            glOrtho(r[0], r[1], -r[3], -r[2], nearPlane, farPlane);
        } else {
            const double hw = camera->orthoHalfWidth, hh = camera->orthoHalfHeight;
            glOrtho(-hw, hw, -hh, hh, nearPlane, farPlane);
        }
    } else {
        // The extents follow the near plane, so the lines meet the solids.
        const float t = float(nearPlane * std::tan(camera->halfFieldOfView));
        const float u = t * h / w;
        float left = -t, right = t, bottom = -u, top = u;
        if (subView != 0) {
            left -= viewShiftX * t;
            right -= viewShiftX * t;
            bottom += viewShiftY * u;
            top += viewShiftY * u;
            if (viewZoomX != 0.0f) {
                left /= viewZoomX;
                right /= viewZoomX;
                bottom /= viewZoomY;
                top /= viewZoomY;
            }
        }
        glFrustum(left, right, bottom, top, nearPlane, farPlane);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    }
    return _PaintWired(object, colour, flags);
}

// 0 with the near plane at the eye, rising smoothly to 1 where the near
// distance reaches the depth of the view volume.
float Q5GL::GetShift() {
    q5_CAMERA* camera = viewport != nullptr ? viewport->camera : nullptr;
    if (camera == nullptr)
        return 0.0f;
    const double nearDistance = camera->nearDistance;
    const double n = nearDistance < 0.0 ? 0.0 : nearDistance;
    const double depth = camera->farDistance - nearDistance;
    if (depth == 0.0)
        return 0.01f;
    const double r = n / depth;
    if (r >= 1.0)
        return 1.0f;
    return float((std::sin(r * kPi - kPi / 2.0) + 1.0) * 0.5);
}

// The host's continue callback (false in its low byte stops), then its
// cancel flag.
bool Q5GL::HostContinues() {
    q5_CONTEXT* context = hostContext;
    if (context == nullptr)
        return true;
    const q5_ContinueProc proceed = context->continueProc;
    if (proceed != nullptr && (proceed(context, context->continueArgument, 0) & 0xFF) == 0)
        return false;
    return context->cancel == 0;
}
