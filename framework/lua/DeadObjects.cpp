// The Lua error of a script value whose engine object has died.
#include "framework/lua/LuaHolder.h"

#include "framework/ScriptEngine.h"

#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/exception_handler.hpp>
#include <lua.hpp>

#include <cctype>
#include <stdexcept>
#include <string>

namespace wf {
namespace script {
namespace {

using luabind::detail::class_rep;

// Thrown by a holder inside a bound call; the handler registered below turns
// it into the Lua error's text.
class DeadObjectError : public std::runtime_error {
public:
    DeadObjectError(class_id dynamicClass, class_id staticClass)
        : std::runtime_error("the object was destroyed"), dynamicClass(dynamicClass), staticClass(staticClass)
    {
    }
    class_id dynamicClass;
    class_id staticClass;
};

// True when the innermost running function of `L` is a luabind function: its
// entry point catches C++ exceptions and raises them as Lua errors. luabind's
// own == and tostring, and engine code casting a value, run outside one.
bool insideBoundCall(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar))
        return false;
    const bool bound = luabind::detail::is_luabind_function(L, -1);
    lua_pop(L, 1);
    return bound;
}

class_rep* registeredClass(lua_State* L, class_id id)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &luabind::detail::class_map_tag);
    const auto* classes = static_cast<const luabind::detail::class_map*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return classes ? classes->get(id) : nullptr;
}

// The engine class a script class derives from, or the class itself.
class_rep* engineClass(class_rep* cls)
{
    while (cls && cls->get_class_type() == class_rep::lua_class && !cls->bases().empty())
        cls = cls->bases().front();
    return cls;
}

// "ScreenStack" reads "screen stack", "GUIControl" "GUI control".
std::string inWords(const std::string& name)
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

// "Class:name" when the running bound function sits in `cls`'s table (a
// method or a property), else the name the calling code used (a function
// that took the object as an argument), else "?".
std::string runningMember(lua_State* L, class_rep* cls)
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

// "file:line: " of the nearest Lua function below the bound call (a property
// read passes through luabind's C index function first).
std::string scriptPlace(lua_State* L)
{
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
    return "";
}

// "Screen:GetName: the screen was destroyed", after the script's place. The
// method's class is the first argument's; the dead object may be another one.
// A function that is no method of the first argument goes by its own name.
void pushDeadObjectError(lua_State* L, const DeadObjectError& e)
{
    class_rep* dead = registeredClass(L, e.dynamicClass);
    if (!dead)
        dead = registeredClass(L, e.staticClass);
    dead = engineClass(dead);
    const luabind::detail::object_rep* self = luabind::detail::get_instance(L, 1);
    class_rep* selfClass = self ? engineClass(const_cast<class_rep*>(self->crep())) : nullptr;
    const std::string text = scriptPlace(L) + runningMember(L, selfClass) + ": the " +
                             (dead ? inWords(dead->name()) : "object") + " was destroyed";
    lua_pushstring(L, text.c_str());
}

}  // namespace

void ReportDeadObject(class_id dynamicClass, class_id staticClass)
{
    if (!ScriptEngine::IsOpen())
        return;
    lua_State* L = ScriptEngine::GetState();
    if (!insideBoundCall(L))
        return;
    // Registered before the first throw is caught; handlers are process-wide.
    static const bool registered =
        (luabind::register_exception_handler<DeadObjectError>(&pushDeadObjectError), true);
    (void)registered;
    throw DeadObjectError(dynamicClass, staticClass);
}

ValueLiveness LivenessOf(lua_State* L, int index)
{
    const luabind::detail::object_rep* rep = luabind::detail::get_instance(L, index);
    if (!rep)
        return ValueLiveness::kNotWatched;
    const std::pair<void*, int> answer =
        rep->get_instance(luabind::detail::registered_class<LivenessProbe>::id);
    if (answer.second == kProbeDead)
        return ValueLiveness::kDead;
    if (answer.second == kProbeAlive && answer.first)
        return ValueLiveness::kAlive;
    return ValueLiveness::kNotWatched;
}

}  // namespace script
}  // namespace wf
