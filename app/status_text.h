// The window's status line in pieces: names (a model, a file's path, a
// texture), which may be cut in the middle to fit the bar, and the rest (a
// reason, a count), which is kept whole. GTK's label would cut the end of
// the line, where the reason is.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace q5view {

struct StatusPiece {
    std::string text;
    bool name = false;
};
using StatusLine = std::vector<StatusPiece>;

inline StatusPiece Name(std::string text) { return {std::move(text), true}; }
inline StatusPiece Plain(std::string text) { return {std::move(text), false}; }

std::string Joined(const StatusLine& line);

// `text` (UTF-8) cut to `keep` characters: its first and last halves (the
// last one the larger), with "…" between them; as it is when it is no
// longer.
std::string CutInTheMiddle(const std::string& text, std::size_t keep);

// A message "WHAT: why" (a warning, a load's failure): WHAT, everything
// before the last ": ", is a name, the reason after it is kept; with
// `prefix` ("texture ") taken off the name and kept.
StatusLine MessagePieces(const std::string& message, const std::string& prefix = "");

// The line as it fits: its longest names cut in the middle, a character at
// a time, until `fits` accepts the text or no name has more than
// kShortestName characters left.
constexpr std::size_t kShortestName = 12;
std::string FittedStatus(const StatusLine& line,
                         const std::function<bool(const std::string&)>& fits);

} // namespace q5view
