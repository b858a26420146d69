// A recorder interposed on glGetError (this program defines the symbol, so the
// plug-in's calls reach it first) that forwards to the real GL library.
//
// GL lets an implementation keep one error flag per kind of error, so that
// several errors can be queued at once; Mesa keeps a single flag. To check a
// reader of several queued errors, a test raises each error for real with an
// invalid GL call and moves it, read from the real library, into a queue here.
// glGetError answers from that queue first and then from the real library.
#pragma once

#include <GL/gl.h>
#include <deque>

namespace q5test {

struct GlErrorQueue {
    // Makes the invalid call, takes the error it raised from the real GL and
    // queues it. Returns the error (GL_NO_ERROR when the call raised none).
    static GLenum Raise(void (*invalidCall)());
    static std::deque<GLenum>& Queued();
    // The real library's answer, bypassing the queue.
    static GLenum RealGetError();
    // glGetError calls made through the interposed symbol since the last reset.
    static int Reads();
    static void ResetReads();
};

} // namespace q5test
