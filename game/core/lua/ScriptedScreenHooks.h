#pragma once
#include "framework/lua/LuaHolder.h"

#include "framework/lua/ScriptCall.h"
#include "game/core/ScriptedScreen.h"

#include <luabind/wrapper_base.hpp>

#include <string>
#include <utility>

namespace gf {

// The Lua half of a scripted screen class: every hook of gf::ScriptedScreen
// calls the Lua method of the same name (the registered engine default when the
// Lua class has none) through the safe hook call, so a script error is logged
// and the screen goes on. `Base` is gf::ScriptedScreen or a class derived from
// it; a derived class's wrapper adds its own hooks on top.
//
// Answers when the call fails or a boolean hook answers with something else:
// "Load" false (a half-built screen is not pushed), mouse and key hooks false
// (the event goes on to the next responder), "onEnter" and "onLeave" false.
// "onUpdate"'s answer is not used, so any answer is taken without complaint.
template <class Base>
class ScriptedScreenHooks : public Base, public luabind::wrap_base {
public:
    template <class... A>
    explicit ScriptedScreenHooks(A&&... args) : Base(std::forward<A>(args)...)
    {
    }

    bool Load() override { return wf::script::CallBoolHook(*this, "Load", false); }
    void Unload() override { wf::script::CallHookValue(*this, "Unload"); }
    void FadeIn() override { wf::script::CallHookValue(*this, "FadeIn"); }
    void FadeOut() override { wf::script::CallHookValue(*this, "FadeOut"); }

    bool onUpdate(float dt) override
    {
        wf::script::CallResult r = wf::script::CallHookValue(*this, "onUpdate", dt);
        return !r.ok() || luabind::type(r.value) != LUA_TBOOLEAN || luabind::object_cast<bool>(r.value);
    }
    bool onLeftMouseDown(float x, float y) override
    {
        return wf::script::CallBoolHook(*this, "onLeftMouseDown", false, x, y);
    }
    bool onLeftMouseUp(float x, float y) override { return wf::script::CallBoolHook(*this, "onLeftMouseUp", false, x, y); }
    bool onRightMouseDown(float x, float y) override
    {
        return wf::script::CallBoolHook(*this, "onRightMouseDown", false, x, y);
    }
    bool onRightMouseUp(float x, float y) override
    {
        return wf::script::CallBoolHook(*this, "onRightMouseUp", false, x, y);
    }
    bool onKeyDown(int32_t key) override { return wf::script::CallBoolHook(*this, "onKeyDown", false, key); }
    bool onKeyUp(int32_t key) override { return wf::script::CallBoolHook(*this, "onKeyUp", false, key); }
    bool onEnter() override { return wf::script::CallBoolHook(*this, "onEnter", false); }
    bool onLeave() override { return wf::script::CallBoolHook(*this, "onLeave", false); }

    // How a hook's log line names the screen.
    std::string DescribeForHooks() const { return "screen \"" + std::string(this->GetName()) + "\""; }
};

// The engine defaults of the hooks, called by luabind when the Lua class does
// not define the method (a plain call of the virtual would come back to Lua).
struct ScriptedScreenDefaults {
    static bool Load(ScriptedScreen* self) { return self->ScriptedScreen::Load(); }
    static void Unload(ScriptedScreen* self) { self->Screen::Unload(); }
    static void FadeIn(ScriptedScreen* self) { self->Screen::FadeIn(); }
    static void FadeOut(ScriptedScreen* self) { self->Screen::FadeOut(); }
    static bool onUpdate(ScriptedScreen* self, float dt) { return self->ScriptedScreen::onUpdate(dt); }
    static bool onLeftMouseDown(ScriptedScreen* self, float x, float y)
    {
        return self->ScriptedScreen::onLeftMouseDown(x, y);
    }
    static bool onLeftMouseUp(ScriptedScreen* self, float x, float y) { return self->ScriptedScreen::onLeftMouseUp(x, y); }
    static bool onRightMouseDown(ScriptedScreen* self, float x, float y)
    {
        return self->ScriptedScreen::onRightMouseDown(x, y);
    }
    static bool onRightMouseUp(ScriptedScreen* self, float x, float y)
    {
        return self->ScriptedScreen::onRightMouseUp(x, y);
    }
    static bool onKeyDown(ScriptedScreen* self, int32_t key) { return self->ScriptedScreen::onKeyDown(key); }
    static bool onKeyUp(ScriptedScreen* self, int32_t key) { return self->ScriptedScreen::onKeyUp(key); }
    static bool onEnter(ScriptedScreen* self) { return self->ScriptedScreen::onEnter(); }
    static bool onLeave(ScriptedScreen* self) { return self->ScriptedScreen::onLeave(); }
};

}  // namespace gf
