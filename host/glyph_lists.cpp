#include "host/glyph_lists.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace host {
namespace {

constexpr int kFirstPrintable = 33; // '!'
constexpr int kLastPrintable = 126; // '~'
constexpr int kSpace = 32;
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
    glNewList(base + kSpace, GL_COMPILE);
    static const GLubyte kBlank[4] = {0, 0, 0, 0};
    glBitmap(1, 1, 0.0f, 0.0f, float(font->max_bounds.width), 0.0f, kBlank);
    glEndList();
    XFreeFont(display, font);
    return true;
}

void DeleteGlyphLists(GLuint base) {
    if (glXGetCurrentContext() != nullptr)
        glDeleteLists(base + kSpace, kLastPrintable - kSpace + 1);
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
