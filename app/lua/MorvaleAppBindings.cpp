/*
 * Connects the game application and the scripts in both directions. Scripts get the application
 * class and a few global functions; the application gets a function that asks the scripts for a
 * message screen and pushes it. Calls into Lua return a result that is checked before its value is
 * used, so a failing hook turns into false, null or "no match" for the caller. Objects that a
 * script could release during a call are held by a counted pointer meanwhile.
 */
#include "framework/lua/LuaHolder.h"

#include "app/lua/EntryBindings.h"

#include "app/Credits.h"
#include "app/MorvaleApp.h"
#include "foundation/AutoreleasePool.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/Screen.h"
#include "game/core/ScreenStack.h"
#include "scene/Element.h"
#include "scene/SpriteElement.h"
#include "system/services/localization/StringTables.h"

#include <string>

namespace {

using wf::script::CallMethodValue;

// Follows Lua's own rule: only nil and false are false, so 0 and "" count as true. The cast to
// bool is reached only for values already known to be booleans.
bool isTrue(const luabind::object& value)
{
    const int type = luabind::type(value);
    return type != LUA_TNIL && !(type == LUA_TBOOLEAN && !luabind::object_cast<bool>(value));
}

// The screen found lives to the end of the current callback whatever the
// script's hook did to the stack, as a factory's object does.
gf::Screen* getGameScreen(const MorvaleApp& app)
{
    // The predicate runs a script function for each screen tried; a call that fails counts as "not
    // this one" and the search goes on.
    ph::Pointer<gf::Screen> found = app.getGameScreen([](gf::Screen* screen) {
        lua_State* L = ScriptEngine::GetState();
        wf::script::CallResult r = wf::script::CallGlobalValue(L, "isGameScreen", wf::ScriptArg(screen));
        return r.ok() && isTrue(r.value);
    });
    // detach passes the counted reference to the autorelease pool instead of dropping it, so the
    // raw pointer stays good even if the hook took the screen off the stack.
    return found ? ph::Autorelease(found.detach()) : nullptr;
}

// The script's message screen, pushed through the script's own "PushPause":
// its adoption keeps the Lua half of a script-made screen alive as long as the
// stack holds the screen.
gf::Screen* pushMessageScreen(gf::ScreenStack* stack)
{
    lua_State* L = ScriptEngine::GetState();
    if (!L)
        return nullptr;
    wf::script::CallResult made = wf::script::CallGlobalValue(L, "MessageBoxScreen");
    if (!made.ok())
        return nullptr;
    gf::Screen* screen = nullptr;
    // A result that is not userdata, or is userdata of another class, leaves the pointer null, and
    // DisplayMessage then shows the text natively.
    if (luabind::type(made.value) == LUA_TUSERDATA)
        screen = luabind::object_cast_nothrow<gf::Screen*>(made.value).get_value_or(nullptr);
    if (!screen)
        return nullptr;
    // Keeps the screen alive while script code runs in PushPause; after success the stack's own
    // reference takes over.
    ph::Pointer<gf::Screen> keep(screen);
    // The script's own value is passed, not a new wrapper around the pointer, so the adoption sees
    // the original object. A push that reports no error but leaves another screen on top still
    // counts as failed.
    if (!CallMethodValue(luabind::object(L, stack), "PushPause", made.value, true).ok() || stack->Top() != screen)
        return nullptr;
    return screen;
}

MorvaleApp* getMorvale() { return MorvaleApp::GetMorvale(); }

bool isThisElement(const luabind::object& value)
{
    if (luabind::type(value) != LUA_TUSERDATA)
        return false;
    // The cast that does not throw gives null for userdata of unrelated classes, so scripts can
    // test any value without raising an error.
    return luabind::object_cast_nothrow<wf::Element*>(value).get_value_or(nullptr) != nullptr;
}

void OpenSurveyURL() {}

// Lays the credits out through the object's own methods; the first failing
// call (already logged) ends the sequence.
bool FillCredits(const luabind::object& credits)
{
    const int type = luabind::type(credits);
    if (type != LUA_TUSERDATA && type != LUA_TLIGHTUSERDATA)
        return false;
    StringTables& texts = StringTables::Instance();
    // A null text means the method is called with no argument, as addSpace needs.
    auto call = [&](const char* method, const std::string* text) {
        return (text ? CallMethodValue(credits, method, *text) : CallMethodValue(credits, method)).ok();
    };
    const std::string logo = kCreditsLogo;
    if (!call("addImage", &logo))
        return false;
    // The music role, for example, makes 26 calls: a space, a title and 7 names, then 4 group
    // spaces and 13 group lines. A failure midway leaves the lines already added in place.
    for (const CreditsRole& role : GetCreditsRoles()) {
        const std::string title = texts.GetStringFromXml(role.titleKey);
        if (!call("addSpace", nullptr) || !call("addTitle", &title))
            return false;
        for (const char* entry : role.entries) {
            const std::string text = entry;
            if (!call("addHeading2", &text))
                return false;
        }
        for (const auto& group : role.untitledGroups) {
            if (!call("addSpace", nullptr))
                return false;
            for (const char* entry : group) {
                const std::string text = entry;
                if (!call("addHeading2", &text))
                    return false;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!call("addSpace", nullptr))
            return false;
    }
    const std::string closing = texts.GetStringFromXml(kCreditsClosingKey);
    return call("addHeading1", &closing);
}

}  // namespace

bool RegisterMorvaleAppBindings(lua_State* L)
{
    // Stored in a global of the application code, so DisplayMessage can reach the scripts without
    // depending on luabind.
    MorvaleApp::SetMessageScreenPusher(&pushMessageScreen);
    using namespace luabind;
    // "getGameScreen" binds the free function above: its first parameter takes the application, so
    // scripts still call it as a method, and its result is the autoreleased screen.
    module(L)[
        class_<MorvaleApp, gf::GFApp, ph::Pointer<MorvaleApp>>("MorvaleApp")
            .def("getSecondSprite", &MorvaleApp::getSecondSprite)
            .def("getGameScreen", &getGameScreen)
            .def("DisplayMessage", &MorvaleApp::DisplayMessage),
        def("getMorvale", &getMorvale),
        def("isThisElement", &isThisElement),
        def("OpenSurveyURL", &OpenSurveyURL),
        def("FillCredits", &FillCredits)
    ];
    return true;
}
