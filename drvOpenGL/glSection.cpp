// The section clip plane, taken from the scene's section object.
#include <cstring>

#include "drvOpenGL/Q5GL.h"
#include "plugin/module.h"

namespace {

// The first three points of the section's mesh lie in its plane.
bool SectionPoints(SectionObject* section, POINT3D (&points)[3]) {
    TOBJ3D* mesh = section->mesh;
    if (mesh == nullptr || mesh->vertices == nullptr)
        return false;
    std::memcpy(points, mesh->vertices, sizeof points);
    return true;
}

} // namespace

void Q5GL::SetSectionPlane() {
    if (scene == nullptr || scene->section == nullptr)
        return;
    SectionObject* section = scene->section;
    MATRIX3D matrix;
    matrix.IdentityMatrix();
    section->GetMatrix(&matrix);
    POINT3D points[3];
    if (!SectionPoints(section, points))
        return;
    matrix.TransformPoints(points, 3);
    float a = 0, b = 0, c = 0, d = 0;
    q5::api->PlaneThroughPoints(&points[0], &points[1], &points[2], &a, &b, &c, &d);
    // GL takes the plane through the model-view matrix current right now.
    const GLdouble equation[4] = {a, b, c, d};
    glClipPlane(GL_CLIP_PLANE0, equation);
}
