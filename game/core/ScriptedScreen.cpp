/*
 * Wraps a screen's update, entry and exit around script hooks, with entered_ making entries and
 * exits alternate.
 */
#include "game/core/ScriptedScreen.h"

#include "foundation/Pointer.h"

namespace gf {

ScriptedScreen::ScriptedScreen(const ph::string& name) : Screen(name) {}

ScriptedScreen::~ScriptedScreen() = default;

bool ScriptedScreen::update(float dt)
{
    ph::Pointer<ScriptedScreen> keep(this);  // the hook may detach the screen
    onUpdate(dt);
    return Screen::update(dt);
}

bool ScriptedScreen::Enter()
{
    if (entered_)
        return false;
    // Set before the hook runs, so an Enter call from inside onEnter returns false instead of
    // recursing.
    entered_ = true;
    return onEnter();
}

bool ScriptedScreen::Leave()
{
    if (!entered_)
        return false;
    entered_ = false;
    return onLeave();
}

}  // namespace gf
