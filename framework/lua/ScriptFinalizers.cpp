#include "framework/lua/ScriptFinalizers.h"

#include "framework/ScriptEngine.h"

#include <lua.hpp>

#include <cstddef>
#include <new>

namespace wf {
namespace script {

namespace {

// The upvalues of setmetatable and debug.setmetatable.
enum Upvalue {
    kTally = 1,
    kCompanionMeta = 2,  // the companions' metatable
    kGcName = 3,         // "__gc"
};
// The companions' finalizer has the tally (kTally) and the sentinels'
// metatable.
const int kSentinelMeta = 2;

int up(int which) { return lua_upvalueindex(which); }

// The companions table, object -> companion with weak keys (an ephemeron
// table), lives in the registry under this key.
char gCompanionsKey;

// Every collection traverses the whole companions table, and a table only
// grows while keys are added: once most of the objects have gone, the table
// is made again with the entries left. That waits for the next cycle, by a
// sentinel finalized then: in this one, the entries of the objects being
// finalized are still there. A steady stream of new objects fills the table
// again by then, and it is left as it is.
struct Tally {
    size_t live = 0;  // companions not yet finalized
    size_t peak = 0;  // the most since the table was last made
    bool remaking = false;
};
const size_t kRemakeFrom = 64;

Tally& tally(lua_State* L) { return *static_cast<Tally*>(lua_touserdata(L, up(kTally))); }

// (peak) -> how many entries the companions table holds; made again with them
// when they are fewer than a quarter of the peak.
int remakeIfSparse(lua_State* L)
{
    const lua_Integer peak = lua_tointeger(L, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &gCompanionsKey);
    lua_Integer entries = 0;
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        lua_pop(L, 1);
        ++entries;
    }
    if (entries >= peak / 4)
        return lua_pushinteger(L, entries), 1;
    lua_createtable(L, 0, int(entries));
    lua_getmetatable(L, 2);
    lua_setmetatable(L, 3);
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, 3);
    }
    lua_rawsetp(L, LUA_REGISTRYINDEX, &gCompanionsKey);
    lua_pushinteger(L, entries);
    return 1;
}

// A sentinel's __gc. Protected: a memory error leaves the table as it was.
int remakeCompanions(lua_State* L)
{
    Tally& count = tally(L);
    lua_pushcfunction(L, &remakeIfSparse);
    lua_pushinteger(L, lua_Integer(count.peak));
    if (lua_pcall(L, 1, 1, 0) == LUA_OK) {
        const size_t entries = size_t(lua_tointeger(L, -1));
        if (entries < count.peak / 4)
            count.peak = entries > count.live ? entries : count.live;
    }
    count.remaking = false;
    return 0;
}

// (sentinel's metatable) -> a sentinel, garbage at once.
int newSentinel(lua_State* L)
{
    lua_newtable(L);
    lua_insert(L, 1);
    lua_setmetatable(L, 1);
    return 0;
}

// A companion's __gc (companion at 1, its object at companion[1]): the
// object's __gc as its metatable holds it now, called protected when it is a
// function, as Lua calls it.
int finalizeObject(lua_State* L)
{
    Tally& count = tally(L);
    if (count.live > 0)
        --count.live;
    if (!count.remaking && count.peak >= kRemakeFrom && count.live < count.peak / 4) {
        lua_pushcfunction(L, &newSentinel);
        lua_pushvalue(L, up(kSentinelMeta));
        count.remaking = lua_pcall(L, 1, 0, 0) == LUA_OK;
        lua_settop(L, 1);
    }
    lua_rawgeti(L, 1, 1);
    if (!lua_getmetatable(L, 2))
        return 0;
    lua_pushliteral(L, "__gc");
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1))
        return 0;
    lua_pushvalue(L, 2);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
        ScriptEngine::LogFinalizerError(L);
    return 0;
}

// The object at 1 is finalized, once: by a companion that only it reaches
// (through the ephemeron table), so the two become garbage together, and
// whose finalization brings the object back for its __gc.
void giveCompanion(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &gCompanionsKey);
    const int companions = lua_gettop(L);
    lua_pushvalue(L, 1);
    lua_rawget(L, companions);
    const bool has = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!has) {
        lua_createtable(L, 1, 0);
        // Making it may end a cycle whose sentinel makes the table again.
        lua_rawgetp(L, LUA_REGISTRYINDEX, &gCompanionsKey);
        lua_replace(L, companions);
        lua_pushvalue(L, 1);
        lua_rawseti(L, -2, 1);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, -2);
        // Marked only once it is in the table: a memory error before that
        // leaves garbage that finalizes nothing.
        lua_rawset(L, companions);
        lua_pushvalue(L, up(kCompanionMeta));
        lua_setmetatable(L, -2);
        Tally& count = tally(L);
        if (++count.live > count.peak)
            count.peak = count.live;
    }
    lua_settop(L, companions - 1);
}

// lua_setmetatable of the value at 1 to the table or nil at 2, leaving the
// value alone on the stack; a table (`tables`: both are) whose new metatable
// has a __gc field gets a companion in place of Lua's own mark.
void setMetatable(lua_State* L, bool tables)
{
    lua_settop(L, 2);
    if (tables) {
        lua_pushvalue(L, up(kGcName));
        lua_rawget(L, 2);
        if (!lua_isnil(L, 3)) {
            giveCompanion(L);
            // Lua marks the table when the metatable it gets holds __gc, so the
            // field is out of sight for that moment. Nothing allocates in
            // between, so the field's slot is still there to take it back.
            lua_pushvalue(L, up(kGcName));
            lua_pushnil(L);
            lua_rawset(L, 2);
            lua_pushvalue(L, 2);
            lua_setmetatable(L, 1);
            lua_pushvalue(L, up(kGcName));
            lua_pushvalue(L, 3);
            lua_rawset(L, 2);
            lua_settop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
    lua_setmetatable(L, 1);
}

// setmetatable(table, metatable or nil), with the base library's checks and
// messages.
int setmetatableGuarded(lua_State* L)
{
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable"))
        return luaL_error(L, "cannot change a protected metatable");
    setMetatable(L, type == LUA_TTABLE);
    return 1;
}

// debug.setmetatable(value, metatable or nil), as the debug library's, except
// for a full userdata: Lua marked it for finalization when it was made, so its
// finalizer is whatever __gc its metatable holds, with no companion between.
int debugSetmetatableGuarded(lua_State* L)
{
    const int type = lua_type(L, 2);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    const int objectType = lua_type(L, 1);
    luaL_argcheck(L, objectType != LUA_TUSERDATA, 1, "a userdata keeps the metatable it was made with");
    setMetatable(L, objectType == LUA_TTABLE && type == LUA_TTABLE);
    return 1;
}

// debug.getmetatable(value), as the debug library's, except for a full
// userdata: its metatable (an engine class's, shared by all its objects) holds
// the finalizer that runs protected, which a script must not replace.
int debugGetmetatableGuarded(lua_State* L)
{
    luaL_checkany(L, 1);
    luaL_argcheck(L, lua_type(L, 1) != LUA_TUSERDATA, 1, "a userdata's metatable is not given out");
    if (!lua_getmetatable(L, 1))
        lua_pushnil(L);
    return 1;
}

void pushGuarded(lua_State* L, lua_CFunction function, int upvalues)
{
    for (int i = 0; i < 3; ++i)
        lua_pushvalue(L, upvalues + i);
    lua_pushcclosure(L, function, 3);
}

}  // namespace

void ProtectScriptFinalizers(lua_State* L)
{
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &gCompanionsKey);

    const int upvalues = lua_gettop(L) + 1;
    new (lua_newuserdata(L, sizeof(Tally))) Tally;
    lua_createtable(L, 0, 1);  // the companions' metatable
    lua_pushvalue(L, upvalues);
    lua_createtable(L, 0, 1);  // the sentinels'
    lua_pushvalue(L, upvalues);
    lua_pushcclosure(L, &remakeCompanions, 1);
    lua_setfield(L, -2, "__gc");
    lua_pushcclosure(L, &finalizeObject, 2);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "__gc");

    pushGuarded(L, &setmetatableGuarded, upvalues);
    lua_setglobal(L, "setmetatable");
    lua_getglobal(L, "debug");  // the same table as package.loaded.debug
    if (lua_istable(L, -1)) {
        pushGuarded(L, &debugSetmetatableGuarded, upvalues);
        lua_setfield(L, -2, "setmetatable");
        lua_pushcfunction(L, &debugGetmetatableGuarded);
        lua_setfield(L, -2, "getmetatable");
    }
    // getmetatable reaches the files' metatable, shared by every file a script
    // opens; its __gc stays the library's own.
    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_settop(L, upvalues - 1);
}

}  // namespace script
}  // namespace wf
