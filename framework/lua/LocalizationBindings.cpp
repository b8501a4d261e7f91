/*
 * Exposes the process-wide string tables to Lua as global functions. The small wrappers fetch the
 * singleton at call time, so registering them touches no table.
 */
#include "framework/lua/LuaHolder.h"

#include "framework/lua/LocalizationBindings.h"

#include "system/services/localization/StringTables.h"

#include <string>

namespace {

void setStringTable(const std::string& path) { StringTables::Instance().SetStringTable(path); }

void setNamedStringTable(const std::string& path, const std::string& name)
{
    StringTables::Instance().SetNamedStringTable(path, name);
}

std::string localized(const std::string& key) { return StringTables::Instance().GetLocalizedString(key); }

std::string localizedIn(const std::string& key, const std::string& table)
{
    return StringTables::Instance().GetLocalizedString(key, table);
}

void setTextXml(const std::string& path) { StringTables::Instance().SetTextXml(path); }

std::string fromXml(const std::string& id) { return StringTables::Instance().GetStringFromXml(id); }

}  // namespace

bool RegisterLocalizationBindings(lua_State* L)
{
    using namespace luabind;
    // A module without a name registers into Lua's global table. The two GetLocalizedString
    // entries form one overloaded function: one string reaches localized, two strings reach
    // localizedIn.
    module(L)[
        def("SetStringTable", &setStringTable),
        def("SetNamedStringTable", &setNamedStringTable),
        def("GetLocalizedString", &localized),
        def("GetLocalizedString", &localizedIn),
        def("SetTextXml", &setTextXml),
        def("GetStringFromXml", &fromXml)
    ];
    return true;
}
