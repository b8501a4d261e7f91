#pragma once
// The scene's base binding sets, for the script suites built on them.
// Header-only: only suites that link the scene bindings include it.
#include "foundation/lua/FoundationBindings.h"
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

}  // namespace test
