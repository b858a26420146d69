/*
 * Records and closes message dialogs from a GLib timeout. The constructor installs Poll, which
 * runs whenever a main loop does, including the loop of the dialog itself. For each new dialog
 * Poll marks it, stores its description, runs the caller's hook and only then sends the OK
 * response, so the hook sees the dialog open.
 */
#include "dialog_watch.h"

namespace q5test {
namespace {
constexpr guint kPollMilliseconds = 20;
const char kClosedKey[] = "q5test-closed";

ShownDialog Describe(GtkWidget* widget) {
    ShownDialog d;
    GtkWindow* window = GTK_WINDOW(widget);
    d.title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
    gchar* text = nullptr;
    gboolean markup = FALSE;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // g_object_get hands out a copy of the string, which is freed below once d.text holds its own.
    g_object_get(widget, "text", &text, "use-markup", &markup, "message-type", &type, nullptr);
    d.text = text != nullptr ? text : "";
    g_free(text);
    d.usesMarkup = markup;
    d.type = type;
    d.modal = gtk_window_get_modal(window);
    d.hasParent = gtk_window_get_transient_for(window) != nullptr;
    d.holdsGrab = gtk_grab_get_current() == widget;
    // The caller owns the returned list but not the widgets in it, so only the list is freed.
    GList* buttons =
        gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(widget))));
    d.buttons = int(g_list_length(buttons));
    g_list_free(buttons);
    d.okButton = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), GTK_RESPONSE_OK) != nullptr;
    return d;
}
} // namespace

std::vector<GtkWidget*> VisibleMessageDialogs() {
    std::vector<GtkWidget*> dialogs;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        GtkWidget* widget = GTK_WIDGET(w->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget))
            dialogs.push_back(widget);
    }
    g_list_free(windows);
    return dialogs;
}

DialogWatch::DialogWatch(std::function<void()> whileOpen) : whileOpen_(std::move(whileOpen)) {
    // The timeout holds a bare pointer to this object, which is why the destructor must remove it.
    source_ = g_timeout_add(kPollMilliseconds, &DialogWatch::Poll, this);
}

DialogWatch::~DialogWatch() { g_source_remove(source_); }

std::vector<std::string> DialogWatch::Texts() const {
    std::vector<std::string> texts;
    for (const ShownDialog& d : shown_)
        texts.push_back(d.text);
    return texts;
}

gboolean DialogWatch::Poll(gpointer self) {
    auto* watch = static_cast<DialogWatch*>(self);
    for (GtkWidget* dialog : VisibleMessageDialogs()) {
        // Closed already, waiting for its modal loop to end.
        if (g_object_get_data(G_OBJECT(dialog), kClosedKey) != nullptr)
            continue;
        // The mark sits on the dialog and is set before the hook runs, so a second watch started
        // in the hook skips this dialog too.
        g_object_set_data(G_OBJECT(dialog), kClosedKey, dialog);
        watch->shown_.push_back(Describe(dialog));
        if (watch->whileOpen_)
            watch->whileOpen_();
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    // TRUE keeps the timeout installed for later dialogs.
    return TRUE;
}

} // namespace q5test
