// CHKGL: the driver's GL error check after each group of GL calls.
#include <cstdio>
#include <cstring>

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
    int reported = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR && reported < kMaxErrorsPerCheck;
         error = glGetError()) {
        char message[kMessageSize];
        int length =
            std::snprintf(message, sizeof message, "OpenGL error code: 0x%x (%s at line %d) %s",
                          unsigned(error), label, line, file);
        if (reported > 0 && length >= 0 && size_t(length) < sizeof message)
            std::snprintf(message + length, sizeof message - size_t(length), " [%d]", reported);
        errorProc(message);
        ++reported;
    }
    return true;
}
