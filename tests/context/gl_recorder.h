// A small recorder that the test programs interpose on a few GL and GLX
// functions (the programs export them, so the plug-in's calls land here).
// Each function forwards to the real library unless told otherwise.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>
#include <string>
#include <vector>

namespace recorder {

struct StringCall {
    GLenum name;
    GLXContext context; // current when glGetString was called
    GLXDrawable drawable;
};

struct State {
    // Answers of glGetString for GL_EXTENSIONS / GL_RENDERER, when set.
    bool overrideExtensions = false;
    std::string extensions;
    bool overrideRenderer = false;
    std::string renderer;
    std::vector<StringCall> stringCalls;

    int flushes = 0;
    std::vector<GLXDrawable> swaps;

    // glXQueryVersion faults (a real segmentation fault) while set.
    bool faultInQueryVersion = false;
    // glXChooseVisual finds no double-buffered visual / no visual at all.
    bool noDoubleBufferedVisual = false;
    bool noVisual = false;
    // glXChooseVisual finds no visual with samples.
    bool noMultisampleVisual = false;
    // The attribute lists glXChooseVisual was given, each up to its None.
    std::vector<std::vector<int>> visualLists;
};

// Reset to its defaults at the start of every test.
State& Get();
// Clears the counters and lists, keeps the switches.
void ClearCalls();

} // namespace recorder
