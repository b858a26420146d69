// The two callbacks every driver carries by default: error report and scene
// data query.
#include "plugin/diagnostics.h"
#include "plugin/module.h"
#include "plugin/records/scene.h"

// Supplies a driver's default answers to its host: error text goes to the host's message call, or
// is dropped while no API is set, and settings queries are read from the scene by numeric code.
void DRIVER_Error(const char* text) {
    if (q5::api != nullptr)
        q5::api->Message(q5_API::kDriverError, text);
}

uint32_t DRIVER_GetData(TSCENE3D* scene, uint32_t code) {
    const SceneSettings* settings = scene != nullptr ? scene->settings : nullptr;
    switch (code) {
    case 1:
        return settings ? settings->maxTextureSize : 4096;
    case 2:
        return settings ? settings->textureSmoothing : 1;
    case 3:
        // Code 3 lives in a second record, which can be null independently of settings.
        return scene != nullptr && scene->settings2 != nullptr ? scene->settings2->code3 : 0;
    case 4:
        return settings ? settings->code4 : 32;
    case 8:
        return settings ? settings->options : 0;
    case 9:
        return settings ? settings->code9 : 0;
    default:
        return 0;
    }
}
