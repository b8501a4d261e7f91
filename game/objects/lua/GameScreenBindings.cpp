/*
 * Exposes GameScreen to Lua and lets Lua classes override its hooks. A mouse event that reaches a
 * hook in C++ lands in GameScreenHooks, which calls the Lua method of that name; where the class
 * has none, luabind uses the matching function of GameScreenDefaults. The remaining functions
 * convert between script values and C++ vectors for the pickers, or choose one form of an
 * overloaded method.
 */
#include "framework/lua/LuaHolder.h"

#include "game/objects/lua/GameObjectsBindings.h"

#include "foundation/Log.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/lua/ScriptedScreenHooks.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameScreen.h"
#include "game/tasks/Task.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"

#include <luabind/adopt_policy.hpp>
#include <luabind/iterator_policy.hpp>

#include <string>
#include <vector>

namespace {

using gf::GameObject;
using gf::GameScreen;

// The Lua half of a game screen class: the scripted screen's hooks, and each
// game screen hook calling the Lua method of the same name (the engine
// default, true, when the class has none). A failing call or an answer that
// is not a boolean is logged; the game object hooks then count as true (their
// answer is not used) and the point forms of the presses as false, so the
// press goes on to the next responder.
class GameScreenHooks : public gf::ScriptedScreenHooks<GameScreen> {
public:
    // luabind constructs this type for Lua classes derived from "GameScreen", which is how virtual
    // calls made in C++ find their way to Lua. The name goes through to the scripted screen.
    explicit GameScreenHooks(const ph::string& name) : ScriptedScreenHooks<GameScreen>(name) {}

    using ScriptedScreenHooks<GameScreen>::onLeftMouseDown;
    using ScriptedScreenHooks<GameScreen>::onRightMouseDown;

    bool onGameObjectLeftDown(GameObject* o) override { return hook("onGameObjectLeftDown", o); }
    bool onGameObjectLeftUp(GameObject* o) override { return hook("onGameObjectLeftUp", o); }
    bool onGameObjectClick(GameObject* o) override { return hook("onGameObjectClick", o); }
    bool onGameObjectRightUp(GameObject* o) override { return hook("onGameObjectRightUp", o); }
    bool onGameObjectRightDown(GameObject* o) override { return hook("onGameObjectRightDown", o); }
    bool onGameObjectMouseIn(GameObject* o) override { return hook("onGameObjectMouseIn", o); }
    bool onGameObjectMouseOut(GameObject* o) override { return hook("onGameObjectMouseOut", o); }
    bool onLeftMouseDown(ph::Vector<float> point) override
    {
        return wf::script::CallBoolHook(*this, "onLeftMouseDown", false, point);
    }
    bool onRightMouseDown(ph::Vector<float> point) override
    {
        return wf::script::CallBoolHook(*this, "onRightMouseDown", false, point);
    }

private:
    // The name must match the one registered below, as it is what the Lua method and its default
    // are looked up by.
    bool hook(const char* name, GameObject* object)
    {
        return wf::script::CallBoolHook(*this, name, true, object);
    }
};

// The engine defaults, called by luabind when the Lua class lacks the method.
struct GameScreenDefaults {
    // The qualified GameScreen:: call skips virtual dispatch. A plain call would land in
    // GameScreenHooks again, which would look up the Lua method, find the default and recurse
    // without end. The same holds for each function here.
    static bool onGameObjectLeftDown(GameScreen* s, GameObject* o) { return s->GameScreen::onGameObjectLeftDown(o); }
    static bool onGameObjectLeftUp(GameScreen* s, GameObject* o) { return s->GameScreen::onGameObjectLeftUp(o); }
    static bool onGameObjectClick(GameScreen* s, GameObject* o) { return s->GameScreen::onGameObjectClick(o); }
    static bool onGameObjectRightDown(GameScreen* s, GameObject* o)
    {
        return s->GameScreen::onGameObjectRightDown(o);
    }
    static bool onGameObjectRightUp(GameScreen* s, GameObject* o) { return s->GameScreen::onGameObjectRightUp(o); }
    static bool onGameObjectMouseIn(GameScreen* s, GameObject* o) { return s->GameScreen::onGameObjectMouseIn(o); }
    static bool onGameObjectMouseOut(GameScreen* s, GameObject* o) { return s->GameScreen::onGameObjectMouseOut(o); }
    static bool onLeftMouseDown(GameScreen* s, ph::Vector<float> p) { return s->GameScreen::onLeftMouseDown(p); }
    static bool onRightMouseDown(GameScreen* s, ph::Vector<float> p) { return s->GameScreen::onRightMouseDown(p); }
};

// Exclusions as a "vector_string", a table of strings, or nil for none. Other
// values are refused with a log line and count as none.
std::vector<ph::string> toExclusions(const luabind::object& value, const char* caller)
{
    std::vector<ph::string> out;
    switch (luabind::type(value)) {
    case LUA_TNIL:
        return out;
    case LUA_TTABLE:
        // Visits every pair and ignores the keys, so {"box", 5, "key"} yields "box" and "key" with
        // one log line for the 5. The type is tested first because object_cast throws on a
        // mismatch, and because Lua would otherwise accept a number as a string.
        for (luabind::iterator it(value), end; it != end; ++it) {
            if (luabind::type(*it) == LUA_TSTRING)
                out.push_back(luabind::object_cast<std::string>(*it));
            else
                PH_LOG(0) << caller << ": an exclusion that is not a string is left out";
        }
        return out;
    case LUA_TUSERDATA:
        // The cast gives an empty optional for userdata of another class, which then falls through
        // to the log line at the end. A null list counts as no exclusions. The strings are copied,
        // so the result does not depend on how long Lua keeps its vector.
        if (boost::optional<std::vector<ph::string>*> list =
                luabind::object_cast_nothrow<std::vector<ph::string>*>(value)) {
            if (*list)
                out = **list;
            return out;
        }
        break;
    default:
        break;
    }
    PH_LOG(0) << caller << ": exclusions must be a vector_string or a table of strings";
    return out;
}

template <class T>
luabind::object toTable(lua_State* L, const std::vector<T>& values)
{
    // Lua sequences start at 1, so values[0] goes to table[1] and the length operator gives the
    // vector's size. An empty vector becomes an empty table and not nil, so scripts can loop over
    // the result without a test.
    luabind::object table = luabind::newtable(L);
    for (size_t i = 0; i < values.size(); ++i)
        table[i + 1] = values[i];
    return table;
}

GameObject* getRandomObject(GameScreen& screen, const luabind::object& exclusions)
{
    // The name passed along serves only to tell in the log which call had bad exclusions.
    return screen.GetRandomObject(toExclusions(exclusions, "GetRandomObject"));
}

// luabind fills in the lua_State argument itself; a script passes just the screen, the count and
// the exclusions. The table may hold fewer entries than asked for, or none when the count is zero
// or negative.
luabind::object getRandomObjects(lua_State* L, GameScreen& screen, int count, const luabind::object& exclusions)
{
    return toTable(L, screen.GetRandomObjects(count, toExclusions(exclusions, "GetRandomObjects")));
}

// The numbers are creation numbers for GetObjectAtIndex, not positions in the table from
// getAllObjects.
luabind::object getRandomObjectsIndices(lua_State* L, GameScreen& screen, int count,
                                        const luabind::object& exclusions)
{
    return toTable(L, screen.GetRandomObjectsIndices(count, toExclusions(exclusions, "GetRandomObjectsIndices")));
}

luabind::object getAllObjects(lua_State* L, GameScreen& screen) { return toTable(L, screen.GetAllObjects()); }

// These four pick one overload each by their parameters, since the address of onLeftMouseDown
// alone would be ambiguous. The calls stay virtual, so a screen with a Lua class gets its own
// method.
bool leftDownAt(GameScreen& screen, ph::Vector<float> p) { return screen.onLeftMouseDown(p); }
bool rightDownAt(GameScreen& screen, ph::Vector<float> p) { return screen.onRightMouseDown(p); }
bool leftDownXY(GameScreen& screen, float x, float y) { return screen.onLeftMouseDown(x, y); }
bool rightDownXY(GameScreen& screen, float x, float y) { return screen.onRightMouseDown(x, y); }

}  // namespace

bool RegisterGameScreenBindings(lua_State* L)
{
    using namespace luabind;
    using D = GameScreenDefaults;
    // The fourth template argument makes GameScreenHooks the type behind Lua subclasses, and
    // ph::Pointer is how Lua holds a screen. Each hook is registered with two functions: the
    // virtual call and the default for classes without the method. "RemoveObject" and
    // "DestroyObject" are the same function. The press names are registered twice, and luabind
    // chooses by the arguments, a point or two numbers. In adopt(_2), _1 is the screen and _2 the
    // task, so Lua gives up ownership of the task and will not delete it when collecting garbage.
    module(L)[
        class_<GameScreen, gf::ScriptedScreen, ph::Pointer<GameScreen>, GameScreenHooks>("GameScreen")
            .def(constructor<const ph::string&>())
            .def("CreateObject", &GameScreen::CreateObject)
            .def("RemoveObject", &GameScreen::RemoveObject)
            .def("DestroyObject", &GameScreen::RemoveObject)
            .def("GetGameObjectByName", &GameScreen::GetGameObjectByName)
            .def("GetRandomObject", &getRandomObject)
            .def("GetRandomObjects", &getRandomObjects)
            .def("GetRandomObjectsIndices", &getRandomObjectsIndices)
            .def("GetObjectAtIndex", &GameScreen::GetObjectAtIndex)
            .def("onGameObjectLeftDown", &GameScreen::onGameObjectLeftDown, &D::onGameObjectLeftDown)
            .def("onGameObjectLeftUp", &GameScreen::onGameObjectLeftUp, &D::onGameObjectLeftUp)
            .def("onGameObjectClick", &GameScreen::onGameObjectClick, &D::onGameObjectClick)
            .def("onGameObjectRightDown", &GameScreen::onGameObjectRightDown, &D::onGameObjectRightDown)
            .def("onGameObjectRightUp", &GameScreen::onGameObjectRightUp, &D::onGameObjectRightUp)
            .def("onLeftMouseDown", &leftDownAt, &D::onLeftMouseDown)
            .def("onRightMouseDown", &rightDownAt, &D::onRightMouseDown)
            // The scripted screen's (x, y) forms stay beside the point forms.
            .def("onLeftMouseDown", &leftDownXY, &gf::ScriptedScreenDefaults::onLeftMouseDown)
            .def("onRightMouseDown", &rightDownXY, &gf::ScriptedScreenDefaults::onRightMouseDown)
            .def("onGameObjectMouseIn", &GameScreen::onGameObjectMouseIn, &D::onGameObjectMouseIn)
            .def("onGameObjectMouseOut", &GameScreen::onGameObjectMouseOut, &D::onGameObjectMouseOut)
            .def("GetTask", &GameScreen::GetTask)
            .def("SetTask", &GameScreen::SetTask, adopt(_2))
            .def("SetObjectsRoot", &GameScreen::SetObjectsRoot)
            .def("GetAllObjects", &getAllObjects)
    ];
    return true;
}
