#pragma once
// The scene's base binding sets, for the script suites built on them.
// Header-only: only suites that link the scene bindings include it.
#include "foundation/lua/FoundationBindings.h"
#include "foundation/Pointer.h"
#include "framework/lua/LuaHolder.h"
#include "scene/Element.h"
#include "scene/lua/SceneBindings.h"

namespace test {

// RefCounter, Object, CompositeObject, Element, the sprite animation and
// SpriteElement, bases before the classes derived from them.
inline void RegisterSceneBindings(lua_State* L)
{
    RegisterRefCounterBindings(L);
    RegisterObjectBindings(L);
    RegisterCompositeObjectBindings(L);
    RegisterElementBindings(L);
    RegisterSpriteAnimationBindings(L);
    RegisterSpriteElementBindings(L);
}

// A new empty element that scripts see as the global "root"; the caller holds
// the only engine reference.
inline ph::Pointer<wf::Element> MakeScriptRoot(lua_State* L)
{
    ph::Pointer<wf::Element> root;
    root = new wf::Element;
    root->Release();
    luabind::globals(L)["root"] = root.get();
    return root;
}

}  // namespace test
