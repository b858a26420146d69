/*
 * Appends messages to a list in order of arrival, prints each to standard error while echo is on,
 * and copies out the texts of one kind.
 */
#include "host/messages.h"

#include <cstdio>

namespace host {

void Messages::Add(int kind, const std::string& text) {
    messages_.push_back({kind, text});
    if (echo_) {
        static const char* const kNames[] = {"driver error", "driver selection", "message",
                                             "assertion"};
        // Kinds outside 0 to 3 would index past kNames.
        const char* name = kind >= 0 && kind <= 3 ? kNames[kind] : "message";
        std::fprintf(stderr, "[%s] %s\n", name, text.c_str());
    }
}

std::vector<std::string> Messages::Texts(int kind) const {
    std::vector<std::string> texts;
    for (const Message& m : messages_)
        if (m.kind == kind)
            texts.push_back(m.text);
    return texts;
}

} // namespace host
