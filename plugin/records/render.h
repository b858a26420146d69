// RENDER_SPEC, what a solid paint call paints and how, and the host's progress and
// cancel context.
#pragma once

#include <cstdint>

#include "common/host_call.h"
#include "plugin/layout.h"

#pragma pack(push, 1)

struct RENDER_SPEC {
    enum TextureFlag : uint8_t {
        kTexturesOn = 0x10,
        kNoBackFaceCulling = 0x20,
        kTransparent = 0x80,
    };

    uint8_t hostReserved0[8];
    uint32_t firstFace;
    uint32_t faceCount;
    float alphaFactor;
    uint8_t hostReserved1[6];
    uint8_t textureFlags;
    uint8_t hostReserved2[1];
};

struct q5_CONTEXT;
// Continue callback: (context, argument, 0); false in the low byte stops.
using q5_ContinueProc = int32_t (*)(q5_CONTEXT* context, void* argument, int32_t zero);
// Stop handler the driver installs: called with the context and its argument.
using q5_StopProc = int32_t (*)(q5_CONTEXT* context, uintptr_t value);

struct q5_CONTEXT {
    enum Slot { kInstallStopHandler = 7 };

    const void* const* vtable;
    uint8_t hostReserved0[8];
    uint32_t cancel;
    uint8_t hostReserved1[4];
    q5_ContinueProc continueProc;
    void* continueArgument;

    // (null, 0) removes the handler.
    void InstallStopHandler(q5_StopProc proc, uintptr_t argument) {
        q5::CallSlot<void>(this, kInstallStopHandler, proc, argument);
    }
};

#pragma pack(pop)

Q5_LAYOUT_CHECKS_BEGIN
Q5_CHECK_OFFSET(RENDER_SPEC, firstFace, 8, 0);
Q5_CHECK_OFFSET(RENDER_SPEC, faceCount, 12, 0);
Q5_CHECK_OFFSET(RENDER_SPEC, alphaFactor, 16, 0);
Q5_CHECK_OFFSET(RENDER_SPEC, textureFlags, 26, 0);
Q5_CHECK_OFFSET(q5_CONTEXT, cancel, 12, 1);
Q5_CHECK_OFFSET(q5_CONTEXT, continueProc, 20, 1);
Q5_CHECK_OFFSET(q5_CONTEXT, continueArgument, 24, 2);
Q5_LAYOUT_CHECKS_END
