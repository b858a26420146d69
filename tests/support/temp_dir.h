// A fresh temporary folder for a test's files, removed with everything in it.
#pragma once

#include <string>

#include "host/picture.h"

namespace q5test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // Writes `text` to the file `name` (its folders made on the way) and
    // returns its path.
    std::string Write(const std::string& name, const std::string& text) const;
    // Writes a picture of one colour (PNG) and returns its path.
    std::string WritePicture(const std::string& name, int width, int height,
                             host::Colour8 colour) const;

private:
    std::string path_;
};

// The whole of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

} // namespace q5test
