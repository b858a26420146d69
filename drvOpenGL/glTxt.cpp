// Texture upload and binding.
#include "drvOpenGL/Q5GL.h"

bool Q5GL::LoadTexture(TPicture*, bool, int32_t, bool) { return false; }

bool Q5GL::UpdateSubTexture(TPicture*, int32_t, int32_t, int32_t, int32_t, int32_t, bool) {
    return false;
}

uint32_t Q5GL::GetTextureData(q5_PICTURE*, int32_t) { return 0; }
