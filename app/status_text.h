// The window's status line in pieces: names (a model, a file's path, a
// texture), which may be cut in the middle to fit the bar, details (the
// triangle count, the frame time), which may go, and the rest (a reason, a
// count of warnings), which is kept whole. GTK's label would cut the end of
// the line, where the reason is.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace q5view {

struct StatusPiece {
    enum Kind { kKept, kName, kDetail };
    std::string text;
    Kind kind = kKept;
};
using StatusLine = std::vector<StatusPiece>;

inline StatusPiece Name(std::string text) { return {std::move(text), StatusPiece::kName}; }
inline StatusPiece Plain(std::string text) { return {std::move(text), StatusPiece::kKept}; }
inline StatusPiece Detail(std::string text) { return {std::move(text), StatusPiece::kDetail}; }

std::string Joined(const StatusLine& line);

// `text` (UTF-8) cut to `keep` characters: its first and last halves (the
// last one the larger), with "…" between them; as it is when it is no
// longer.
std::string CutInTheMiddle(const std::string& text, std::size_t keep);

// A message "WHAT: why" (a warning, a load's failure): WHAT, everything
// before the last ": ", is a name, the reason after it is kept; with
// `prefix` ("texture ") taken off the name and kept.
StatusLine MessagePieces(const std::string& message, const std::string& prefix = "");

// The line as it fits, as `fits` says: first its longest names lose
// characters from their middles, down to kShortestName; then the details
// go, the last first; then the names go on down to kLeastName. What does
// not fit even so is the label's to cut.
constexpr std::size_t kShortestName = 16;
constexpr std::size_t kLeastName = 5;
std::string FittedStatus(const StatusLine& line,
                         const std::function<bool(const std::string&)>& fits);

} // namespace q5view
