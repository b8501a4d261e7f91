#include "framework/lua/ScriptCall.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/PathResolve.h"
#include "framework/lua/CallDepthLimit.h"
#include "framework/lua/InstanceFinalizer.h"
#include "framework/lua/ScriptFinalizers.h"
#include "framework/lua/TextChunks.h"

#include <lua.hpp>
#include <luabind/open.hpp>

#include <cstring>
#include <utility>
#include <vector>

namespace {

bool gPackagePathExtended = false;
bool gClosing = false;
// The open state, kept outside the singleton: code that runs while the
// singleton is being destroyed (finalizers, script references) asks here.
lua_State* gOpenState = nullptr;
bool gCreated = false;

// The open state, creating the engine on first use.
lua_State* openState()
{
    if (!gCreated)
        ScriptEngine::GetState();
    return gOpenState;
}

struct CloseHandler {
    const void* key;
    std::function<void()> run;
};

std::vector<CloseHandler>& closeHandlers()
{
    static std::vector<CloseHandler> handlers;
    return handlers;
}

using wf::script::CallStatus;

// Loads and runs one chunk without an error handler (a failure is logged once,
// with `prefix`); results and messages are dropped from the stack.
bool runChunk(lua_State* L, const char* bytes, size_t size, const char* chunkName, const char* prefix)
{
    wf::script::StackGuard guard(L);
    try {
        int rc = wf::script::LoadTextBuffer(L, bytes, size, chunkName);
        if (rc == 0)
            rc = lua_pcall(L, 0, LUA_MULTRET, 0);
        if (rc != 0) {
            ScriptEngine::LogScriptError(prefix, L);
            return false;
        }
        return true;
    } catch (const luabind::cast_failed&) {
        ScriptEngine::LogError("script do string cast failed error:");
    } catch (const luabind::error&) {
        ScriptEngine::LogError("script do string runtime error:");
    } catch (const std::exception& e) {
        ScriptEngine::LogError(std::string("script do string runtime error: ") + e.what());
    }
    return false;
}

// A finalizer's error ends the collection it ran in, at most this many times
// in one call of collect(); the finalizers still pending run at the next one.
const int kMaxCollectionErrors = 16;

int collectFully(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

const char* collectionErrorPrefix()
{
    return gClosing ? "Lua garbage collection error at shutdown:" : "Lua garbage collection error:";
}

// A full collection, protected. Finalizers log their own errors and return;
// this catches whatever still raises (as Lua's "error in __gc metamethod
// (...)"), logs it and runs the collection again for what it left.
void collect(lua_State* L)
{
    for (int errors = 0; errors < kMaxCollectionErrors; ++errors) {
        lua_pushcfunction(L, &collectFully);
        if (lua_pcall(L, 0, 0, 0) == LUA_OK)
            return;
        ScriptEngine::LogScriptError(collectionErrorPrefix(), L);
        lua_pop(L, 1);
    }
}

void logCallFailure(const std::string& name, CallStatus status, const char* runtimeText)
{
    switch (status) {
    case CallStatus::kOk:
        break;
    case CallStatus::kLuaError:
        ScriptEngine::LogError("script call function " + name + runtimeText);
        break;
    case CallStatus::kCastFailed:
    case CallStatus::kException:
        ScriptEngine::LogError("script call function " + name + " cast failed error");
        break;
    }
}

}  // namespace

ScriptEngine::ScriptEngine()
{
    // Statics that closing uses are built first, so that they are destroyed
    // after this singleton if the exit-time destructor has to close the state.
    (void)ph::AutoreleasePool::current();
    (void)closeHandlers();
    state_ = luaL_newstate();
    if (!state_) {
        LogError("cannot create the Lua state");
        return;
    }
    luaL_openlibs(state_);
    luaL_requiref(state_, "debug", luaopen_debug, 1);
    lua_pop(state_, 1);
    wf::script::LoadTextOnly(state_);
    wf::script::ProtectScriptFinalizers(state_);
    luabind::open(state_);
    wf::script::CollectInstancesProtected(state_);
    luabind::set_pcall_callback(&ScriptEngine::OnCallError);
    wf::script::LimitCallDepth(state_);
    gOpenState = state_;
}

ScriptEngine::~ScriptEngine()
{
    if (!state_)
        return;
    // Exit time: the logging library may already be gone, so nothing may log
    // from the destructors that closing runs.
    gLogLevel = -1;
    closeState();
}

ScriptEngine& ScriptEngine::GetState()
{
    static ScriptEngine engine;
    gCreated = true;
    return engine;
}

bool ScriptEngine::IsOpen() { return gOpenState != nullptr; }

bool ScriptEngine::IsLive(lua_State* L) { return L && gOpenState == L; }

void ScriptEngine::Close()
{
    if (gOpenState)
        GetState().closeState();
}

void ScriptEngine::closeState()
{
    if (!state_ || gClosing)
        return;
    gClosing = true;
    {
        // Objects let go of while closing are autoreleased into this pool and
        // die after the state.
        ph::AutoreleasePool pool;
        auto& handlers = closeHandlers();
        while (!handlers.empty()) {
            CloseHandler handler = std::move(handlers.back());
            handlers.pop_back();
            if (handler.run)
                handler.run();
        }
        // Finalizers log their errors themselves, here and in lua_close (which
        // runs those of everything left), while logging still works: this runs
        // before the application's other parts go.
        collect(state_);
        lua_close(state_);
        state_ = nullptr;
        gOpenState = nullptr;
    }
    gClosing = false;
}

void ScriptEngine::AddCloseHandler(const void* key, std::function<void()> handler)
{
    RemoveCloseHandler(key);
    closeHandlers().push_back(CloseHandler{key, std::move(handler)});
}

void ScriptEngine::RemoveCloseHandler(const void* key)
{
    auto& handlers = closeHandlers();
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i].key == key) {
            handlers.erase(handlers.begin() + long(i));
            return;
        }
    }
}

bool ScriptEngine::DoString(const char* text)
{
    lua_State* L = openState();
    if (!L || !text) {
        LogError(std::string("Lua do string error:\n") + (L ? "no text" : "the Lua state is closed"));
        return false;
    }
    return runChunk(L, text, std::strlen(text), text, "Lua do string error:");
}

bool ScriptEngine::DoFile(const std::string& path)
{
    lua_State* L = openState();
    if (!L) {
        LogError("Lua do file error:\nthe Lua state is closed");
        return false;
    }
    ph::FileSystem* fs = ph::FileSystem::instance();
    if (!gPackagePathExtended) {
        AppendPackagePath(L, fs->root() + "/data/scripts/animations/?.lua");
        gPackagePathExtended = true;
    }

    if (fs->isArchiveOpen()) {
        ph::IInputStream* stream = fs->openForReading(path);
        if (!stream)
            return false;
        const uint32_t size = stream->size();
        const char* bytes = stream->data();
        // The chunk is named after its own text, as DoString names it.
        const std::string text(bytes ? bytes : "", bytes ? size : 0);
        bool ok = runChunk(L, text.data(), text.size(), text.c_str(), "Lua do string error:");
        stream->Release();
        return ok;
    }

    const std::string full = fs->fullPath(path, false);
    std::string why;
    std::string onDisk = ph::resolveRegularFile(full, why);
    // Lua's loader opens whatever the path names: a FIFO would never answer.
    if (onDisk.empty() && why != ph::kFileNotFound) {
        LogError("Lua do file error:\ncannot open " + full + ": " + why);
        return false;
    }
    if (onDisk.empty())
        onDisk = ph::normalizePathSeparators(full);
    wf::script::StackGuard guard(L);
    int rc = wf::script::LoadTextFile(L, onDisk.c_str());
    if (rc == 0)
        rc = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (rc != 0) {
        LogScriptError("Lua do file error:", L);
        return false;
    }
    return true;
}

void ScriptEngine::CallGlobal(const std::string& name)
{
    lua_State* L = openState();
    if (!L)
        return;
    logCallFailure(name, wf::script::CallGlobalArgs(L, name, nullptr, 0), " runtime error");
}

void ScriptEngine::CallGlobal(const std::string& name, const wf::ScriptArg& argument)
{
    lua_State* L = openState();
    if (!L)
        return;
    logCallFailure(name, wf::script::CallGlobalArgs(L, name, &argument, 1), " runtime error");
}

void ScriptEngine::CallGlobal(const std::string& name, const wf::ScriptArg& first, const wf::ScriptArg& second)
{
    lua_State* L = openState();
    if (!L)
        return;
    const wf::ScriptArg args[2] = {first, second};
    logCallFailure(name, wf::script::CallGlobalArgs(L, name, args, 2), " cast runtime error");
}

bool ScriptEngine::CallGlobalForText(const std::string& name, std::initializer_list<wf::ScriptArg> arguments,
                                     std::string& result)
{
    result.clear();
    lua_State* L = openState();
    if (!L)
        return false;
    luabind::object value;
    const CallStatus status =
        wf::script::CallGlobalArgs(L, name, arguments.begin(), int(arguments.size()), &value);
    logCallFailure(name, status, " runtime error");
    if (status != CallStatus::kOk)
        return false;
    const int type = luabind::type(value);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        wf::script::StackGuard guard(L);
        value.push(L);
        result = GetErrorMessage(L);
    }
    return true;
}

ph::RefCounter* ScriptEngine::CallGlobalForObject(const std::string& name,
                                                  std::initializer_list<wf::ScriptArg> arguments)
{
    lua_State* L = openState();
    if (!L)
        return nullptr;
    luabind::object value;
    const CallStatus status =
        wf::script::CallGlobalArgs(L, name, arguments.begin(), int(arguments.size()), &value);
    logCallFailure(name, status, " runtime error");
    if (status != CallStatus::kOk || luabind::type(value) != LUA_TUSERDATA)
        return nullptr;
    try {
        return luabind::object_cast<ph::RefCounter*>(value);
    } catch (const luabind::cast_failed&) {
        return nullptr;  // userdata of a class that is not an engine object
    }
}

void ScriptEngine::CollectGarbage()
{
    if (lua_State* L = openState())
        collect(L);
}

void ScriptEngine::AppendPackagePath(lua_State* L, const std::string& text)
{
    wf::script::StackGuard guard(L);
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
        return;
    lua_getfield(L, -1, "path");
    size_t length = 0;
    const char* old = lua_tolstring(L, -1, &length);
    std::string path = old ? std::string(old, length) : std::string();
    path += ";";
    path += text;
    lua_pushlstring(L, path.data(), path.size());
    lua_setfield(L, -3, "path");
}

int ScriptEngine::OnCallError(lua_State* L)
{
    // Runs as Lua's message handler: no C++ exception may cross the C frames.
    try {
        LogError(DescribeError(L));
        wf::script::detail::gErrorLogged = true;
    } catch (...) {
    }
    return 1;
}

std::string ScriptEngine::GetErrorMessage(lua_State* L)
{
    if (!L || lua_gettop(L) == 0)
        return std::string();
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    // Converted on a copy, so a number on the stack stays a number.
    lua_pushvalue(L, -1);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message(text ? text : "", text ? length : 0);
    lua_pop(L, 1);
    return message;
}

std::string ScriptEngine::DescribeError(lua_State* L)
{
    if (!L || lua_gettop(L) == 0)
        return "(no error object)";
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return GetErrorMessage(L);
    std::string text = std::string("(error object is a ") + lua_typename(L, type) + " value)";
    // The metamethod is script code: it may raise, or overflow again after a
    // stack overflow, so it runs protected and its failure keeps the type text.
    if (!lua_checkstack(L, 3))
        return text;
    const int top = lua_gettop(L);
    if (luaL_getmetafield(L, top, "__tostring")) {
        lua_pushvalue(L, top);
        if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING)
            text = GetErrorMessage(L);
    }
    lua_settop(L, top);
    return text;
}

void ScriptEngine::LogScriptError(const char* prefix, lua_State* L)
{
    LogError(std::string(prefix) + "\n" + DescribeError(L));
}

void ScriptEngine::LogFinalizerError(lua_State* L) noexcept
{
    // Runs inside Lua's call of a finalizer: no C++ exception may cross it.
    try {
        if (gLogLevel >= 0)
            LogError(std::string(collectionErrorPrefix()) + "\nerror in __gc metamethod (" + DescribeError(L) + ")");
    } catch (...) {
    }
}

void ScriptEngine::LogError(const std::string& text) { PH_LOG(0) << text; }

// LuaRef lives here: it needs the engine's notion of a live state.
namespace wf {

LuaRef LuaRef::FromStack(lua_State* L, int index)
{
    LuaRef ref;
    if (!L)
        return ref;
    index = lua_absindex(L, index);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    ref.state_ = lua_tothread(L, -1);
    lua_pop(L, 1);
    ref.set_ = lua_toboolean(L, index) != 0;
    lua_pushvalue(L, index);
    ref.ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    return ref;
}

LuaRef::~LuaRef()
{
    if (state_ && ref_ >= 0 && ScriptEngine::IsLive(state_))
        luaL_unref(state_, LUA_REGISTRYINDEX, ref_);
}

bool LuaRef::Push(lua_State* L) const
{
    if (!state_ || !ScriptEngine::IsLive(state_))
        return false;
    if (ref_ == LUA_REFNIL || ref_ == LUA_NOREF)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

}  // namespace wf
