// What a path names, for readers that must not open a pipe, a socket or a
// device: opening a FIFO blocks until a writer comes, and a device such as
// /dev/zero never ends.
#pragma once

#include <string>

namespace host {

enum class FileKind { kMissing, kRegular, kDirectory, kOther };

FileKind KindOfFile(const std::string& path);

// "", or why `path` cannot be read as a file ("no such file", "is a
// directory", "not a regular file (a pipe, socket or device)").
std::string WhyNotARegularFile(const std::string& path);

} // namespace host
