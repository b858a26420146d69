// Vertices and shading points as GL points, and caller-given coloured points.
//
// PaintVertexes, PaintPointed2 and PaintColorPoints draw 3-pixel points and
// give the point size back as they found it; PaintVertexes and
// PaintColorPoints draw them round and leave point smoothing off.
// PaintPointed and PaintShadedPointed keep the current size and smoothing.
#include "drvOpenGL/Q5GL.h"

namespace {

constexpr float kDotSize = 3.0f;
constexpr unsigned long kDrawFlagMask = 0xFF000000ul;

// Keeps the point size for the length of a scope, fractional sizes too.
class PointSizeScope {
public:
    PointSizeScope() {
        glGetFloatv(GL_POINT_SIZE, &last_size_);
        glPointSize(kDotSize);
    }
    ~PointSizeScope() { glPointSize(last_size_); }
    PointSizeScope(const PointSizeScope&) = delete;
    PointSizeScope& operator=(const PointSizeScope&) = delete;

private:
    GLfloat last_size_ = 1.0f;
};

void Vertex(const POINT3D& p) { glVertex3f(p.x, p.y, p.z); }

// Every vertex of the object; none when it has no vertex array.
void VertexPoints(const TOBJ3D& object) {
    if (object.vertices == nullptr)
        return;
    for (uint32_t i = 0; i < object.vertexCount; ++i)
        Vertex(object.vertices[i]);
}

} // namespace

int32_t Q5GL::PaintVertexes(TOBJ3D* object, unsigned long colour) {
    if (object == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    SetColor(colour);
    {
        PointSizeScope size;
        glEnable(GL_POINT_SMOOTH);
        glBegin(GL_POINTS);
        VertexPoints(*object);
        glEnd();
    }
    glDisable(GL_POINT_SMOOTH);
    return 1;
}

int32_t Q5GL::PaintPointed(TOBJ3D* object, unsigned long colour) {
    if (object == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    SetColor(colour);
    glBegin(GL_POINTS);
    VertexPoints(*object);
    glEnd();
    return 1;
}

int32_t Q5GL::PaintPointed2(TOBJ3D* object) {
    if (object == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    PointSizeScope size;
    const bool highlighted = (object->displayFlags & TOBJ3D::kHighlighted) != 0 && scene != nullptr;
    const POINT3D* colours = object->colours;
    // Without per-vertex colours every point takes the object's colour.
    POINT3D common{1.0f, 1.0f, 1.0f};
    if (highlighted)
        common = HighlightColour();
    else if (colours == nullptr && object->defaultMaterial != nullptr)
        common = object->defaultMaterial->diffuse;
    const bool perVertex = !highlighted && colours != nullptr;

    glBegin(GL_POINTS);
    if (object->vertices != nullptr) {
        for (uint32_t i = 0; i < object->vertexCount; ++i) {
            const POINT3D c = perVertex ? colours[i] : common;
            glColor3f(c.x, c.y, c.z);
            Vertex(object->vertices[i]);
        }
    }
    glEnd();
    return 1;
}

int32_t Q5GL::PaintShadedPointed(TOBJ3D* object) {
    if (object == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    const NormalEntry* entries = object->normalEntries;
    const NormalEntryColour* colours = object->normalEntryColours;
    const bool complete = entries != nullptr && colours != nullptr && object->vertices != nullptr;
    glBegin(GL_POINTS);
    for (uint32_t i = 0; complete && i < object->normalEntryCount; ++i) {
        const NormalEntryColour& c = colours[i];
        SetColor(RColor{c.red, c.green, c.blue});
        Vertex(object->vertices[entries[i].vertex]);
    }
    glEnd();
    return 1;
}

int32_t Q5GL::PaintColorPoints(TOBJ3D* object, POINT3D* points, int32_t count,
                               unsigned long* colours) {
    if (points == nullptr && object != nullptr) {
        points = object->vertices;
        if (count > 0 && uint32_t(count) > object->vertexCount)
            count = int32_t(object->vertexCount);
    }
    // Nothing to draw from: not done.
    if (colours == nullptr || points == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kUntextured);
    {
        PointSizeScope size;
        glEnable(GL_POINT_SMOOTH);
        glBegin(GL_POINTS);
        bool anySet = false;
        unsigned long last = 0;
        for (int32_t i = 0; i < count; ++i) {
            const unsigned long colour = colours[i];
            if (!anySet || colour != last) {
                SetColor(colour);
                last = colour;
                anySet = true;
            }
            // A zero top byte marks a point not to draw; its colour still counts.
            if (colour & kDrawFlagMask)
                Vertex(points[i]);
        }
        glEnd();
    }
    glDisable(GL_POINT_SMOOTH);
    return 1;
}
