#include "framework/lua/BoundCallErrors.h"

#include "framework/ScriptEngine.h"
#include "framework/lua/ScriptCall.h"

#include <luabind/detail/object_rep.hpp>
#include <luabind/exception_handler.hpp>
#include <lua.hpp>

#include <cctype>
#include <stdexcept>

namespace wf {
namespace script {
namespace {

using luabind::detail::class_rep;

// Its handler below makes its text the Lua error's.
class BoundCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void pushBoundCallError(lua_State* L, const BoundCallError& e) { lua_pushstring(L, e.what()); }

// Whether the table entry at `entry` is the function at `function`, or a
// property whose getter or setter it is.
bool isEntryOf(lua_State* L, int entry, int function)
{
    if (lua_rawequal(L, entry, function))
        return true;
    if (lua_tocfunction(L, entry) != &luabind::detail::property_tag)
        return false;
    for (int upvalue = 1; upvalue <= 2; ++upvalue) {
        if (!lua_getupvalue(L, entry, upvalue))
            continue;
        const bool same = lua_rawequal(L, -1, function);
        lua_pop(L, 1);
        if (same)
            return true;
    }
    return false;
}

// The C functions of coroutine.resume and of a function that coroutine.wrap
// answers, read once from a state of their own: a script may replace the
// library's globals, never its functions.
struct CoroutineEntries {
    lua_CFunction resume = nullptr;
    lua_CFunction wrapped = nullptr;
};

const CoroutineEntries& coroutineEntries()
{
    static const CoroutineEntries entries = [] {
        CoroutineEntries found;
        lua_State* L = luaL_newstate();
        if (!L)
            return found;
        lua_pushcfunction(L, &luaopen_coroutine);
        if (lua_pcall(L, 0, 1, 0) == 0) {
            lua_getfield(L, -1, "resume");
            found.resume = lua_tocfunction(L, -1);
            lua_pop(L, 1);
            lua_getfield(L, -1, "wrap");
            lua_pushcfunction(L, found.resume);  // any function will do
            if (lua_pcall(L, 1, 1, 0) == 0)
                found.wrapped = lua_tocfunction(L, -1);
        }
        lua_close(L);
        return found;
    }();
    return entries;
}

}  // namespace

class_rep* RegisteredClass(lua_State* L, class_id id)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &luabind::detail::class_map_tag);
    const auto* classes = static_cast<const luabind::detail::class_map*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return classes ? classes->get(id) : nullptr;
}

class_rep* EngineClass(class_rep* cls)
{
    while (cls && cls->get_class_type() == class_rep::lua_class && !cls->bases().empty())
        cls = cls->bases().front();
    return cls;
}

class_rep* EngineClassOf(lua_State* L, int index)
{
    const luabind::detail::object_rep* rep = luabind::detail::get_instance(L, index);
    if (!rep)
        return nullptr;
    const std::pair<void*, int> probe = rep->get_instance(luabind::detail::registered_class<LivenessProbe>::id);
    if (probe.second == kProbeFinished)
        return static_cast<class_rep*>(probe.first);
    return EngineClass(const_cast<class_rep*>(rep->crep()));
}

std::string InWords(const std::string& name)
{
    std::string words;
    std::string word;
    auto flush = [&] {
        if (word.empty())
            return;
        bool acronym = true;
        for (char c : word)
            acronym = acronym && !std::islower(static_cast<unsigned char>(c));
        if (!acronym)
            for (char& c : word)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words += (words.empty() ? "" : " ") + word;
        word.clear();
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (i > 0 && std::isupper(c)) {
            const auto previous = static_cast<unsigned char>(name[i - 1]);
            const bool nextLower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
            if (!std::isupper(previous) || nextLower)
                flush();
        }
        word += name[i];
    }
    flush();
    return words;
}

std::string RunningMember(lua_State* L, class_rep* cls)
{
    const int top = lua_gettop(L);
    std::string member;
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "nf", &ar)) {
        const int function = lua_gettop(L);
        if (cls) {
            cls->get_table(L);
            lua_pushnil(L);
            while (member.empty() && lua_next(L, -2)) {
                if (lua_type(L, -2) == LUA_TSTRING && isEntryOf(L, lua_gettop(L), function))
                    member = std::string(cls->name()) + ":" + lua_tostring(L, -2);
                lua_pop(L, 1);
            }
        }
        if (member.empty() && ar.name)
            member = ar.name;
    }
    lua_settop(L, top);
    return member.empty() ? "?" : member;
}

// A property read passes through luabind's C index function first.
std::string ScriptPlace(lua_State* L)
{
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
    return "";
}

bool InsideBoundCall(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar))
        return false;
    const bool bound = luabind::detail::is_luabind_function(L, -1);
    lua_pop(L, 1);
    return bound;
}

// Lua's own limit of nested C calls bounds the coroutines that one resumed.
constexpr int kMaxNesting = 200;

// A resumed coroutine is the first argument of coroutine.resume, or the one
// upvalue of a wrapped function, in the resuming thread's innermost frame.
lua_State* RunningThread(lua_State* L)
{
    const CoroutineEntries& entries = coroutineEntries();
    for (int depth = 0; depth < kMaxNesting; ++depth) {
        lua_Debug ar;
        if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar))
            return L;
        const lua_CFunction f = lua_tocfunction(L, -1);
        lua_State* resumed = nullptr;
        if (f && f == entries.resume && lua_getlocal(L, &ar, 1)) {
            resumed = lua_tothread(L, -1);
            lua_pop(L, 1);
        } else if (f && f == entries.wrapped && lua_getupvalue(L, -1, 1)) {
            resumed = lua_tothread(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!resumed || resumed == L)
            return L;
        L = resumed;
    }
    return L;
}

void RaiseScriptError(const std::string& text)
{
    lua_State* L = ScriptEngine::IsOpen() ? RunningThread(ScriptEngine::GetState()) : nullptr;
    RaiseInBoundCall((L ? ScriptPlace(L) : std::string()) + text);
}

void RaiseInBoundCall(std::string text)
{
    // Handlers are process-wide; this one is in place before the first throw.
    static const bool registered =
        (luabind::register_exception_handler<BoundCallError>(&pushBoundCallError), true);
    (void)registered;
    throw BoundCallError(text);
}

}  // namespace script
}  // namespace wf
