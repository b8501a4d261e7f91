#include "framework/lua/TextChunks.h"

#include "foundation/RegularFile.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace wf {
namespace script {

namespace {

const char* const kText = "t";
// As Lua's package library spells them (it keeps them to itself).
const char kPathSeparator = ';';
const char* const kPathMark = "?";

// Lua opens a file to see whether it is there, and a FIFO's open waits for a
// writer for ever: only readable regular files count. Copies the reason into
// `reason` (empty when the file is fine), so that nothing the error path of a
// Lua call would skip owns memory.
void checkScriptFile(const char* path, char (&reason)[96])
{
    std::string why = ph::whyNotRegularFile(path);
    if (why.empty() && ::access(path, R_OK) != 0)
        why = std::strerror(errno);
    std::snprintf(reason, sizeof reason, "%s", why.c_str());
}

// load(chunk [, name [, mode [, env]]]) and loadstring: the base library's
// load (upvalue 1) with the mode forced to text.
int loadText(lua_State* L)
{
    lua_settop(L, std::max(lua_gettop(L), 3));
    lua_pushstring(L, kText);
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// loadfile([file [, mode [, env]]]): the chunk as a function, or nil and the
// message. The mode argument is ignored.
int loadfileText(lua_State* L)
{
    const char* path = luaL_optstring(L, 1, nullptr);
    const bool withEnv = !lua_isnone(L, 3);
    if (LoadTextFile(L, path) != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (withEnv) {
        lua_pushvalue(L, 3);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

int dofileResults(lua_State* L) { return lua_gettop(L) - 1; }

// dofile([file]): runs the chunk and returns its results; a failure to load is
// raised.
int dofileText(lua_State* L)
{
    const char* path = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (LoadTextFile(L, path) != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, &dofileResults);
    return dofileResults(L);
}

// package.searchpath(name, path [, sep [, rep]]) as Lua's, where a file
// counts only when it is a readable regular file.
int searchpathRegular(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* path = luaL_checkstring(L, 2);
    const char* sep = luaL_optstring(L, 3, ".");
    const char* rep = luaL_optstring(L, 4, LUA_DIRSEP);
    if (*sep != '\0' && std::strchr(name, *sep))
        name = luaL_gsub(L, name, sep, rep);
    lua_pushliteral(L, "");  // where it looked
    while (*path != '\0') {
        const char* end = std::strchr(path, kPathSeparator);
        const size_t length = end ? size_t(end - path) : std::strlen(path);
        if (length > 0) {
            lua_pushlstring(L, path, length);
            const char* file = luaL_gsub(L, lua_tostring(L, -1), kPathMark, name);
            char reason[96];
            checkScriptFile(file, reason);
            if (reason[0] == '\0')
                return 1;
            lua_pushfstring(L, "\n\tno file '%s'", file);
            lua_remove(L, -2);  // the file
            lua_remove(L, -2);  // the template
            lua_concat(L, 2);
        }
        path += length + (end ? 1 : 0);
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// require's searcher of Lua files along package.path (upvalue 1: the package
// table): the loader and the file's name, or a message saying where it looked.
int searchLuaText(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // Lua's own searcher calls its own search too, whatever package.searchpath holds.
    lua_pushcfunction(L, &searchpathRegular);
    lua_pushvalue(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1))
        return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2))
        return 1;  // where it looked
    lua_pop(L, 1);
    const char* path = lua_tostring(L, -1);
    if (LoadTextFile(L, path) != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, path, lua_tostring(L, -1));
    lua_pushstring(L, path);
    return 2;
}

// Replaces global `name` by `fn` with the old value as its upvalue.
void wrapGlobal(lua_State* L, const char* name, lua_CFunction fn)
{
    lua_getglobal(L, name);
    lua_pushcclosure(L, fn, 1);
    lua_setglobal(L, name);
}

}  // namespace

int LoadTextBuffer(lua_State* L, const char* bytes, size_t size, const char* chunkName)
{
    return luaL_loadbufferx(L, bytes, size, chunkName, kText);
}

int LoadTextFile(lua_State* L, const char* path)
{
    if (path) {
        char reason[96];
        checkScriptFile(path, reason);
        if (reason[0] != '\0') {
            lua_pushfstring(L, "cannot open %s: %s", path, reason);
            return LUA_ERRFILE;
        }
    }
    const int status = luaL_loadfilex(L, path, kText);
    if (status == LUA_OK || !path)
        return status;
    // Lua names the file in syntax and input errors, not in a refused mode.
    const char* message = lua_tostring(L, -1);
    if (message && !std::strstr(message, path)) {
        lua_pushfstring(L, "%s: %s", path, message);
        lua_replace(L, -2);
    }
    return status;
}

void LoadTextOnly(lua_State* L)
{
    wrapGlobal(L, "load", &loadText);
    lua_getglobal(L, "loadstring");
    const bool hasLoadstring = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (hasLoadstring)
        wrapGlobal(L, "loadstring", &loadText);
    lua_register(L, "loadfile", &loadfileText);
    lua_register(L, "dofile", &dofileText);

    // package.searchers[2] is the Lua file searcher (package.loaders is the
    // same table).
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &searchpathRegular);
        lua_setfield(L, -2, "searchpath");
        lua_getfield(L, -1, "searchers");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, &searchLuaText, 1);
            lua_rawseti(L, -2, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace script
}  // namespace wf
