// The host's configuration store: narrow keys and values, kept in memory and
// optionally saved to a file. The file is a GLib key file: a key
// "Section\Name" is Name in the group [Section], a key without a backslash
// is in [General]. Files of the older form, one "key=value" line per entry
// and no groups, are read as before.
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
    // $XDG_CONFIG_HOME/q5view/config, or ~/.config/q5view/config
    // (g_get_user_config_dir). A relative XDG_CONFIG_HOME is ignored, as the
    // XDG base directory rules say; without HOME, GLib takes the home folder
    // from the password database.
    static std::string DefaultPath();

private:
    void LoadKeyFile(const std::string& contents);
    void LoadLines(const std::string& contents);

    std::map<std::string, std::string> values_;
    int writes_ = 0;
};

} // namespace host
