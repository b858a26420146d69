#include "plugin/diagnostics.h"
#include "plugin/q5_driver.h"
#include "plugin/records/picture.h"

q5_DRIVER::q5_DRIVER()
    : scene(nullptr), bkImage(nullptr), viewport(nullptr), hostContext(nullptr), width(0),
      height(0), viewShiftX(0.0f), viewShiftY(0.0f), viewZoomX(1.0f), viewZoomY(1.0f), subView(0) {
    // widget and objectMatrix are DRIVER3D's to set.
}

DRIVER3D::DRIVER3D() : errorProc(DRIVER_Error), getDataProc(DRIVER_GetData) {
    widget = nullptr;
    objectMatrix.IdentityMatrix();
}

// Keeps two counts on the background picture: its reference count and the
// driver use count that decides whether its texture is loaded.
int32_t DRIVER3D::SetBkImage(TPicture* picture) {
    if (picture != nullptr && picture == bkImage) {
        const PictureRect& changed = picture->changed;
        if (changed.width != 0 && changed.height != 0 && picture->textureData != nullptr) {
            UpdateSubTexture(picture, 0, changed.x, changed.y, changed.width, changed.height, true);
            return 1;
        }
    }
    if (bkImage != nullptr) {
        if (--bkImage->driverUseCount == 0)
            LoadTexture(bkImage, false, 0, true);
        bkImage->Release();
        bkImage = nullptr;
    }
    if (picture == nullptr)
        return 1;
    bkImage = picture;
    if (picture->driverUseCount == 0)
        LoadTexture(picture, true, 0, true);
    ++picture->driverUseCount;
    picture->AddRef();
    return 1;
}
