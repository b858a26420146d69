/*
 * Joins, splits and shortens status lines, counting in UTF-8 characters rather than bytes.
 * FittedStatus holds a length for each piece, renders the line through CutInTheMiddle and asks the
 * caller's `fits` again after every single step.
 */
#include "app/status_text.h"

#include <glib.h>

namespace q5view {

std::string Joined(const StatusLine& line) {
    std::string text;
    for (const StatusPiece& piece : line)
        text += piece.text;
    return text;
}

// "abcdefghij" with keep 5 gives "ab…hij". The ellipsis is not counted in `keep`, so the first
// character cut wins no room. Below 2 one half would be empty, and the text comes back whole.
std::string CutInTheMiddle(const std::string& text, std::size_t keep) {
    const glong length = g_utf8_strlen(text.c_str(), glong(text.size()));
    if (glong(keep) >= length || keep < 2)
        return text;
    // The end is a file's own name: it gets the odd character.
    const glong head = glong(keep) / 2, tail = glong(keep) - head;
    const char* headEnd = g_utf8_offset_to_pointer(text.c_str(), head);
    const char* tailStart = g_utf8_offset_to_pointer(text.c_str(), length - tail);
    return std::string(text.c_str(), headEnd) + "\u2026" + std::string(tailStart);
}

StatusLine MessagePieces(const std::string& message, const std::string& prefix) {
    // "texture a.png: not found" with prefix "texture " becomes "texture ", "a.png" and ": not
    // found". A message without ": " stays one kept piece.
    const std::size_t colon = message.rfind(": ");
    if (colon == std::string::npos)
        return {Plain(message)};
    std::string what = message.substr(0, colon);
    StatusLine line;
    if (!prefix.empty() && what.rfind(prefix, 0) == 0) {
        line.push_back(Plain(prefix));
        what.erase(0, prefix.size());
    }
    line.push_back(Name(what));
    line.push_back(Plain(message.substr(colon)));
    return line;
}

std::string FittedStatus(const StatusLine& line,
                         const std::function<bool(const std::string&)>& fits) {
    // Both lists run parallel to `line`, which is itself left alone.
    std::vector<std::size_t> keep;
    std::vector<bool> shown(line.size(), true);
    for (const StatusPiece& piece : line)
        keep.push_back(std::size_t(g_utf8_strlen(piece.text.c_str(), glong(piece.text.size()))));
    auto text = [&] {
        std::string t;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (shown[i])
                t += line[i].kind == StatusPiece::kName ? CutInTheMiddle(line[i].text, keep[i])
                                                        : line[i].text;
        return t;
    };
    // The longest name loses a character; false when none is above `least`.
    auto shorten = [&](std::size_t least) {
        std::size_t longest = line.size();
        // The strict comparison picks the first of equal names, so two of 20 characters take
        // turns: 19 and 20, then 19 and 19.
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i].kind == StatusPiece::kName && keep[i] > least &&
                (longest == line.size() || keep[i] > keep[longest]))
                longest = i;
        if (longest == line.size())
            return false;
        --keep[longest];
        return true;
    };
    auto dropDetail = [&] {
        for (std::size_t i = line.size(); i-- > 0;)
            if (line[i].kind == StatusPiece::kDetail && shown[i]) {
                shown[i] = false;
                return true;
            }
        return false;
    };
    std::string t = text();
    // The || takes one step a round and reaches a later stage when the earlier ones have nothing
    // left to give. Every step lowers a length or hides a detail, so the loop ends even if `fits`
    // never agrees.
    while (!fits(t) && (shorten(kShortestName) || dropDetail() || shorten(kLeastName)))
        t = text();
    return t;
}

} // namespace q5view
