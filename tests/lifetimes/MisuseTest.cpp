// The generated misuse test: the driver misuse.lua walks luabind's class
// registry as this file hands it over (every registered class, its methods and
// properties, its constructor), makes an object of each class scripts can make,
// kills it by every road that applies and calls every method and property on
// it. A dead object answers every call with a Lua error; nothing crashes.
#include "HookTriggers.h"
#include "LifetimeScript.h"
#include "LuaDriver.h"

#include "foundation/RefCounter.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/function_introspection.hpp>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using luabind::detail::class_rep;
using lifetimes::DriverReport;
using lifetimes::LifetimeScript;

std::string demangle(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    std::free(text);
    return result;
}

// Every C++ class of the registry, by its script name.
std::map<std::string, class_rep*> registeredClasses(lua_State* L)
{
    std::map<std::string, class_rep*> classes;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes())
        if (entry.second->get_class_type() == class_rep::cpp_class)
            classes[entry.second->name()] = entry.second;
    return classes;
}

// The engine class of an instance: a script class answers its engine base.
class_rep* engineClassOf(lua_State* L, int index)
{
    const luabind::detail::object_rep* rep = luabind::detail::get_instance(L, index);
    class_rep* cls = rep ? const_cast<class_rep*>(rep->crep()) : nullptr;
    while (cls && cls->get_class_type() == class_rep::lua_class && !cls->bases().empty())
        cls = cls->bases().front();
    return cls;
}

// One registry entry for the driver: name, C++ name, bases, whether the class
// has a constructor of its own (luabind copies a base's into the derived
// class's table), its methods and properties as the functions luabind
// stored (a property's getter and setter), and its hooks: the methods whose
// engine default differs from what the class table calls (the virtual that a
// script class overrides).
luabind::object describeClass(lua_State* L, const luabind::type_id& type, class_rep* cls)
{
    luabind::object entry = luabind::newtable(L);
    entry["name"] = std::string(cls->name());
    entry["cpp"] = demangle(type.name().c_str());
    luabind::object bases = luabind::newtable(L);
    int b = 1;
    for (class_rep* base : cls->bases())
        bases[b++] = std::string(base->name());
    entry["bases"] = bases;

    luabind::object methods = luabind::newtable(L);
    luabind::object properties = luabind::newtable(L);
    luabind::object hooks = luabind::newtable(L);
    int h = 1;
    cls->get_table(L);
    luabind::object table(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    cls->get_default_table(L);
    luabind::object defaults(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    for (luabind::iterator it(table), end; it != end; ++it) {
        if (luabind::type(it.key()) != LUA_TSTRING)
            continue;
        const std::string name = luabind::object_cast<std::string>(it.key());
        luabind::object value = *it;
        value.push(L);
        const bool property = lua_tocfunction(L, -1) == &luabind::detail::property_tag;
        if (property) {
            luabind::object accessors = luabind::newtable(L);
            for (int upvalue = 1; upvalue <= 2; ++upvalue) {
                if (lua_getupvalue(L, -1, upvalue)) {
                    accessors[upvalue == 1 ? "get" : "set"] = luabind::object(luabind::from_stack(L, -1));
                    lua_pop(L, 1);
                }
            }
            properties[name] = accessors;
        } else if (luabind::detail::is_luabind_function(L, -1)) {
            methods[name] = value;
            luabind::object fallback = luabind::rawget(defaults, name);
            if (luabind::type(fallback) == LUA_TFUNCTION && !(fallback == value))
                hooks[h++] = name;
        }
        lua_pop(L, 1);
    }
    entry["methods"] = methods;
    entry["properties"] = properties;
    entry["hooks"] = hooks;

    bool ownConstructor = luabind::type(methods["__init"]) != LUA_TNIL;
    for (class_rep* base : cls->bases()) {
        base->get_table(L);
        luabind::object baseTable(luabind::from_stack(L, -1));
        lua_pop(L, 1);
        if (ownConstructor && luabind::type(baseTable["__init"]) != LUA_TNIL)
            ownConstructor = !(luabind::rawget(baseTable, "__init") == methods["__init"]);
    }
    entry["ownConstructor"] = ownConstructor;
    return entry;
}

luabind::object describeRegistry(lua_State* L)
{
    luabind::object list = luabind::newtable(L);
    std::set<class_rep*> seen;
    int i = 1;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        if (entry.second->get_class_type() != class_rep::cpp_class || !seen.insert(entry.second).second)
            continue;
        list[i++] = describeClass(L, entry.first, entry.second);
    }
    return list;
}

// The driver's look into values and the engine.
std::string aliveness(lua_State* L, const luabind::object& value)
{
    value.push(L);
    const wf::script::ValueLiveness state = wf::script::LivenessOf(L, -1);
    lua_pop(L, 1);
    switch (state) {
    case wf::script::ValueLiveness::kAlive:
        return "alive";
    case wf::script::ValueLiveness::kDead:
        return "dead";
    default:
        return "none";
    }
}

luabind::object classOf(lua_State* L, const luabind::object& value)
{
    value.push(L);
    class_rep* cls = engineClassOf(L, -1);
    lua_pop(L, 1);
    return cls ? luabind::object(L, std::string(cls->name())) : luabind::object();
}

// True when the live value converts to the registered class `name`.
bool isA(lua_State* L, const luabind::object& value, const std::string& name)
{
    if (aliveness(L, value) == "dead")
        return false;
    const auto classes = registeredClasses(L);
    auto found = classes.find(name);
    value.push(L);
    const luabind::detail::object_rep* rep = luabind::detail::get_instance(L, -1);
    lua_pop(L, 1);
    if (found == classes.end() || !rep)
        return false;
    const luabind::detail::class_id id = found->second->classes().get(found->second->type());
    return rep->get_instance(id).second >= 0;
}

// The live engine object of a value, whatever class it was registered under.
ph::RefCounter* counted(lua_State* L, const luabind::object& value)
{
    value.push(L);
    const bool alive = wf::script::LivenessOf(L, -1) == wf::script::ValueLiveness::kAlive;
    const luabind::detail::object_rep* rep = luabind::detail::get_instance(L, -1);
    lua_pop(L, 1);
    if (!alive || !rep)
        return nullptr;
    return static_cast<ph::RefCounter*>(
        rep->get_instance(luabind::detail::registered_class<wf::script::LivenessProbe>::id).first);
}

int countOf(lua_State* L, const luabind::object& value)
{
    ph::RefCounter* object = counted(L, value);
    return object ? object->GetCount() : -1;
}

// misuse.pool(fn, ...): calls fn inside an autorelease pool of its own, so
// what the call autoreleased is gone when it answers (ok, result) as pcall.
int poolCall(lua_State* L)
{
    int results = 0;
    {
        ph::AutoreleasePool pool;
        const int rc = lua_pcall(L, lua_gettop(L) - 1, 1, 0);
        lua_pushboolean(L, rc == 0);
        lua_insert(L, -2);
        results = 2;
    }
    return results;
}

// misuse.triggerHook(value, name, raiseAt): the hook called as the engine
// calls it, under a call hook raising at the raiseAt-th call (none for 0), as
// {alive, known, raised, logged, named, lines} (HookRun; alive: the object
// was).
luabind::object triggerHook(lua_State* L, const luabind::object& value, const std::string& name, int raiseAt)
{
    luabind::object answer = luabind::newtable(L);
    ph::RefCounter* object = counted(L, value);
    answer["alive"] = object != nullptr;
    if (!object)
        return answer;
    const lifetimes::HookRun run = lifetimes::TriggerHook(L, object, name, raiseAt);
    answer["known"] = run.known;
    answer["raised"] = run.raised;
    answer["logged"] = run.logged;
    answer["named"] = run.named;
    answer["lines"] = run.lines;
    return answer;
}

// The driver's references that outlive their values (misuse.hold).
std::map<int, ph::Pointer<ph::RefCounter>>& held()
{
    static std::map<int, ph::Pointer<ph::RefCounter>> references;
    return references;
}

// What the driver's finalizers found wrong while the Lua state closed, after
// the driver had answered; and how many of them ran.
std::vector<std::string> gLateFailures;
int gLateSweeps = 0;

class Misuse : public LifetimeScript {
protected:
    static void SetUpTestSuite()
    {
        LifetimeScript::SetUpTestSuite();
        lua_State* L = ScriptEngine::GetState();
        luabind::bind_function_introspection(L);
    }

    // Runs misuse.lua's phase `phase` with the helpers and the registry.
    DriverReport runDriver(const std::string& phase)
    {
        luabind::object helpers = luabind::newtable(L);
        helpers["alive"] = luabind::make_function(L, &aliveness);
        helpers["class"] = luabind::make_function(L, &classOf);
        helpers["is_a"] = luabind::make_function(L, &isA);
        helpers["count"] = luabind::make_function(L, &countOf);
        // The driver's own references, for classes scripts cannot count.
        helpers["retain"] = luabind::make_function(L, +[](lua_State* s, const luabind::object& v) {
            if (ph::RefCounter* object = counted(s, v))
                object->AddRef();
        });
        helpers["release"] = luabind::make_function(L, +[](lua_State* s, const luabind::object& v) {
            if (ph::RefCounter* object = counted(s, v))
                object->Release();
        });
        helpers["frames"] = luabind::make_function(L, +[](int count) { frames(count, 0.1f); });
        helpers["triggerHook"] = luabind::make_function(L, &triggerHook);
        // A reference of the driver's own that outlives the value it was taken
        // through: hold answers a handle, letGo(handle) releases it.
        helpers["hold"] = luabind::make_function(L, +[](lua_State* s, const luabind::object& v) {
            static int next = 0;
            ph::RefCounter* object = counted(s, v);
            if (!object)
                return 0;
            held()[++next] = ph::Pointer<ph::RefCounter>(object);
            return next;
        });
        helpers["letGo"] = luabind::make_function(L, +[](int handle) { held().erase(handle); });
        helpers["lateFailure"] = luabind::make_function(L, +[](const std::string& text) {
            gLateFailures.push_back(text);
        });
        helpers["lateSweep"] = luabind::make_function(L, +[] { ++gLateSweeps; });
        helpers["progress"] = luabind::make_function(L, &lifetimes::ReportProgress);
        helpers["demoMain"] = std::string(VEYL_DEMO_MAIN);
        lua_pushcfunction(L, &poolCall);
        helpers["pool"] = luabind::object(luabind::from_stack(L, -1));
        lua_pop(L, 1);
        return lifetimes::RunDriver(L, VEYL_MISUSE_DRIVER, "misuse.lua", [&] {
            luabind::object(L, phase).push(L);
            describeRegistry(L).push(L);
            helpers.push(L);
            return 3;
        });
    }

    // Runs the phase in the suite's own process; each failure fails the test.
    void drive(const std::string& phase) { lifetimes::ExpectCleanReport("misuse " + phase, runDriver(phase)); }

    // Runs the phase in a child process: a road that still ends the process
    // fails the test with the road's name instead of ending the suite.
    void driveInChild(const std::string& phase)
    {
        lifetimes::RunInChild("misuse " + phase, [&] { return runDriver(phase); });
    }
};

// Every class and every road but the end of the application.
TEST_F(Misuse, EveryMethodOfEveryDeadObjectRaisesALuaError)
{
    drive("roads");
}

// Every road by which a script gives up a reference (Release, Autorelease,
// each adopting call, the demo's New and ShowScreen, repeated, in coroutines),
// for an object of every class by each of its makers: past the script's own
// references the call raises a Lua error naming the class and the method,
// releases nothing, and the object lives on with its owner; once the script
// and the owners let go it ends.
TEST_F(Misuse, AScriptGivesUpOnlyTheReferencesItsValuesHold)
{
    driveInChild("references");
}

// Each constructor on a plain table, the class itself, a number, nil, a text,
// another class's object and an object already built, and script classes
// whose __init runs no base constructor, runs it twice or runs another
// class's: each a Lua error naming the constructor, nothing built or written
// into the class.
TEST_F(Misuse, ConstructorsBuildOnlyNewInstancesOfTheirClass)
{
    driveInChild("constructors");
}

// Values of every class that the collector finishes while a finalizer of the
// same cycle (a table's __gc, a script class's __finalize) still uses them, and
// values that such finalizers bring back (and script screens, tasks... that
// bring themselves back): every later call is the dead object's error.
TEST_F(Misuse, FinishedValuesAreDeadToFinalizersAndToWhatTheyBringBack)
{
    driveInChild("finalizers");
}

// Every hook of every script-subclassable class, overridden and not, called
// as the engine calls it under a debug call hook that raises at each of the
// first calls of the hook's road: the hook's error is logged once naming it,
// and never leaves the engine.
TEST_F(Misuse, EveryHookUnderARaisingCallHookIsALoggedHookError)
{
    driveInChild("hooks");
}

// Every function and method answering an engine object, called while the
// hooks the engine calls on the way (the game screen question, the message
// screen, a pushed script screen's hooks) empty the screen stack: its answer
// is alive or dead, never freed memory.
TEST_F(Misuse, FunctionsAnsweringObjectsSurviveHooksThatEmptyTheStacks)
{
    driveInChild("emptied");
}

// Last: the application ends while scripts hold an object of every class;
// its Lua state closes with the values (dead and alive) still held, and with
// finalizers that use values the close finishes before them.
TEST_F(Misuse, TheApplicationEndsWhileScriptsHoldItsObjects)
{
    drive("shutdown");
    EndApplication();
    EXPECT_FALSE(ScriptEngine::IsOpen());
    EXPECT_GT(gLateSweeps, 0);
    for (const std::string& failure : gLateFailures)
        ADD_FAILURE() << "while the state closed: " << failure;
}

}  // namespace
