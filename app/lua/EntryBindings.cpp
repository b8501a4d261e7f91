/*
 * Prepares a Lua state for the game in two steps that RunGame takes in this order: first the
 * script classes and functions are registered, then the command-line options become global
 * variables. Both happen before the start-up chunk and the main script run, so either script can
 * use the classes and read the options. The options only set globals here; acting on them is left
 * to whoever reads them.
 */
#include "framework/lua/LuaHolder.h"

#include "app/lua/EntryBindings.h"

#include "app/physics/lua/KestrunePhysWorldBindings.h"
#include "app/profiles/lua/ProfileBindings.h"
#include "app/widgets/lua/WidgetBindings.h"
#include "audio/lua/AudioBindings.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/app/lua/AppBindings.h"
#include "framework/application/lua/ApplicationBindings.h"
#include "framework/lua/LocalizationBindings.h"
#include "game/core/lua/GameCoreBindings.h"
#include "game/objects/lua/GameObjectsBindings.h"
#include "game/physics/lua/PhysicsBindings.h"
#include "game/tasks/lua/TaskBindings.h"
#include "scene/animation/lua/CompositionBindings.h"
#include "scene/gui/lua/GUIBindings.h"
#include "scene/lua/SceneBindings.h"
#include "scene/particles/lua/ParticleSystemBindings.h"
#include "video/element/lua/MovieBindings.h"

void RegisterGameBindings(lua_State* L)
{
    // The order is fixed: luabind needs every base class before its derived
    // classes. The flags are not read: a set that fails has logged why.
    RegisterRefCounterBindings(L);
    RegisterObjectBindings(L);
    RegisterCompositeObjectBindings(L);
    RegisterElementBindings(L);
    RegisterConsoleBindings(L);
    RegisterSpriteAnimationBindings(L);
    RegisterSpriteElementBindings(L);
    RegisterApplicationBindings(L);
    RegisterRenderClipperBindings(L);
    RegisterAnimatorBindings(L);
    RegisterCompositionElementBindings(L);
    RegisterCompositionSequenceBindings(L);
    RegisterTimerBindings(L);
    RegisterAudioManagerBindings(L);
    RegisterSoundElementBindings(L);
    RegisterVoiceElementBindings(L);
    RegisterAmbientElementBindings(L);
    RegisterGUIElementBindings(L);
    RegisterCursorBindings(L);
    RegisterParticleSystemBindings(L);
    RegisterMovieElementBindings(L);
    RegisterDistortionMeshBindings(L);
    RegisterWaterMeshBindings(L);
    RegisterGFAppBindings(L);
    RegisterProfileBindings(L);  // with "MorvaleApp": the game's own classes and functions
    // Must follow RegisterGFAppBindings, since "MorvaleApp" names gf::GFApp as its base. It also
    // installs the message screen pusher, without which DisplayMessage falls back to the native
    // message.
    RegisterMorvaleAppBindings(L);
    RegisterGeometryBindings(L);
    RegisterElementAnimationBindings(L);
    RegisterEventDispatcherBindings(L);
    RegisterEventBindings(L);
    RegisterScreenStackBindings(L);
    RegisterScreenBindings(L);
    RegisterGameScreenBindings(L);
    RegisterGameObjectBindings(L);
    RegisterTaskBindings(L);
    RegisterKestrunePhysWorldBindings(L);
    RegisterLogBindings(L);
    RegisterGUIEffectBindings(L);
    RegisterPulsatingEffectBindings(L);
    RegisterMorvaleGUIElementBindings(L);
    RegisterSimpleButtonBindings(L);
    RegisterSimpleLabelBindings(L);
    RegisterSimplePanelBindings(L);
    RegisterLocalizationBindings(L);
    RegisterGUIControlBindings(L);
    RegisterScrollViewBindings(L);
    RegisterProgressBarBindings(L);
    RegisterSliderBindings(L);
    RegisterTextFieldBindings(L);
    RegisterListViewBindings(L);
    RegisterButtonBindings(L);
    RegisterPhysClothBindings(L);
    RegisterPhysTreeBindings(L);
    RegisterSplitStringBindings(L);
}

void PublishOptions(lua_State* L, const std::map<std::string, std::string>& options)
{
    // This object refers to the state's global table itself, so the assignments below are visible
    // to every script run in this state.
    luabind::object globals = luabind::globals(L);
    auto has = [&](const char* name) { return options.count(name) != 0; };
    // For this option and the logo one only presence counts: whatever value came with it is
    // ignored. When absent, the global stays as it was, so in a fresh state a script sees nil
    // rather than false.
    if (has("killmusic"))
        globals["_KILL_MUSIC"] = true;
    if (has("nologo") || has("n"))
        globals["_START_WITH_LOGO"] = false;
    // The long name wins when both are given; "l" is looked up only if "loadlevel" is missing.
    auto level = options.find("loadlevel");
    if (level == options.end())
        level = options.find("l");
    // The level goes over as text: an option value of 7 arrives in Lua as the string "7", not as a
    // number.
    if (level != options.end())
        globals["_START_WITH_LEVEL"] = level->second;
    // Here the value decides: "1" publishes true, anything else, such as "0" or "true", publishes
    // false, and an absent option leaves the global unset.
    auto fullscreen = options.find("fullscreen");
    if (fullscreen != options.end())
        globals["_FULLSCREEN"] = fullscreen->second == "1";
}
