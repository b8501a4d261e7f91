#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/ScriptInvocation.h"
#include "game/core/EventDispatcher.h"
#include "scene/SpriteElement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pr {
class Animation;
}

namespace wf {
class Cursor;
class ParticleSystem;
}  // namespace wf

namespace gf {

class GameScreen;

// A clickable picture of a game screen: turns the mouse input that reaches it
// into named events for its listeners, shows a cursor of its own while the
// mouse is over it and can carry particle effects. Owns its particle systems
// (also its children), its listeners (through the dispatcher) and, while the
// mouse is over it, the cursor that was current before. The link to its game
// screen is plain; the screen clears it when it lets the object go.
class GameObject : public wf::SpriteElement, public EventDispatcher {
public:
    // Event types sent by the mouse handlers.
    static const char* const kLeftDown;
    static const char* const kLeftUp;
    static const char* const kRightDown;
    static const char* const kRightUp;
    static const char* const kMouseIn;
    static const char* const kMouseOut;
    // Below this global opacity the object is never under the mouse.
    static constexpr float kMinHitOpacity = 0.2f;

    explicit GameObject(const ph::string& name);
    ~GameObject() override;

    // Keeps the particle systems at the hot spot, elliptic ones over the whole picture.
    bool UpdateTransform(int32_t frameId) override;
    // Not below kMinHitOpacity; otherwise the sprite's bounds and alpha.
    bool HitTest(ph::Vector<float> point) override;

    // Each sends its event and consumes the input, listeners or not.
    bool OnMouseLeftDown(const wf::InputEvent& event) override;
    bool OnMouseLeftUp(const wf::InputEvent& event) override;
    bool OnMouseRightDown(const wf::InputEvent& event) override;
    bool OnMouseRightUp(const wf::InputEvent& event) override;
    // Also shows the cursor of cursorName (when registered).
    bool OnMouseIn(const wf::InputEvent& event) override;
    // Also puts back the cursor that entering replaced.
    bool OnMouseOut(const wf::InputEvent& event) override;

    // Out of the screen's name map and the scene: the screen removes it when it
    // still holds this very object, otherwise it only dies and leaves its parent.
    virtual void RemoveFromScreen();
    // The method of a Lua object, called with the event; the dispatcher's list
    // keeps the only reference.
    virtual void AddListener(const ph::string& type, const ph::string& method, wf::LuaRef target);

    // A particle effect drawn with the whole texture, emitting at the object.
    wf::ParticleSystem* AddParticleSystem(const ph::string& effect, const ph::string& textureName, bool elliptic);
    // Fired at once; autoreleased (the object keeps it). Elliptic effects cover
    // the object's picture from the next transform refresh on.
    wf::ParticleSystem* AddParticleSystem(const ph::string& effect, pr::Animation* animation, bool elliptic);
    // Null past the end.
    wf::ParticleSystem* GetParticleSystemByIndex(unsigned index) const;
    size_t GetParticleSystemCount() const { return particleSystems_.size(); }
    // The picture's rectangle in the object's own coordinates, also before
    // the first transform refresh.
    ph::Rect GetBounds() const;

    // Empty: no cursor change. Shown at once when the mouse is over the object.
    void SetCursorName(const ph::string& name);
    const ph::string& GetCursorName() const { return cursorName_; }
    // While the mouse is over the object with its cursor shown: the cursor to put back.
    wf::Cursor* GetSavedCursor() const { return savedCursor_.get(); }

    // Moves the object under `element`, keeping where it appears relative to
    // the element's origin, scale and angle.
    void AttachJumpTo(wf::Element* element);
    // `element` takes the object's place (position, hot spot, z) in its parent;
    // the object leaves the parent but stays in its screen's map.
    void ReplaceBy(wf::Element* element);

    // On a screen, also re-files the object under the new name there; a name
    // another object of the screen has is refused (logged).
    void SetName(const ph::string& name) override;

    GameScreen* GetScreen() const { return screen_; }
    void SetScreen(GameScreen* screen) { screen_ = screen; }
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }

private:
    bool Send(const char* type);
    void ShowCursor();
    void RestoreCursor();

    std::vector<ph::Pointer<wf::ParticleSystem>> particleSystems_;
    GameScreen* screen_ = nullptr;
    ph::string cursorName_;
    ph::Pointer<wf::Cursor> savedCursor_;
    int index_ = 0;
};

}  // namespace gf
