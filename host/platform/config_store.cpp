#include "host/platform/config_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "host/platform/atomic_file.h"
#include "host/platform/paths.h"

namespace host {

bool ConfigStore::Read(const std::string& key, char* buffer, int capacity) const {
    auto found = values_.find(key);
    if (found == values_.end() || buffer == nullptr || capacity <= 0)
        return false;
    const std::size_t n = std::min(found->second.size(), std::size_t(capacity - 1));
    std::memcpy(buffer, found->second.data(), n);
    buffer[n] = 0;
    return true;
}

void ConfigStore::Write(const std::string& key, const std::string& value) {
    values_[key] = value;
    ++writes_;
}

std::string ConfigStore::Get(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
}

bool ConfigStore::Load(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

bool ConfigStore::Save(const std::string& path, std::string* error) const {
    // Create the folder and its parent (…/.config/q5view) when missing; for
    // a name without a folder both are ".", which is there.
    const std::string folder = FolderOf(path);
    mkdir(FolderOf(folder).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::string text;
    for (const auto& [key, value] : values_)
        text += key + '=' + value + '\n';
    return WriteFileAtomically(path, text, error);
}

std::string ConfigStore::DefaultPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] != 0)
        return std::string(xdg) + "/q5view/config";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/q5view/config";
}

} // namespace host
