// gtest before the X11 headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "tests/textures/in_process_driver.h"
#include "plugin/q5_constants.h"

// Registers the test's own services with the linked-in entry, asks that entry for a driver by
// name, and holds the result as a Q5GL until destruction releases it.
extern "C" intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param);

namespace q5test {

InProcessDriver::InProcessDriver() {
    services_.GetMessages().SetEcho(false);
    Q5DLLFunc(Q5_ENTRY_REGISTER, reinterpret_cast<wchar_t*>(services_.Api()), this);
    // The entry takes a non-const pointer, so the name sits in a writable array.
    char name[] = Q5_DRIVER_NAME;
    auto* driver = reinterpret_cast<q5_DRIVER*>(
        Q5DLLFunc(Q5_ENTRY_CREATE_DRIVER, reinterpret_cast<wchar_t*>(name), 0));
    gl_ = static_cast<Q5GL*>(driver);
    if (gl_ == nullptr)
        ADD_FAILURE() << "the in-process entry did not create viewport_OPENGL";
}

InProcessDriver::~InProcessDriver() {
    // Null when creation failed.
    if (gl_ != nullptr)
        gl_->Release();
}

} // namespace q5test
