// A cached GPU program, shared by every material whose generator produced
// the same text for the same target.
#pragma once

#include <GL/gl.h>

struct q5_PROGRAM {
    explicit q5_PROGRAM(const char* programText);
    ~q5_PROGRAM();
    q5_PROGRAM(const q5_PROGRAM&) = delete;
    q5_PROGRAM& operator=(const q5_PROGRAM&) = delete;

    char* text;    // private copy, the key together with target
    GLuint id;     // the GL program object
    int refs;      // users; 1 after construction
    GLenum target; // GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB
};

// A new array holding a copy of text (release with delete[]); null for a null
// or empty text.
char* NewStrGL(const char* text);
