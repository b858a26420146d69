// Includes every interface header, so that their offset checks run in the
// build they are compiled in (the 64-bit build, and -m32 through CTest).
#include "plugin/host_list.h"
#include "plugin/host_services.h"
#include "common/host_stream.h"
#include "plugin/q5_driver.h"
#include "plugin/q5_interface.h"
#include "plugin/records/records.h"

#if defined(__i386__)
// In the 4-byte build the offsets are exactly the host's.
static_assert(sizeof(void*) == 4, "32-bit build");
static_assert(offsetof(TPicture, flags) == 388, "picture flags");
static_assert(offsetof(MATERIAL3D, mapsInUse) == 2596, "maps in use");
static_assert(q5_LIST::kCountOffset == 28, "list count");
#else
static_assert(q5_LIST::kCountOffset == 32, "list count");
#endif

int main() { return 0; }
