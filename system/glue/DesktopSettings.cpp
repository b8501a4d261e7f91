/*
 * Keeps name=value pairs in one section of an ini file. Nothing is cached: lookups parse the file
 * again through Load, and a change loads the whole map, alters it and passes it to Save. Save
 * writes the file from that map alone, so comments, other sections and lines without a name or '='
 * are gone after the first change.
 */
#include "system/glue/DesktopSettings.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/TempFiles.h"
#include "system/services/res/ResourcePath.h"

#include <cstdlib>
#include <memory>
#include <sstream>

namespace wf {

const char* const DesktopSettings::kSection = "Control Panel\\Desktop";

DesktopSettings::Values DesktopSettings::Load() const
{
    Values values;
    // Read as every ini file is: only a regular file (a FIFO in the save folder
    // would hold the read for ever), within the limit on ini files, and a
    // refusal logged.
    uint32_t size = 0;
    std::unique_ptr<char, void (*)(void*)> bytes(svc::readWholeFile(path_, size, limits::kMaxIniBytes), std::free);
    // A file that cannot be read counts as an empty store, so Set can create the first one.
    if (!bytes)
        return values;
    std::istringstream in(std::string(bytes.get(), size));
    std::string line;
    bool inSection = false;
    const std::string header = std::string("[") + kSection + "]";
    while (std::getline(in, line)) {
        // getline leaves the '\r' of a CRLF line, which would spoil the header match and end up in
        // values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            inSection = line == header;
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || eq == 0)
            continue;
        // Only the first '=' splits, so "a=b=c" gives "a" the value "b=c"; a repeated name keeps
        // its last value.
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

bool DesktopSettings::Save(const Values& values) const
{
    if (path_.empty())
        return false;
    std::ostringstream text;
    text << '[' << kSection << "]\n";
    for (const auto& kv : values)
        text << kv.first << '=' << kv.second << '\n';
    std::string reason;
    if (ph::replaceFileContent(path_, text.str(), reason))
        return true;
    PH_LOG(1) << "desktop settings: cannot write " << path_ << ": " << reason;
    return false;
}

ph::string DesktopSettings::Get(const ph::string& name) const
{
    Values values = Load();
    auto it = values.find(name);
    return it == values.end() ? ph::string() : it->second;
}

bool DesktopSettings::Has(const ph::string& name) const { return Load().count(name) != 0; }

bool DesktopSettings::Set(const ph::string& name, const ph::string& value)
{
    if (name.empty() || name.find_first_of("=\r\n[") != ph::string::npos ||
        value.find_first_of("\r\n") != ph::string::npos)
        return false;  // would break the file's lines
    Values values = Load();
    values[name] = value;
    return Save(values);
}

bool DesktopSettings::Remove(const ph::string& name)
{
    Values values = Load();
    // Removing an absent name succeeds without touching the file.
    if (values.erase(name) == 0)
        return true;
    return Save(values);
}

}  // namespace wf
