#pragma once
#include <string>

namespace svc {

// One ini file read and written with the rules of the Windows private-profile
// functions: section and key names compare without regard to ASCII case and
// are trimmed, values are trimmed and lose one pair of enclosing quotes, a
// missing file, section or key gives the default, and a write replaces the
// first matching key in place and keeps every other line. Owns only the path:
// the file is read again on every call, so edits made meanwhile are seen.
// An empty path is the "no ini file" state: reads give defaults, writes do
// nothing. Writes go to a temporary file renamed over the old one, so an
// interrupted write never leaves a half-written file.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }

    // True and the value when the key exists in the file (its value may be empty).
    bool find(const std::string& section, const std::string& key, std::string& value) const;

    // The stored value, also an empty one; the default when there is none.
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& def) const;
    // The value through parseInt / parseFloat; the default when the value is
    // missing or empty (so "abc" gives 0, not the default).
    int getInt(const std::string& section, const std::string& key, int def) const;
    float getFloat(const std::string& section, const std::string& key, float def) const;

    // False when there is no path or the file could not be written.
    bool setString(const std::string& section, const std::string& key, const std::string& value);
    bool setInt(const std::string& section, const std::string& key, int value);
    bool setFloat(const std::string& section, const std::string& key, float value);

    // C atoi as Windows' runtime does it: leading blanks, a sign, decimal
    // digits up to the first other character, 0 for no digits, clamped to the
    // int range on overflow.
    static int parseInt(const std::string& text);
    // C atof in the "C" locale whatever the process locale is.
    static float parseFloat(const std::string& text);
    // "%f" in the "C" locale (six decimals).
    static std::string formatFloat(float value);

private:
    std::string path_;
};

}  // namespace svc
