#include "framework/lua/CallDepthLimit.h"

#include <lua.hpp>

namespace wf {
namespace script {
namespace {

// Walks at most kMaxCallDepth frames, and only as many as there are: a
// shallow script pays a few pointer steps per check.
void CheckDepth(lua_State* L, lua_Debug*)
{
    lua_Debug frame;
    if (!lua_getstack(L, kMaxCallDepth, &frame))
        return;
    luaL_where(L, 0);
    lua_pushfstring(L, "stack overflow (more than %d nested calls)", kMaxCallDepth);
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace

void LimitCallDepth(lua_State* L)
{
    lua_sethook(L, &CheckDepth, LUA_MASKCOUNT, kDepthCheckInterval);
}

}  // namespace script
}  // namespace wf
