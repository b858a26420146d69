// The user-visible error dialog and the assertion report.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>

#include "plugin/diagnostics.h"
#include "text/locale_text.h"

namespace {
constexpr std::size_t kFormatCharacters = 512;
constexpr std::size_t kShownBytes = 256; // 255 and the terminator
const char kTitle[] = "Zonvex code error";

// Set while a dialog runs: GTK's nested main loop may raise further errors.
bool dialogBusy = false;

// At most 255 bytes of `text`, never splitting a multibyte character.
void CopyShown(const char* text, char* copy) {
    std::size_t length = 0;
    std::mbstate_t state{};
    const std::size_t total = std::strlen(text);
    while (length < total) {
        // Measures one character in the current locale. An invalid or incomplete sequence counts
        // as a single byte and resets the state, so the loop moves forward on every pass.
        std::size_t n = std::mbrlen(text + length, total - length, &state);
        if (n == std::size_t(-1) || n == std::size_t(-2) || n == 0) {
            n = 1;
            state = std::mbstate_t{};
        }
        // With 254 bytes taken, a one-byte character still fits and makes 255, but a two-byte one
        // would make 256, so the copy ends at 254.
        if (length + n > kShownBytes - 1)
            break;
        length += n;
    }
    std::memcpy(copy, text, length);
    copy[length] = 0;
}

void RunDialog(const char* text) {
    // The text goes in as an argument of "%s", so percent signs in it are shown and not read as
    // format directives.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
    dialogBusy = true;
    gtk_dialog_run(GTK_DIALOG(dialog));
    // gtk_dialog_run returns with the dialog still in existence, so it is destroyed here. The flag
    // clears only afterwards, which also drops errors raised during the destruction.
    gtk_widget_destroy(dialog);
    dialogBusy = false;
}
} // namespace

int _q5Error(const char* text) {
    if (dialogBusy)
        return 0;
    char copy[kShownBytes];
    CopyShown(text != nullptr ? text : "", copy);
    RunDialog(copy);
    return 0;
}

int _q5Error(const wchar_t* text) {
    if (dialogBusy)
        return 0;
    char copy[kShownBytes] = "";
    WtoAex(text, copy, int(sizeof copy));
    RunDialog(copy);
    return 0;
}

int q5Error(const char* format, ...) {
    // Starts empty so that a null format shows an empty dialog. Longer results are cut to 511
    // characters here and then to 255 bytes by CopyShown.
    char text[kFormatCharacters] = "";
    va_list args;
    va_start(args, format);
    if (format != nullptr)
        std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return _q5Error(text);
}

int q5Error(const wchar_t* format, ...) {
    wchar_t text[kFormatCharacters] = L"";
    va_list args;
    va_start(args, format);
    if (format != nullptr)
        std::vswprintf(text, kFormatCharacters, format, args);
    va_end(args);
    // vswprintf leaves the buffer unspecified when the text does not fit.
    text[kFormatCharacters - 1] = 0;
    return _q5Error(text);
}

int q5ASSERT(const char* file, int line, const char* comment) {
    return q5Error("Assertion failed in file %s [%d]\n%s", file, line,
                   comment != nullptr ? comment : "no comment");
}
