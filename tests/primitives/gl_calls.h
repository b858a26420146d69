// A recorder on glBegin and glVertex3f, which the test programs that link it
// export, so the plug-in's calls reach it before GL. It shows what no query
// can once a paint is over: the projection and depth function each primitive
// was drawn with, and how many vertices were sent; and it lets a
// test act (as a host cancelling) in the middle of a primitive.
#pragma once

#include <GL/gl.h>
#include <array>
#include <functional>
#include <vector>

namespace glcalls {

struct Begin {
    GLenum mode;
    std::array<GLdouble, 16> projection;
    GLint projectionDepth;
    GLint depthFunc;
};

// Forgets what was recorded and the vertex action.
void Reset();
const std::vector<Begin>& Begins();
int Vertices();
// Runs after each glVertex3f, with the number of vertices sent so far.
void AfterVertex(std::function<void(int)> action);

} // namespace glcalls
