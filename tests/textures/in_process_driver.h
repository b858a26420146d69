// A driver created through the entry linked into the test program
// (q5driver_static), for white-box tests of members no host path reaches.
#pragma once

#include "drvOpenGL/Q5GL.h"
#include "host/services.h"

namespace q5test {

class InProcessDriver {
public:
    // Registers `services` with the in-process entry and creates a driver.
    InProcessDriver();
    ~InProcessDriver();
    InProcessDriver(const InProcessDriver&) = delete;
    InProcessDriver& operator=(const InProcessDriver&) = delete;

    Q5GL& gl() { return *gl_; }
    host::Services& services() { return services_; }

private:
    host::Services services_;
    Q5GL* gl_ = nullptr;
};

} // namespace q5test
