#include "host/glyph_lists.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace host {
namespace {

constexpr int kFirstPrintable = 33; // '!'
constexpr int kLastPrintable = 126; // '~'
constexpr int kSpace = 32;
// The "fixed" font is ISO 8859-1: the accented letters and signs of Latin-1
// follow the C1 controls, from the no-break space to 'ÿ'. The no-break
// space has no pixels either and is made by hand as the space is.
constexpr int kNoBreakSpace = 160;
constexpr int kFirstLatin1 = 160;
constexpr int kLastLatin1 = 255;
const char kFontName[] = "fixed";

struct FontMetrics {
    int advance = 0;
    int ascent = 0;
};

FontMetrics MetricsOf(Display* display) {
    FontMetrics metrics;
    XFontStruct* font = XLoadQueryFont(display, kFontName);
    if (font == nullptr)
        return metrics;
    metrics.advance = font->max_bounds.width;
    metrics.ascent = font->ascent;
    XFreeFont(display, font);
    return metrics;
}

Display* CurrentDisplay() {
    return glXGetCurrentContext() != nullptr ? glXGetCurrentDisplay() : nullptr;
}

} // namespace

bool BuildGlyphLists(GLuint base) {
    Display* display = CurrentDisplay();
    if (display == nullptr)
        return false;
    XFontStruct* font = XLoadQueryFont(display, kFontName);
    if (font == nullptr)
        return false;
    // Mesa leaves GL_OUT_OF_MEMORY queued for a glyph without pixels (the
    // space): it copies an empty bitmap into the list and takes the failed
    // zero-byte allocation for a lack of memory. So the space is made by
    // hand below, from one blank pixel that draws nothing.
    glXUseXFont(font->fid, kFirstPrintable, kLastPrintable - kFirstPrintable + 1,
                int(base) + kFirstPrintable);
    glXUseXFont(font->fid, kNoBreakSpace + 1, kLastLatin1 - kNoBreakSpace,
                int(base) + kNoBreakSpace + 1);
    static const GLubyte kBlank[4] = {0, 0, 0, 0};
    for (const int blank : {kSpace, kNoBreakSpace}) {
        glNewList(base + GLuint(blank), GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, float(font->max_bounds.width), 0.0f, kBlank);
        glEndList();
    }
    XFreeFont(display, font);
    return true;
}

void DeleteGlyphLists(GLuint base) {
    if (glXGetCurrentContext() != nullptr)
        glDeleteLists(base + kSpace, kLastLatin1 - kSpace + 1);
}

bool HasGlyph(wchar_t c) {
    return (c >= kSpace && c <= kLastPrintable) || (c >= kFirstLatin1 && c <= kLastLatin1);
}

std::wstring DrawableText(const std::wstring& text) {
    std::wstring drawable = text;
    for (wchar_t& c : drawable)
        if (!HasGlyph(c))
            c = L'?';
    return drawable;
}

int GlyphAdvance() {
    Display* display = CurrentDisplay();
    return display != nullptr ? MetricsOf(display).advance : 0;
}

int GlyphAscent() {
    Display* display = CurrentDisplay();
    return display != nullptr ? MetricsOf(display).ascent : 0;
}

} // namespace host
