// Glyph display lists that a host provides for the driver's text: list
// base + c draws character c at the current raster position and advances it.
#pragma once

#include <GL/gl.h>
#include <string>

namespace host {

constexpr GLuint kGlyphListBase = 968;

// Builds the lists of the printable ASCII and Latin-1 characters in the GL
// context that is current, from the X server's "fixed" font. False when no context is
// current or the font cannot be loaded.
bool BuildGlyphLists(GLuint base = kGlyphListBase);

// Deletes the lists made by BuildGlyphLists in the current context.
void DeleteGlyphLists(GLuint base = kGlyphListBase);

// Whether the lists draw `c`.
bool HasGlyph(wchar_t c);
// `text` with every character the lists do not draw made '?': GL skips a
// list that does not exist, and a letter would silently go missing.
std::wstring DrawableText(const std::wstring& text);

// Width and height in pixels of one glyph cell of that font (0 when it
// cannot be loaded).
int GlyphAdvance();
int GlyphAscent();

} // namespace host
