#pragma once

struct lua_State;

// Functions "SetStringTable", "SetNamedStringTable", "GetLocalizedString" (by key,
// or by key and table name), "SetTextXml" and "GetStringFromXml" over the
// process-wide StringTables.
bool RegisterLocalizationBindings(lua_State* L);
