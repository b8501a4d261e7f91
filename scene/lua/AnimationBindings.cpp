/*
 * Gives Lua the sprite and animation classes and two ways to make an animation.
 * "CreateAnimationByTextureName" returns an owning holder, while "CreateAnimation" returns an
 * autoreleased object cut from a cached texture by position, size, frame count and speed. The
 * sprite class is registered first because the animation class derives from it.
 */
#include "framework/lua/LuaHolder.h"

#include "scene/lua/SceneBindings.h"

#include "foundation/AutoreleasePool.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"

namespace {

using pr::Animation;

// The returned holder is the animation's only owner: the script value keeps it.
ph::Pointer<Animation> createAnimationByTextureName(const std::string& name)
{
    // The holder has to take its reference before the creator's is released: the count goes from 1
    // to 2 here and back to 1 below. Releasing first would destroy the animation.
    ph::Pointer<Animation> animation(new Animation(name));
    animation->Release();
    return animation;
}

// Autoreleased; a name that does not load gives an animation without texture.
Animation* createAnimation(const std::string& name, float x, float y, float width, float height, int frames,
                           float fps)
{
    // Without a resource cache the texture stays null, and the animation is still created.
    pr::ResourceCache* cache = pr::ResourceCache::Instance();
    pr::Texture* texture = cache ? cache->GetTexture(name) : nullptr;
    // The script passes the rectangle before the frame count and speed, but the constructor wants
    // them after: (name, 0, 0, 32, 16, 4, 10) becomes 4 frames at 10 fps, then 0, 0, 32, 16.
    return ph::Autorelease(new Animation(texture, frames, fps, x, y, width, height));
}

}  // namespace

bool RegisterSpriteAnimationBindings(lua_State* L)
{
    // luabind looks up the base class while registering the derived one, so "Sprite" must exist
    // before the module below. A caller needs no separate call for it.
    RegisterSpriteBindings(L);
    using namespace luabind;
    module(L)[
        class_<Animation, pr::Sprite, ph::Pointer<Animation>>("Animation")
            .def("Play", &Animation::Play)
            .def("Stop", &Animation::Stop)
            .def("Resume", &Animation::Resume)
            .def("IsPlaying", &Animation::IsPlaying)
            .def("GetMode", &Animation::GetMode)
            .def("SetMode", &Animation::SetMode)
            .property("mode", &Animation::GetMode, &Animation::SetMode)
            .def("GetSpeed", &Animation::GetSpeed)
            .def("SetSpeed", &Animation::SetSpeed)
            .property("speed", &Animation::GetSpeed, &Animation::SetSpeed)
            .def("GetFrames", &Animation::GetFrames)
            .def("SetFrames", &Animation::SetFrames)
            .property("frames", &Animation::GetFrames, &Animation::SetFrames)
            .def("GetFrame", &Animation::GetFrame)
            .def("SetFrame", &Animation::SetFrame)
            .property("frame", &Animation::GetFrame, &Animation::SetFrame)
            .def("SetTextureRect", &Animation::SetTextureRect)
            .def("Rewind", &Animation::Rewind),
        def("CreateAnimationByTextureName", &createAnimationByTextureName),
        def("CreateAnimation", &createAnimation)
    ];
    return true;
}
