// Watches for message dialogs while a test raises errors, records what each
// showed and closes it with its OK button from a GLib timeout, the way a user
// would (the dialog runs its own modal loop, so the test cannot close it from
// outside that loop).
#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace q5test {

struct ShownDialog {
    std::string title;
    std::string text;
    bool modal = false;
    bool hasParent = false;
    bool holdsGrab = false;
    bool usesMarkup = false;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    int buttons = 0;
    bool okButton = false;
};

// Visible message dialogs among the top-level windows.
std::vector<GtkWidget*> VisibleMessageDialogs();

class DialogWatch {
public:
    // `whileOpen` runs once for each dialog, while it is shown, before it is
    // closed.
    explicit DialogWatch(std::function<void()> whileOpen = {});
    ~DialogWatch();
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    const std::vector<ShownDialog>& Shown() const { return shown_; }
    std::vector<std::string> Texts() const;

private:
    static gboolean Poll(gpointer self);

    std::function<void()> whileOpen_;
    std::vector<ShownDialog> shown_;
    guint source_ = 0;
};

} // namespace q5test
