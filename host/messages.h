// The host's message service: keeps every message for tests and prints it
// for a user.
#pragma once

#include <string>
#include <vector>

namespace host {

struct Message {
    enum Kind { kDriverError = 0, kSelectionProblem = 1, kFormatted = 2, kAssertion = 3 };
    int kind;
    std::string text; // UTF-8
};

class Messages {
public:
    void Add(int kind, const std::string& text);
    const std::vector<Message>& All() const { return messages_; }
    std::vector<std::string> Texts(int kind) const;
    void Clear() { messages_.clear(); }
    // Printing on standard error (on by default).
    void SetEcho(bool echo) { echo_ = echo; }

private:
    std::vector<Message> messages_;
    bool echo_ = true;
};

} // namespace host
