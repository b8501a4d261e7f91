/*
 * Carries calls from the engine into Lua and turns their failures into log lines and status
 * values. A call's body runs inside SafeCall, asks CallbackNesting for leave, finds its function,
 * pushes the arguments and ends in a protected call. Lookup and call are protected separately, and
 * each reports failure as false with the error on top of the stack. The flag gErrorLogged links
 * these steps, so that a failure passed on as a C++ exception is not logged again.
 */
#include "framework/lua/ScriptCall.h"

#include "foundation/Geometry.h"
#include "foundation/Log.h"

#include <luabind/detail/object_rep.hpp>
#include <luabind/detail/pcall.hpp>

#include <typeinfo>

namespace wf {
namespace script {

StackGuard::StackGuard(lua_State* L) : L_(L), top_(L ? lua_gettop(L) : 0) {}

StackGuard::~StackGuard()
{
    if (L_)
        lua_settop(L_, top_);
}

namespace detail {

void LogCastFailed(const luabind::cast_failed& e)
{
    PH_LOG(0) << "script call cast failed: " << e.what() << " to " << e.info().name();
}

void LogException(const char* what) { PH_LOG(0) << "script call failed: " << what; }

bool gErrorLogged = false;

void LogErrorUnlessLogged(lua_State* L)
{
    if (!gErrorLogged)
        ScriptEngine::LogError(ScriptEngine::DescribeError(L));
    // ProtectedCall logs through here and returns false; CallGlobalArgs then throws, and
    // SafeCall's handler arrives here a second time. The mark makes that second visit silent.
    gErrorLogged = true;
}

void LeaveUnlessAllowed(lua_State* L, const CallbackNesting& nesting)
{
    if (nesting.allowed())
        return;
    // Set before the throw: SafeCall's handler would otherwise describe whatever lies on top of
    // the stack as a further error.
    gErrorLogged = true;
    throw luabind::error(L);
}

void LogLostHook(const char* name)
{
    PH_LOG(0) << "script hook " << name << " not called: the script object is gone";
    // CallHookValue throws next with only nil on top, which must not be logged as an error
    // message.
    gErrorLogged = true;
}

void LogHookError(lua_State* L, const char* name, const std::string& owner)
{
    ScriptEngine::LogError(std::string("script hook ") + name + (owner.empty() ? "" : " of ") + owner +
                           " failed: " + ScriptEngine::DescribeError(L));
    // Hooks run under plain lua_pcall, which logs nothing itself. The mark keeps the exception
    // that follows from repeating this error without the hook's name.
    gErrorLogged = true;
}

void LogNonBooleanHook(const char* name, const luabind::object& value, const std::string& owner)
{
    lua_State* L = value.interpreter();
    const char* type = L ? lua_typename(L, luabind::type(value)) : "nothing";
    PH_LOG(0) << "script hook " << name << (owner.empty() ? "" : " of ") << owner << " returned " << type
              << ", expected a boolean";
}

}  // namespace detail

bool ToBool(const luabind::object& value, bool fallback)
{
    // Lua's truthiness does not apply: 0 and "false" count as true in Lua, but here they give the
    // fallback, as nil does.
    if (luabind::type(value) != LUA_TBOOLEAN)
        return fallback;
    return luabind::object_cast<bool>(value);
}

bool ProtectedCall(lua_State* L, int nargs, int nresults)
{
    // Cleared so that an error logged by an earlier call cannot silence this one.
    detail::gErrorLogged = false;
    if (luabind::detail::pcall(L, nargs, nresults) == LUA_OK)
        return true;
    detail::LogErrorUnlessLogged(L);
    return false;
}

void FailValueCall(lua_State* L, CallResult& r)
{
    // The text is copied before the throw because SafeCall's guard drops the error value while
    // leaving.
    r.error = ScriptEngine::DescribeError(L);
    throw luabind::error(L);
}

namespace {

// Raises Lua's error for a call of the value on top, with the name it was
// looked up by, unless the value can be called.
void checkCallable(lua_State* L, const char* kind, int nameIndex)
{
    if (lua_isfunction(L, -1))
        return;
    // A table or userdata with __call is accepted too. The field is pushed only when it exists, so
    // only this branch pops it.
    if (luaL_getmetafield(L, -1, "__call")) {
        lua_pop(L, 1);
        return;
    }
    lua_pushfstring(L, "attempt to call a %s value (%s '%s')", luaL_typename(L, -1), kind,
                    lua_tostring(L, nameIndex));
    // This jumps to the enclosing protected call and does not return, so checkCallable may run
    // only inside the lookUp functions below.
    lua_error(L);
}

int lookUpGlobal(lua_State* L)
{
    // name  ->  _G[name]
    lua_pushglobaltable(L);
    lua_pushvalue(L, 1);
    // The stack goes from name, _G, name to name, _G, value. The name stays at index 1 for the
    // error text, and returning 1 hands back the value alone.
    lua_gettable(L, -2);
    checkCallable(L, "global", 1);
    return 1;
}

int lookUpMethod(lua_State* L)
{
    // target, name  ->  target[name]
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    checkCallable(L, "method", 2);
    return 1;
}

int lookUpHook(lua_State* L)
{
    // self, name  ->  the selected method
    lua_pushvalue(L, 1);
    luabind::detail::do_call_member_selection(L, lua_tostring(L, 2));
    checkCallable(L, "method", 2);
    return 1;
}

}  // namespace

namespace {

// The function under `name` in the table on top, in its place, when the table
// has no metatable (a raw read, which cannot raise: no protected call needed);
// else false with the stack as it was.
bool rawFunction(lua_State* L, const char* name, size_t length)
{
    if (!lua_istable(L, -1))
        return false;
    if (lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlstring(L, name, length);
    lua_rawget(L, -2);
    // Anything else, even a callable table, takes the slower protected lookup, where checkCallable
    // accepts it or names it in the error.
    if (lua_isfunction(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    return false;
}

}  // namespace

bool LookUpGlobal(lua_State* L, const char* name, size_t length)
{
    lua_pushglobaltable(L);
    if (rawFunction(L, name, length))
        return true;
    lua_pop(L, 1);
    lua_pushcfunction(L, &lookUpGlobal);
    lua_pushlstring(L, name, length);
    return ProtectedCall(L, 1, 1);
}

bool LookUpMethod(lua_State* L, int target, const char* name, size_t length)
{
    // A relative index would shift with the pushes below: with five values on the stack, -1
    // becomes 5 and still means the target after its copy is pushed.
    target = lua_absindex(L, target);
    lua_pushvalue(L, target);
    if (rawFunction(L, name, length))
        return true;
    lua_pop(L, 1);
    lua_pushcfunction(L, &lookUpMethod);
    lua_pushvalue(L, target);
    lua_pushlstring(L, name, length);
    return ProtectedCall(L, 2, 1);
}

bool LookUpHook(lua_State* L, int self, const char* name)
{
    self = lua_absindex(L, self);
    lua_pushcfunction(L, &lookUpHook);
    lua_pushvalue(L, self);
    lua_pushstring(L, name);
    return lua_pcall(L, 2, 1, 0) == LUA_OK;
}

void PushArg(lua_State* L, const ScriptArg& a)
{
    switch (a.kind) {
    case ScriptArg::kNil:
        lua_pushnil(L);
        break;
    case ScriptArg::kObject:
        luabind::detail::convert_to_lua(L, a.object);
        break;
    case ScriptArg::kNumber:
        lua_pushnumber(L, a.number);
        break;
    case ScriptArg::kInteger:
        lua_pushinteger(L, lua_Integer(a.number));
        break;
    case ScriptArg::kBool:
        lua_pushboolean(L, a.number != 0);
        break;
    case ScriptArg::kPoint:
        luabind::detail::convert_to_lua(L, ph::Vector<float>(a.x, a.y));
        break;
    case ScriptArg::kString:
        // The explicit length keeps zero bytes inside the text.
        lua_pushlstring(L, a.text, a.length);
        break;
    }
}

void InvokeFunction(const LuaRef& function, const LuaRef* target, const ScriptArg* argument)
{
    // The reference may outlast its Lua state, so the state is checked before its stack is
    // touched.
    lua_State* L = function.GetState();
    if (!L || !ScriptEngine::IsLive(L))
        return;
    SafeCall(L, [&] {
        function.Push(L);
        const CallbackNesting nesting(L, nullptr, 0);
        detail::LeaveUnlessAllowed(L, nesting);
        int nargs = 0;
        if (target) {
            target->Push(L);
            ++nargs;
        }
        if (argument) {
            PushArg(L, *argument);
            ++nargs;
        }
        // The result can be ignored: a failure is already logged, and SafeCall's guard removes the
        // message.
        ProtectedCall(L, nargs, 0);
    });
}

void InvokeMethod(const std::string& name, const LuaRef& target, const ScriptArg* argument)
{
    lua_State* L = target.GetState();
    if (!L || !ScriptEngine::IsLive(L))
        return;
    SafeCall(L, [&] {
        const CallbackNesting nesting(L, name.data(), name.size());
        detail::LeaveUnlessAllowed(L, nesting);
        target.Push(L);
        if (!LookUpMethod(L, -1, name.data(), name.size()))
            return;
        // The lookup leaves target, method; the swap gives method, target, so the target becomes
        // the first argument, as in target:name(argument).
        lua_insert(L, -2);
        int nargs = 1;
        if (argument) {
            PushArg(L, *argument);
            ++nargs;
        }
        ProtectedCall(L, nargs, 0);
    });
}

CallStatus CallGlobalArgs(lua_State* L, const std::string& name, const ScriptArg* args, int count,
                          luabind::object* result)
{
    return SafeCall(L, [&] {
        const CallbackNesting nesting(L, name.data(), name.size());
        detail::LeaveUnlessAllowed(L, nesting);
        // Unlike InvokeMethod, which just returns, this throws so that SafeCall answers kLuaError
        // rather than kOk.
        if (!LookUpGlobal(L, name.data(), name.size()))
            throw luabind::error(L);
        for (int i = 0; i < count; ++i)
            PushArg(L, args[i]);
        if (!ProtectedCall(L, count, result ? 1 : 0))
            throw luabind::error(L);
        // One result was requested, so a function that returns nothing still leaves nil here to
        // read.
        if (result)
            *result = luabind::object(luabind::from_stack(L, -1));
    });
}

void InvokeGlobal(const std::string& name, const ScriptArg* argument)
{
    if (argument)
        ScriptEngine::CallGlobal(name, *argument);
    else
        ScriptEngine::CallGlobal(name);
}

}  // namespace script

bool script::IsName(const luabind::object& callback, std::string& name)
{
    // The type is tested exactly, so a number is not taken for a name although Lua could convert
    // it to a string. On false, name is left unchanged.
    if (luabind::type(callback) != LUA_TSTRING)
        return false;
    name = luabind::object_cast<std::string>(callback);
    return true;
}

Invocation* NewScriptInvocation(const luabind::object& callback)
{
    std::string name;
    if (script::IsName(callback, name))
        return new ScriptNamedInvocation(std::move(name));
    return new ScriptInvocation(ToLuaRef(callback));
}

Invocation* NewScriptInvocation(const luabind::object& callback, const luabind::object& target)
{
    std::string name;
    if (script::IsName(callback, name))
        return new ScriptNamedInvocationTarget(std::move(name), ToLuaRef(target));
    return new ScriptInvocationTarget(ToLuaRef(callback), ToLuaRef(target));
}

LuaRef ToLuaRef(const luabind::object& value)
{
    lua_State* L = value.interpreter();
    if (!L)
        return LuaRef();
    script::StackGuard guard(L);
    value.push(L);
    // The returned LuaRef is built before the guard resets the stack, so the value is still at -1
    // when FromStack reads it.
    return LuaRef::FromStack(L, -1);
}

}  // namespace wf
