// The reference host's own drivers: the least stand-in for its software
// driver "Corvane (Z Buffer)", and stand-ins with other answers for tests of
// driver selection. A stand-in is a host record laid out like the driver
// header and called by position like every other host record: it keeps a
// reference count and answers its name, its interface version and the three
// layout values of GetCaps(18), (19) and (20). It draws nothing; its other
// positions report the call (host/slot_table.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/services.h"
#include "plugin/diagnostics.h"
#include "plugin/q5_constants.h"

class DRIVER3D;

namespace host {

struct StandInProfile {
    std::string name;
    int32_t version = Q5_INTERFACE_VERSION;
    int32_t layout[3] = {kLayoutCheck18, kLayoutCheck19, kLayoutCheck20}; // GetCaps(18), (19), (20)
};

// What the host's software driver answers.
StandInProfile SoftwareDriverProfile();

// A new stand-in with one reference; destroyed when the last is released.
DRIVER3D* CreateStandInDriver(const StandInProfile& profile);
// Stand-ins alive in this process.
int LiveStandInDrivers();
// The GetCaps codes that stand-ins were asked, oldest first.
const std::vector<int32_t>& StandInCapsAsked();
void ClearStandInCapsAsked();

// Creates a stand-in for the profile's name (compared ignoring case).
Services::DriverFactory StandInFactory(StandInProfile profile);

} // namespace host
