#pragma once
#include "foundation/String.h"

#include <map>

namespace wf {

// The "Control Panel\Desktop" values the game may set (screensaver, wallpaper),
// kept in an ini file of the game's own instead of the real desktop. Owns the
// file: every change is read, applied and written back at once, through a
// temporary file renamed into place.
class DesktopSettings {
public:
    static const char* const kSection;  // "Control Panel\Desktop"

    explicit DesktopSettings(const ph::string& path) : path_(path) {}

    const ph::string& GetPath() const { return path_; }
    // Empty when the value is not set.
    ph::string Get(const ph::string& name) const;
    bool Has(const ph::string& name) const;
    bool Set(const ph::string& name, const ph::string& value);
    bool Remove(const ph::string& name);

private:
    using Values = std::map<ph::string, ph::string>;
    Values Load() const;
    bool Save(const Values& values) const;

    ph::string path_;
};

}  // namespace wf
