/*
 * Gives scripts one overloaded text splitter. The shorter forms fill in default separators, quotes
 * and trimming, and all of them end in split4, which tokenizes the text and returns the pieces in
 * a new Lua table.
 */
#include "framework/lua/LuaHolder.h"

#include "foundation/lua/FoundationBindings.h"

#include "foundation/CommandLine.h"

namespace {

const char* const kSeparators = "\t ";
const char* const kQuotes = "\"'";

luabind::object split4(lua_State* L, const ph::string& text, const ph::string& separators, const ph::string& quotes,
                       bool trim)
{
    const std::vector<ph::string> tokens = ph::tokenize(text, separators, quotes, trim);
    luabind::object table = luabind::newtable(L);
    // Lua sequences start at 1. Without tokens the script gets an empty table, not nil.
    int index = 1;
    for (const ph::string& token : tokens)
        table[index++] = token;
    return table;
}

luabind::object split3(lua_State* L, const ph::string& text, const ph::string& separators, const ph::string& quotes)
{
    return split4(L, text, separators, quotes, true);
}

luabind::object split2(lua_State* L, const ph::string& text, const ph::string& separators)
{
    return split4(L, text, separators, kQuotes, true);
}

luabind::object split1(lua_State* L, const ph::string& text) { return split4(L, text, kSeparators, kQuotes, true); }

}  // namespace

bool RegisterSplitStringBindings(lua_State* L)
{
    using namespace luabind;
    // luabind chooses the form by the script's arguments and supplies lua_State* itself, so two
    // strings reach split2.
    module(L)[
        def("split_string", &split1),
        def("split_string", &split2),
        def("split_string", &split3),
        def("split_string", &split4)
    ];
    return true;
}
