#include "framework/lua/LuaHolder.h"

#include "game/core/lua/GameCoreBindings.h"
#include "game/core/lua/ScriptedScreenHooks.h"

#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/ScriptCall.h"
#include "game/core/ScreenStack.h"
#include "game/core/ScriptedScreen.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"

#include <stdexcept>

namespace {

using gf::Screen;
using gf::ScriptedScreen;
using Wrapper = gf::ScriptedScreenHooks<ScriptedScreen>;
using Defaults = gf::ScriptedScreenDefaults;

// The screen that the global function `name` builds, with one of the script's
// references on it (a constructor's) given up to the current pool; null when
// it answers nil. A function that fails (or is missing) or answers with
// anything but a scripted screen raises a Lua error in the calling script,
// besides the log line.
ScriptedScreen* createScreen(const std::string& name)
{
    lua_State* L = ScriptEngine::GetState();
    wf::script::CallResult r = wf::script::CallGlobalValue(L, name.c_str());
    if (!r.ok())
        throw std::runtime_error("CreateScreen: " + name + " failed" + (r.error.empty() ? "" : ": " + r.error));
    if (luabind::type(r.value) == LUA_TNIL)
        return nullptr;
    ScriptedScreen* screen = nullptr;
    if (luabind::type(r.value) == LUA_TUSERDATA) {
        wf::script::SafeCall(L, [&] {
            if (boost::optional<ScriptedScreen*> cast = luabind::object_cast_nothrow<ScriptedScreen*>(r.value))
                screen = *cast;
        });
    }
    if (!screen) {
        const std::string text = "CreateScreen: " + name + " did not return a screen";
        PH_LOG(0) << text;
        throw std::runtime_error(text);
    }
    // A screen the script holds no reference to (one already shown) is
    // someone else's to give up.
    wf::script::GiveUpScriptReference(screen, true);
    return screen;
}

}  // namespace

bool RegisterScreenBindings(lua_State* L)
{
    using namespace luabind;
    module(L)[
        class_<Screen, wf::Element, ph::Pointer<Screen>>("BaseScreen"),
        class_<ScriptedScreen, Screen, ph::Pointer<ScriptedScreen>, Wrapper>("Screen")
            .def(constructor<const ph::string&>())
            .def("CreateObject", &ScriptedScreen::CreateObject)
            .def("GetElementByName", &ScriptedScreen::GetElementByName)
            .def("GetElementUnderMouse", &ScriptedScreen::GetElementUnderMouse)
            .def("FindFirstElementByString", &ScriptedScreen::FindFirstElementByString)
            .def("onUpdate", &ScriptedScreen::onUpdate, &Defaults::onUpdate)
            .def("onLeftMouseDown", &ScriptedScreen::onLeftMouseDown, &Defaults::onLeftMouseDown)
            .def("onLeftMouseUp", &ScriptedScreen::onLeftMouseUp, &Defaults::onLeftMouseUp)
            .def("onRightMouseDown", &ScriptedScreen::onRightMouseDown, &Defaults::onRightMouseDown)
            .def("onRightMouseUp", &ScriptedScreen::onRightMouseUp, &Defaults::onRightMouseUp)
            .def("onKeyDown", &ScriptedScreen::onKeyDown, &Defaults::onKeyDown)
            .def("onKeyUp", &ScriptedScreen::onKeyUp, &Defaults::onKeyUp)
            .def("Load", &ScriptedScreen::Load, &Defaults::Load)
            .def("Unload", &ScriptedScreen::Unload, &Defaults::Unload)
            .def("Leave", &ScriptedScreen::Leave)
            .def("Enter", &ScriptedScreen::Enter)
            .def("onLeave", &ScriptedScreen::onLeave, &Defaults::onLeave)
            .def("onEnter", &ScriptedScreen::onEnter, &Defaults::onEnter)
            .def("FadeIn", &ScriptedScreen::FadeIn, &Defaults::FadeIn)
            .def("FadeOut", &ScriptedScreen::FadeOut, &Defaults::FadeOut)
            .def("GetScreenStack", &ScriptedScreen::GetScreenStack)
            .def("SetScreenStack", &ScriptedScreen::SetScreenStack),
        def("CreateScreen", &createScreen)
    ];
    return true;
}
