// gtest first: X11's None and Bool macros would break its declarations.
#include <gtest/gtest.h>

#include "tests/context/gl_recorder.h"

#include <dlfcn.h>

namespace recorder {

State& Get() {
    static State state;
    return state;
}

namespace {

// Every test starts with the real library's behaviour, also when several run
// in one process.
class ResetAtTestStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { Get() = State(); }
};

const bool gResetInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAtTestStart);
    return true;
}();

} // namespace

void ClearCalls() {
    State& s = Get();
    s.stringCalls.clear();
    s.flushes = 0;
    s.swaps.clear();
    s.visualLists.clear();
}

} // namespace recorder

namespace {

template <typename Fn> Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Read through a volatile pointer, so the compiler cannot see the fault
// coming and turn it into a trap instruction.
int* volatile gNowhere = nullptr;

bool ListsDoubleBuffer(const int* attributes) {
    for (const int* a = attributes; a != nullptr && *a != None; ++a) {
        if (*a == GLX_DOUBLEBUFFER)
            return true;
        if (*a == GLX_DEPTH_SIZE || *a == GLX_RED_SIZE || *a == GLX_GREEN_SIZE ||
            *a == GLX_BLUE_SIZE || *a == GLX_ALPHA_SIZE || *a == GLX_STENCIL_SIZE ||
            *a == GLX_BUFFER_SIZE || *a == GLX_AUX_BUFFERS || *a == GLX_LEVEL)
            ++a; // skip the value
    }
    return false;
}

bool ListsSamples(const int* attributes) {
    for (const int* a = attributes; a != nullptr && *a != None; ++a)
        if (*a == GLX_SAMPLES || *a == GLX_SAMPLE_BUFFERS)
            return true;
    return false;
}

std::vector<int> List(const int* attributes) {
    std::vector<int> list;
    for (const int* a = attributes; a != nullptr && *a != None; ++a)
        list.push_back(*a);
    return list;
}

} // namespace

extern "C" {

const GLubyte* glGetString(GLenum name) {
    static auto real = Next<const GLubyte* (*)(GLenum)>("glGetString");
    recorder::State& s = recorder::Get();
    s.stringCalls.push_back({name, glXGetCurrentContext(), glXGetCurrentDrawable()});
    if (name == GL_EXTENSIONS && s.overrideExtensions)
        return reinterpret_cast<const GLubyte*>(s.extensions.c_str());
    if (name == GL_RENDERER && s.overrideRenderer)
        return reinterpret_cast<const GLubyte*>(s.renderer.c_str());
    return real(name);
}

void glFlush() {
    static auto real = Next<void (*)()>("glFlush");
    ++recorder::Get().flushes;
    real();
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static auto real = Next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    recorder::Get().swaps.push_back(drawable);
    real(display, drawable);
}

// The fault is the point: the sanitizers must let it reach the signal handler.
__attribute__((no_sanitize("undefined"))) Bool glXQueryVersion(Display* display, int* major,
                                                               int* minor) {
    static auto real = Next<Bool (*)(Display*, int*, int*)>("glXQueryVersion");
    if (recorder::Get().faultInQueryVersion)
        *gNowhere = 1;
    return real(display, major, minor);
}

XVisualInfo* glXChooseVisual(Display* display, int screen, int* attributes) {
    static auto real = Next<XVisualInfo* (*)(Display*, int, int*)>("glXChooseVisual");
    recorder::State& s = recorder::Get();
    s.visualLists.push_back(List(attributes));
    if (s.noVisual || (s.noDoubleBufferedVisual && ListsDoubleBuffer(attributes)) ||
        (s.noMultisampleVisual && ListsSamples(attributes)))
        return nullptr;
    return real(display, screen, attributes);
}

} // extern "C"
