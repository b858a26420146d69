// Frame read-back into a host picture, and text through glyph lists.
#include "drvOpenGL/Q5GL.h"

int32_t Q5GL::SetImage(q5_PICTURE*) { return 0; }

int32_t Q5GL::GetImage(q5_PICTURE*) { return 0; }

int32_t Q5GL::RenderText(tagRECT&, const wchar_t*, uint32_t) { return 0; }

int32_t Q5GL::RowBytes(int32_t width, uint32_t bits) {
    return ((width * int32_t(bits & 0x00FFFFFFu)) + 31) / 32 * 4;
}
