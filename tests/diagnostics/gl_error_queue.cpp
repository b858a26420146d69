/*
 * Answers glGetError from a queue of errors taken earlier and, once that is empty, from the GL
 * library, counting each call. Raise fills the queue through RealGetError, so its own reads are
 * not counted and cannot take from the queue.
 */
#include "gl_error_queue.h"

#include <dlfcn.h>

namespace q5test {
namespace {
int reads = 0;

using GetErrorFunction = GLenum (*)();

GetErrorFunction Real() {
    // RTLD_NEXT skips this program's own glGetError; finding that one instead would make the
    // forwarding call itself without end.
    static const auto real = reinterpret_cast<GetErrorFunction>(dlsym(RTLD_NEXT, "glGetError"));
    return real;
}
} // namespace

std::deque<GLenum>& GlErrorQueue::Queued() {
    static std::deque<GLenum> queued;
    return queued;
}

GLenum GlErrorQueue::RealGetError() { return Real()(); }

GLenum GlErrorQueue::Raise(void (*invalidCall)()) {
    invalidCall();
    const GLenum error = RealGetError();
    if (error != GL_NO_ERROR)
        Queued().push_back(error);
    return error;
}

int GlErrorQueue::Reads() { return reads; }

void GlErrorQueue::ResetReads() { reads = 0; }

} // namespace q5test

extern "C" __attribute__((visibility("default"))) GLenum glGetError() {
    ++q5test::reads;
    std::deque<GLenum>& queued = q5test::GlErrorQueue::Queued();
    if (!queued.empty()) {
        const GLenum error = queued.front();
        queued.pop_front();
        return error;
    }
    return q5test::GlErrorQueue::RealGetError();
}
