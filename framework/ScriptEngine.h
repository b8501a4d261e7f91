#pragma once
#include "framework/ScriptInvocation.h"

#include <functional>
#include <initializer_list>
#include <string>

struct lua_State;

// Owns the process's one Lua state (with luabind on it) and the roads by which
// the engine starts Lua code: chunks, script files and global functions by name.
// Every failure is logged at error level and the caller goes on. Main thread only.
//
// Lifetime: the state is made by the first GetState() and closed by Close(),
// which the application calls before shutdown. Engine objects that hold Lua
// references must drop them before the state closes: register a close handler
// (AddCloseHandler) or release them earlier. Script invocations made after
// the state is gone are harmless (they skip their Lua release).
class ScriptEngine {
public:
    // The singleton; the first call creates the Lua state.
    static ScriptEngine& GetState();

    lua_State* GetLuaState() const { return state_; }
    operator lua_State*() const { return state_; }

    // Runs `text` as a chunk named after itself. False (and a log line) when it
    // fails to load or run. Here and everywhere scripts load chunks, only text
    // chunks load: precompiled ones are refused.
    static bool DoString(const char* text);
    // Runs a script file given relative to the file system's root; from the
    // mounted archive when one is open. The first call extends package.path.
    static bool DoFile(const std::string& path);

    // Calls the global function `name`; failures are logged, never raised.
    static void CallGlobal(const std::string& name);
    // With an argument: an engine object reaches Lua as the object of its
    // registered (dynamic) class; numbers and points as in wf::ScriptArg.
    static void CallGlobal(const std::string& name, const wf::ScriptArg& argument);
    // The key hook's form (the application and a key code); its failure line
    // reads "... cast runtime error".
    static void CallGlobal(const std::string& name, const wf::ScriptArg& first, const wf::ScriptArg& second);

    // Calls of a global whose first result the engine needs (the console's
    // command text, the message box screen). Failures are logged as CallGlobal
    // logs them. As text: a string or a number; false when the call failed.
    static bool CallGlobalForText(const std::string& name, std::initializer_list<wf::ScriptArg> arguments,
                                  std::string& result);
    // As an engine object (of any registered class): null when the call failed
    // or answered with something else. Not retained.
    static ph::RefCounter* CallGlobalForObject(const std::string& name,
                                               std::initializer_list<wf::ScriptArg> arguments);

    // A full garbage collection (once per frame), protected: an error of a
    // finalizer is logged with Lua's message and the game goes on.
    static void CollectGarbage();

    // package.path = package.path .. ";" .. text; the stack is left as it was.
    static void AppendPackagePath(lua_State* L, const std::string& text);
    // luabind's pcall callback: logs the error described and leaves the value as
    // the error value.
    static int OnCallError(lua_State* L);
    // The top-of-stack value as text: a string or a number, else empty. Not popped.
    static std::string GetErrorMessage(lua_State* L);
    // The top-of-stack error value as readable text, never empty: a string or a
    // number as it is; a value with a __tostring metamethod by it (run
    // protected); anything else "(error object is a <type> value)". Not popped.
    static std::string DescribeError(lua_State* L);
    // One error line: prefix, "\n", the top-of-stack error described.
    static void LogScriptError(const char* prefix, lua_State* L);
    // The error line of a finalizer (a __gc metamethod or a class's
    // __finalize) that failed with the error on top, worded as the protected
    // collections word theirs: "Lua garbage collection error:" ("... at
    // shutdown:" while the state closes), "\n", then "error in __gc metamethod
    // (<the error described>)". Nothing when logging is off. Throws nothing;
    // not popped.
    static void LogFinalizerError(lua_State* L) noexcept;
    static void LogError(const std::string& text);

    // Releases what close handlers hold, collects garbage (protected, as
    // CollectGarbage) and closes the state.
    // Later calls do nothing; GetState() then answers with a null state.
    static void Close();
    static bool IsOpen();
    // True while `L` is the open engine state (script references check this
    // before touching the registry).
    static bool IsLive(lua_State* L);

    // Handlers run by Close(), newest first, before lua_close. The key
    // identifies the handler for removal; one handler per key.
    static void AddCloseHandler(const void* key, std::function<void()> handler);
    static void RemoveCloseHandler(const void* key);

private:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;
    void closeState();

    lua_State* state_ = nullptr;
};
