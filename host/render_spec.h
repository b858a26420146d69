// RENDER_SPEC records: what a solid paint call paints, and how.
#pragma once

#include "plugin/records/render.h"

namespace host {

inline RENDER_SPEC MakeRenderSpec(uint32_t firstFace, uint32_t faceCount, float alphaFactor = 1.0f,
                                  uint8_t textureFlags = RENDER_SPEC::kTexturesOn) {
    RENDER_SPEC spec{};
    spec.firstFace = firstFace;
    spec.faceCount = faceCount;
    spec.alphaFactor = alphaFactor;
    spec.textureFlags = textureFlags;
    return spec;
}

} // namespace host
