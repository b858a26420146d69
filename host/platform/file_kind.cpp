/*
 * Classifies a path with stat, which follows symbolic links and does not open the file, and words
 * the reason when it is not a regular file.
 */
#include "host/platform/file_kind.h"

#include <sys/stat.h>

namespace host {

FileKind KindOfFile(const std::string& path) {
    struct stat info {};
    // Any failure counts as missing, even a folder that denies the search.
    if (stat(path.c_str(), &info) != 0)
        return FileKind::kMissing;
    if (S_ISREG(info.st_mode))
        return FileKind::kRegular;
    return S_ISDIR(info.st_mode) ? FileKind::kDirectory : FileKind::kOther;
}

std::string WhyNotARegularFile(const std::string& path) {
    switch (KindOfFile(path)) {
    case FileKind::kMissing:
        return "no such file";
    case FileKind::kDirectory:
        return "is a directory";
    case FileKind::kOther:
        return "not a regular file (a pipe, socket or device)";
    case FileKind::kRegular:
        break;
    }
    return "";
}

} // namespace host
