// The host's configuration store: narrow keys and values, kept in memory and
// optionally saved to a file (one "key=value" line per entry).
#pragma once

#include <map>
#include <string>

namespace host {

class ConfigStore {
public:
    // Copies the value into `buffer` (cut to capacity - 1 characters) and
    // returns true; leaves the buffer untouched when the key has no value.
    bool Read(const std::string& key, char* buffer, int capacity) const;
    void Write(const std::string& key, const std::string& value);
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Get(const std::string& key) const;
    int WriteCount() const { return writes_; }

    // Persistence. Load returns false when the file cannot be read. Save
    // replaces the file whole (host/atomic_file.h): false, with the reason in
    // `error`, when it could not, and the old file is kept.
    bool Load(const std::string& path);
    bool Save(const std::string& path, std::string* error = nullptr) const;
    // $XDG_CONFIG_HOME/q5view/config, or ~/.config/q5view/config.
    static std::string DefaultPath();

private:
    std::map<std::string, std::string> values_;
    int writes_ = 0;
};

} // namespace host
