#include "drvOpenGL/glMaterialData.h"

#include <cstring>

MATERIAL_DATA::MATERIAL_DATA(Q5GL* driver, MATERIAL3D* material) {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    mtl = material;
    gl = driver;
    phongShininess = -1.0f;
}

MATERIAL_DATA::~MATERIAL_DATA() { Done(true); }

void MATERIAL_DATA::Done(bool deletePhong) {
    if (phongTexture != 0 && deletePhong) {
        glDeleteTextures(1, &phongTexture);
        phongTexture = 0;
    }
    if (normalTexture != 0) {
        glDeleteTextures(1, &normalTexture);
        normalTexture = 0;
    }
    bumpPicture = nullptr;
    std::memset(maps, 0, sizeof maps);
    // Program passes are built only by the program generators, which also
    // release their programs here once they exist.
    std::memset(passes, 0, sizeof passes);
    numPasses = 0;
}
