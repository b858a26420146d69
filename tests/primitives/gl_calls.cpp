/*
 * Stands in front of two GL entry points: glBegin stores a snapshot of the state it is called
 * under, glVertex3f counts and then runs the test's action, and both pass the call on. The record
 * is global, so Reset must separate one measurement from the next.
 */
#include "tests/primitives/gl_calls.h"

#include <dlfcn.h>

namespace glcalls {
namespace {

std::vector<Begin> gBegins;
int gVertices = 0;
std::function<void(int)> gAfterVertex;

// RTLD_NEXT starts the search after the object that holds this code, so the lookup finds GL's
// function and not the recorder, which would call itself without end.
template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

void Reset() {
    gBegins.clear();
    gVertices = 0;
    gAfterVertex = nullptr;
}

const std::vector<Begin>& Begins() { return gBegins; }

int Vertices() { return gVertices; }

void AfterVertex(std::function<void(int)> action) { gAfterVertex = std::move(action); }

} // namespace glcalls

extern "C" {

// Queries are still allowed here: the real glBegin has not run yet.
__attribute__((visibility("default"))) void glBegin(GLenum mode) {
    static const auto real = glcalls::Next<void (*)(GLenum)>("glBegin");
    glcalls::Begin begin{mode, {}, 0, 0};
    glGetDoublev(GL_PROJECTION_MATRIX, begin.projection.data());
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &begin.projectionDepth);
    glGetIntegerv(GL_DEPTH_FUNC, &begin.depthFunc);
    glcalls::gBegins.push_back(begin);
    real(mode);
}

__attribute__((visibility("default"))) void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    static const auto real = glcalls::Next<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    real(x, y, z);
    ++glcalls::gVertices;
    if (glcalls::gAfterVertex)
        glcalls::gAfterVertex(glcalls::gVertices);
}

} // extern "C"
