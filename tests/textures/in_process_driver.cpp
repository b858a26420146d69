// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/textures/in_process_driver.h"

extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace q5test {

namespace {
constexpr uint32_t kRegister = 0x1001;
constexpr uint32_t kCreateDriver = 0x10002;
} // namespace

InProcessDriver::InProcessDriver() {
    services_.GetMessages().SetEcho(false);
    // The services must be registered before a driver is asked for. The entry has one signature
    // for all commands, hence the casts.
    Q5DLLFunc(kRegister, reinterpret_cast<wchar_t*>(services_.Api()), this);
    char name[] = "viewport_OPENGL";
    auto* driver =
        reinterpret_cast<q5_DRIVER*>(Q5DLLFunc(kCreateDriver, reinterpret_cast<wchar_t*>(name), 0));
    gl_ = static_cast<Q5GL*>(driver);
    if (gl_ == nullptr)
        ADD_FAILURE() << "the in-process entry did not create viewport_OPENGL";
}

InProcessDriver::~InProcessDriver() {
    // The services are a member, destroyed only after this body, so they still exist while the
    // driver is released.
    if (gl_ != nullptr)
        gl_->Release();
}

} // namespace q5test
