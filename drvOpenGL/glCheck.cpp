// CHKGL: the driver's GL error check after each group of GL calls.
#include <cstdio>

#include "drvOpenGL/Q5GL.h"

namespace {
constexpr int kMaxErrorsPerCheck = 10;
constexpr size_t kMessageSize = 256;
} // namespace

bool Q5GL::CHKGL(const char* label, int line, const char* file) {
    if (errorProc == nullptr)
        return false;
    if (label == nullptr)
        label = "";
    // Stop reading once ten are reported: what is left stays queued in GL
    // for the next check instead of being read and dropped.
    for (int reported = 0; reported < kMaxErrorsPerCheck; ++reported) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        char message[kMessageSize];
        const int length =
            std::snprintf(message, sizeof message, "OpenGL error code: 0x%x (%s at line %d) %s",
                          unsigned(error), label, line, file);
        if (reported > 0 && length >= 0 && size_t(length) < sizeof message)
            std::snprintf(message + length, sizeof message - size_t(length), " [%d]", reported);
        errorProc(message);
    }
    return true;
}

void Q5GL::ReportError(const char* text) {
    if (errorProc != nullptr)
        errorProc(text);
}
