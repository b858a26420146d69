#include "host/software_driver.h"

#include <cstddef>
#include <strings.h>
#include <vector>

#include "host/slot_table.h"
#include "plugin/diagnostics.h"
#include "plugin/q5_driver.h"

namespace host {
namespace {

struct StandInTag {
    static constexpr const char kName[] = "stand-in driver";
};

// Positions of the driver interface that a stand-in answers.
enum Position : std::size_t {
    kDeleteThis = 0,
    kAddRef = 1,
    kRelease = 2,
    kGetInterfaceName = 3,
    kGetInterfaceVersion = 4,
    kGetCaps = 13,
    kDriverPositions = 47,
};

constexpr int32_t kFirstLayoutCode = 18;

#pragma pack(push, 1)
// The driver header as a host lays it out; the driver interface reads these
// bytes through its own class declaration.
struct DriverHeader {
    const void* const* vtable;
    int32_t reserved;
    uint32_t refCount;
    void* widget;
    void* scene;
    void* bkImage;
    void* viewport;
    void* hostContext;
    int32_t width;
    int32_t height;
    float viewShiftX;
    float viewShiftY;
    float viewZoomX;
    float viewZoomY;
    double objectMatrix[16];
    uint32_t subView;
    void* errorProc;
    void* getDataProc;
};
#pragma pack(pop)

// The same bytes are written as DriverHeader and read as DRIVER3D, so a field moved in only one of
// the two must stop the build here rather than be misread at run time.
Q5_LAYOUT_CHECKS_BEGIN
static_assert(offsetof(DriverHeader, refCount) == offsetof(DRIVER3D, refCount), "refCount");
static_assert(offsetof(DriverHeader, scene) == offsetof(DRIVER3D, scene), "scene");
static_assert(offsetof(DriverHeader, viewZoomY) == offsetof(DRIVER3D, viewZoomY), "viewZoomY");
static_assert(offsetof(DriverHeader, objectMatrix) == offsetof(DRIVER3D, objectMatrix), "matrix");
static_assert(offsetof(DriverHeader, subView) == offsetof(DRIVER3D, subView), "subView");
static_assert(offsetof(DriverHeader, getDataProc) == offsetof(DRIVER3D, getDataProc), "procs");
static_assert(sizeof(DriverHeader) == sizeof(DRIVER3D), "driver header size");
Q5_LAYOUT_CHECKS_END

struct StandIn {
    DriverHeader header; // must stay first: the object's address is the header's
    StandInProfile profile;
};

int live = 0;
std::vector<int32_t> capsAsked;

StandIn* Self(const void* object) { return reinterpret_cast<StandIn*>(const_cast<void*>(object)); }

// Reached by position 0 as well as from Release; it does not look at the reference count.
void DeleteThis(const void* object) {
    delete Self(object);
    --live;
}

int32_t AddRef(const void* object) { return int32_t(++Self(object)->header.refCount); }

int32_t Release(const void* object) {
    // The new count is kept in a local because the object no longer exists when it is returned
    // after DeleteThis.
    const uint32_t count = --Self(object)->header.refCount;
    if (count == 0)
        DeleteThis(object);
    return int32_t(count);
}

const char* InterfaceName(const void* object) { return Self(object)->profile.name.c_str(); }

int32_t InterfaceVersion(const void* object) { return Self(object)->profile.version; }

int32_t Caps(const void* object, int32_t code) {
    // Recorded before the range test, so codes that get the answer 0 are listed too.
    capsAsked.push_back(code);
    // Code 18 gives index 0 and code 20 gives index 2; 17 gives -1 and 21 gives 3, both outside
    // the array, and answer 0.
    const int32_t index = code - kFirstLayoutCode;
    return index >= 0 && index < 3 ? Self(object)->profile.layout[index] : 0;
}

const SlotTable<StandInTag, kDriverPositions>& Table() {
    // Built once, on first use. Positions not set here keep the reporting trampoline that the
    // SlotTable constructor put in all 47.
    static const SlotTable<StandInTag, kDriverPositions> table = [] {
        SlotTable<StandInTag, kDriverPositions> t;
        t.Set(kDeleteThis, &DeleteThis)
            .Set(kAddRef, &AddRef)
            .Set(kRelease, &Release)
            .Set(kGetInterfaceName, &InterfaceName)
            .Set(kGetInterfaceVersion, &InterfaceVersion)
            .Set(kGetCaps, &Caps);
        return t;
    }();
    return table;
}

} // namespace

const std::vector<int32_t>& StandInCapsAsked() { return capsAsked; }

void ClearStandInCapsAsked() { capsAsked.clear(); }

StandInProfile SoftwareDriverProfile() {
    StandInProfile profile;
    profile.name = kSoftwareDriverName;
    return profile;
}

DRIVER3D* CreateStandInDriver(const StandInProfile& profile) {
    // The braces zero the header, so its pointers, sizes and matrix start at zero and only the
    // other values need setting.
    StandIn* driver = new StandIn{};
    driver->header.vtable = Table().Table();
    driver->header.refCount = 1;
    driver->header.viewZoomX = 1.0f;
    driver->header.viewZoomY = 1.0f;
    // Steps of 5 through the 16 elements reach 0, 5, 10 and 15, the diagonal, which makes the
    // matrix the identity.
    for (int i = 0; i < 4; ++i)
        driver->header.objectMatrix[i * 5] = 1.0;
    driver->profile = profile;
    ++live;
    return reinterpret_cast<DRIVER3D*>(driver);
}

int LiveStandInDrivers() { return live; }

Services::DriverFactory StandInFactory(StandInProfile profile) {
    // The lambda holds its own copy of the profile, so the factory can be called as often and as
    // late as needed; each match makes a new object with its own reference.
    return [profile](const char* name) -> DRIVER3D* {
        if (strcasecmp(name, profile.name.c_str()) != 0)
            return nullptr;
        return CreateStandInDriver(profile);
    };
}

} // namespace host
