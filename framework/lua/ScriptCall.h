#pragma once
#include "framework/lua/LuaHolder.h"

#include "framework/ScriptEngine.h"
#include "framework/ScriptInvocation.h"
#include "framework/lua/CallbackNesting.h"

#include <luabind/detail/convert_to_lua.hpp>
#include <luabind/object.hpp>
#include <luabind/wrapper_base.hpp>

#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace wf {
namespace script {

// Puts the Lua stack top back where it was when the guard was made: failed
// luabind calls leave their message behind, chunks leave their results.
class StackGuard {
public:
    explicit StackGuard(lua_State* L);
    ~StackGuard();
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* L_;
    int top_;
};

enum class CallStatus {
    kOk,
    kLuaError,    // the Lua call failed; the pcall callback has logged Lua's message
    kCastFailed,  // a value could not be converted (logged here)
    kException,   // any other C++ exception (logged here)
};

namespace detail {
void LogCastFailed(const luabind::cast_failed& e);
void LogException(const char* what);
// Whether the failing Lua call's message has been logged. The pcall callback
// logs runtime errors; memory errors and errors of a __gc metamethod never
// reach it, so the call's catcher logs those from the stack.
extern bool gErrorLogged;
void LogErrorUnlessLogged(lua_State* L);
// Leaves a call's body when `nesting` refused the callback (which it logged).
void LeaveUnlessAllowed(lua_State* L, const CallbackNesting& nesting);
}  // namespace detail

// The one road for every call from the engine into Lua: runs `body`, which may
// use any luabind call, restores the stack top, and contains every failure.
// Each failure is logged once at error level, with Lua's message. Hooks of
// script subclasses use CallHookValue and CallBoolHook below, which are built
// on it.
template <class F>
CallStatus SafeCall(lua_State* L, F&& body) noexcept
{
    StackGuard guard(L);
    // A nested call leaves the mark as it found it: unset.
    struct Mark {
        Mark() { detail::gErrorLogged = false; }
        ~Mark() { detail::gErrorLogged = false; }
    } mark;
    try {
        body();
        return CallStatus::kOk;
    } catch (const luabind::cast_failed& e) {
        detail::LogCastFailed(e);
        return CallStatus::kCastFailed;
    } catch (const luabind::error&) {
        // The error value is still on the stack: the guard has not run yet.
        detail::LogErrorUnlessLogged(L);
        return CallStatus::kLuaError;
    } catch (const std::exception& e) {
        detail::LogException(e.what());
        return CallStatus::kException;
    } catch (...) {
        detail::LogException("unknown exception");
        return CallStatus::kException;
    }
}

// As SafeCall, for a body that returns a value: `fallback` when it fails.
template <class R, class F>
R SafeCallOr(lua_State* L, R fallback, F&& body) noexcept
{
    R result = fallback;
    if (SafeCall(L, [&] { result = body(); }) != CallStatus::kOk)
        return fallback;
    return result;
}

// A hook's boolean answer: a Lua boolean, else `fallback`.
bool ToBool(const luabind::object& value, bool fallback);

// luabind::detail::pcall with the function and `nargs` arguments on the stack:
// runs it under the pcall callback; false on a Lua error (message left on top,
// and logged).
bool ProtectedCall(lua_State* L, int nargs, int nresults);
// Lookups inside a protected call, so that a failing __index (a strict-globals
// script) or a raising debug hook is an ordinary Lua error; each leaves what
// it found on top and answers true, or leaves the error and answers false
// (logged, but for a hook's, which the hook's caller logs naming the hook):
//   global: _G[name]
//   method: the method `name` of the value at `target`
//   hook:   self's method `name`, the script class's own or else the engine
//           default that luabind registered
// A name that finds nothing callable is named in the error: "attempt to call
// a nil value (global 'name')". The call follows as a protected call of its
// own, not inside the lookup's: a callback nests one C call in Lua's count.
bool LookUpGlobal(lua_State* L, const char* name, size_t length);
bool LookUpMethod(lua_State* L, int target, const char* name, size_t length);
bool LookUpHook(lua_State* L, int self, const char* name);
// Pushes one engine argument (may throw for an unregistered class).
void PushArg(lua_State* L, const ScriptArg& argument);
// _G[name](args...), looked up with LookUpGlobal; the status says how it ended.
// With `result`, the first result is kept there.
CallStatus CallGlobalArgs(lua_State* L, const std::string& name, const ScriptArg* args, int count,
                          luabind::object* result = nullptr);

template <class A>
void PushValue(lua_State* L, const A& value)
{
    luabind::detail::convert_to_lua(L, value);
}
inline void PushValue(lua_State* L, const ScriptArg& value) { PushArg(L, value); }
inline void PushValue(lua_State* L, const luabind::object& value) { value.push(L); }

struct CallResult {
    CallStatus status = CallStatus::kOk;
    luabind::object value;  // nil unless the call succeeded
    std::string error;      // a failed Lua call's error, described as the log has it
    bool ok() const { return status == CallStatus::kOk; }
};

// Inside a value call's body, after ProtectedCall failed: keeps the error
// (on top of the stack) as text in `r` and leaves the body.
[[noreturn]] void FailValueCall(lua_State* L, CallResult& r);

// Value-returning calls of a global by name, of a method of a Lua object, and
// of a Lua function; the first result comes back (nil when there is none).
template <class... A>
CallResult CallGlobalValue(lua_State* L, const char* name, const A&... args)
{
    CallResult r;
    r.status = SafeCall(L, [&] {
        const CallbackNesting nesting(L, name, std::strlen(name));
        detail::LeaveUnlessAllowed(L, nesting);
        if (!LookUpGlobal(L, name, std::strlen(name)))
            FailValueCall(L, r);
        (PushValue(L, args), ...);
        if (!ProtectedCall(L, int(sizeof...(A)), 1))
            FailValueCall(L, r);
        r.value = luabind::object(luabind::from_stack(L, -1));
    });
    return r;
}

template <class... A>
CallResult CallMethodValue(const luabind::object& target, const char* name, const A&... args)
{
    CallResult r;
    lua_State* L = target.interpreter();
    if (!L) {
        r.status = CallStatus::kLuaError;
        return r;
    }
    r.status = SafeCall(L, [&] {
        const CallbackNesting nesting(L, name, std::strlen(name));
        detail::LeaveUnlessAllowed(L, nesting);
        target.push(L);
        if (!LookUpMethod(L, -1, name, std::strlen(name)))
            FailValueCall(L, r);
        lua_insert(L, -2);
        (PushValue(L, args), ...);
        if (!ProtectedCall(L, 1 + int(sizeof...(A)), 1))
            FailValueCall(L, r);
        r.value = luabind::object(luabind::from_stack(L, -1));
    });
    return r;
}

template <class... A>
CallResult CallFunctionValue(const luabind::object& function, const A&... args)
{
    CallResult r;
    lua_State* L = function.interpreter();
    if (!L) {
        r.status = CallStatus::kLuaError;
        return r;
    }
    r.status = SafeCall(L, [&] {
        function.push(L);
        const CallbackNesting nesting(L, nullptr, 0);
        detail::LeaveUnlessAllowed(L, nesting);
        (PushValue(L, args), ...);
        if (!ProtectedCall(L, int(sizeof...(A)), 1))
            FailValueCall(L, r);
        r.value = luabind::object(luabind::from_stack(L, -1));
    });
    return r;
}

namespace detail {
void LogLostHook(const char* name);
// "script hook <name> of <owner> failed: <the error on top, described>";
// marks the error logged.
void LogHookError(lua_State* L, const char* name, const std::string& owner);
// `owner` (empty: not named) is what the hook belongs to, as in "screen \"Menu\"".
void LogNonBooleanHook(const char* name, const luabind::object& value, const std::string& owner);

// A hook's owner names itself in log lines with a member DescribeForHooks().
template <class Self>
auto HookOwner(const Self& self, int) -> decltype(std::string(self.DescribeForHooks()))
{
    return self.DescribeForHooks();
}
template <class Self>
std::string HookOwner(const Self&, long)
{
    return std::string();
}
}  // namespace detail

// Holds a hook's owner (an engine object) while its hook runs and its failure
// is logged: the script may drop whatever held it. The last reference goes to
// the current pool, so that the engine code still inside one of the owner's
// methods finishes first.
template <class Self>
class HookOwnerHold {
public:
    explicit HookOwnerHold(const Self& self)
    {
        // Not while the count is 0 (being destroyed): the pool would destroy it again.
        if constexpr (std::is_base_of_v<ph::RefCounter, Self>)
            if (self.GetCount() > 0)
                object_ = const_cast<Self*>(&self);
    }
    ~HookOwnerHold()
    {
        if (object_ && object_->GetCount() == 1 && ph::AutoreleasePool::current())
            ph::Autorelease(object_.detach());
    }
    HookOwnerHold(const HookOwnerHold&) = delete;
    HookOwnerHold& operator=(const HookOwnerHold&) = delete;

private:
    ph::Pointer<ph::RefCounter> object_;
};

// A hook of a script subclass (a luabind::wrap_base object): calls the Lua
// method `name` (or the registered engine default when the Lua class lacks it)
// through SafeCall, the lookup inside the protected call too. A failure is
// logged naming the hook and, when it describes itself, its owner. A script
// object whose Lua half has been collected (kept by the engine without
// adoption) is logged and skipped instead of tripping luabind's assertion.
template <class Self, class... A>
CallResult CallHookValue(const Self& self, const char* name, const A&... args)
{
    CallResult r;
    const HookOwnerHold<Self> hold(self);
    const luabind::weak_ref& ref = luabind::detail::wrap_access::ref(static_cast<const luabind::wrap_base&>(self));
    lua_State* L = ref.state();
    if (!L || !ScriptEngine::IsOpen()) {
        r.status = CallStatus::kLuaError;
        return r;
    }
    r.status = SafeCall(L, [&] {
        const CallbackNesting nesting(L, name, std::strlen(name));
        detail::LeaveUnlessAllowed(L, nesting);
        ref.get(L);
        if (lua_isnil(L, -1)) {
            detail::LogLostHook(name);
            throw luabind::error(L);
        }
        if (!LookUpHook(L, -1, name)) {
            detail::LogHookError(L, name, detail::HookOwner(self, 0));
            FailValueCall(L, r);
        }
        lua_insert(L, -2);
        (PushValue(L, args), ...);
        if (lua_pcall(L, 1 + int(sizeof...(A)), 1, 0) != LUA_OK) {
            detail::LogHookError(L, name, detail::HookOwner(self, 0));
            FailValueCall(L, r);
        }
        r.value = luabind::object(luabind::from_stack(L, -1));
    });
    return r;
}

// A hook with a boolean answer: it must answer with a Lua boolean; anything
// else is logged (naming the hook's owner when it describes itself) and gives
// `fallback`, as does a failing call.
template <class Self, class... A>
bool CallBoolHook(const Self& self, const char* name, bool fallback, const A&... args)
{
    const HookOwnerHold<Self> hold(self);
    CallResult r = CallHookValue(self, name, args...);
    if (!r.ok())
        return fallback;
    if (luabind::type(r.value) != LUA_TBOOLEAN) {
        detail::LogNonBooleanHook(name, r.value, detail::HookOwner(self, 0));
        return fallback;
    }
    return luabind::object_cast<bool>(r.value);
}

}  // namespace script

// A Lua value handed to the engine by a binding, kept for later calls.
LuaRef ToLuaRef(const luabind::object& value);

// The callback a script asked for, with count 1 for the caller to own. A string
// names a global function (with a target: the target's method); any other value
// is the function itself, so nil or false give a callback that does nothing.
Invocation* NewScriptInvocation(const luabind::object& callback);
Invocation* NewScriptInvocation(const luabind::object& callback, const luabind::object& target);

namespace script {
bool IsName(const luabind::object& callback, std::string& name);

// Ends the running bound function (one a script called) with a Lua error of
// the script's place, then `text` ("Class:Method: what was wrong").
[[noreturn]] void RaiseScriptError(const std::string& text);
}  // namespace script

template <class T>
InvocationArg<T>* NewScriptInvocationArg(const luabind::object& callback)
{
    std::string name;
    if (script::IsName(callback, name))
        return new ScriptNamedInvocationArg<T>(std::move(name));
    return new ScriptInvocationArg<T>(ToLuaRef(callback));
}

template <class T>
InvocationArg<T>* NewScriptInvocationArg(const luabind::object& callback, const luabind::object& target)
{
    std::string name;
    if (script::IsName(callback, name))
        return new ScriptNamedInvocationTargetArg<T>(std::move(name), ToLuaRef(target));
    return new ScriptInvocationTargetArg<T>(ToLuaRef(callback), ToLuaRef(target));
}

}  // namespace wf
