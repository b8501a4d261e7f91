#pragma once
#include "audio/AudioTrack.h"
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "render/RenderContext.h"
#include "scene/Element.h"
#include "scene/gui/GUIElement.h"

#include <cstdint>
#include <map>

namespace wf {


// The base of the engine's controls: a GUI pointer element (state word, click,
// enter and leave callbacks, hover cursor) and a clip-rectangle record with a
// right-click callback, an action sound and an over sound, a key equivalent, a
// tag, the rectangle it covers and named attributes (font name, font size,
// text alignment) that the subclasses read when they draw. Owns its right-click
// callback, sounds (references into the sound bank) and attributes. Draws
// nothing of its own.
class GUIControl : public GUIPointerElement<GUIControl>, public pr::RenderClipper {
public:
    GUIControl() = default;
    ~GUIControl() override;

    // The key equivalent: a key going down (not a repeat) performs the action.
    void TakeKey(const InputEvent& event) override;
    // The rectangle with its origin mapped to the screen, size unscaled.
    bool HitTest(ph::Vector<float> point) override;
    // The rectangle, in the control's own space, moves with the position.
    void OnPositionChanged(const ph::Vector<float>& oldPosition) override;
    virtual void OnAttributeChanged(const ph::string& name);
    // Brings a lazily laid-out rectangle up to date (the list's height); runs
    // first in update. Nothing here.
    virtual void UpdateLayout() {}

    // Button events are consumed even while disabled.
    bool OnMouseLeftDown(const InputEvent& event) override;
    bool OnMouseLeftUp(const InputEvent& event) override;
    bool OnMouseRightDown(const InputEvent& event) override;
    bool OnMouseRightUp(const InputEvent& event) override;

    ph::Rect GetRect() const { return rect_; }
    void SetRect(float x, float y, float width, float height) { rect_ = ph::Rect(x, y, width, height); }
    // The rectangle's origin through the global transform, its size as stored.
    ph::Rect GetPlacedRect() const;
    int32_t GetTag() const { return tag_; }
    void SetTag(int32_t tag) { tag_ = tag; }
    // A key code of the system layer; 0 or below means none.
    int32_t GetKeyEquivalent() const { return keyEquivalent_; }
    void SetKeyEquivalent(int32_t key) { keyEquivalent_ = key; }

    Callback* GetRightAction() const { return rightAction_.get(); }
    // Retains the callback and releases the one it replaces.
    void SetRightAction(Callback* callback) { rightAction_ = callback; }

    // The sound-bank track of that name; none when the bank has no such track.
    void SetActionSound(const ph::string& trackName);
    void SetOverSound(const ph::string& trackName);
    AudioTrack* GetActionSound() const { return actionSound_.get(); }
    AudioTrack* GetOverSound() const { return overSound_.get(); }

    void SetAttribute(const ph::string& name, float value);
    void SetAttribute(const ph::string& name, const ph::string& value);
    // The attribute, or `fallback` when it was never set.
    float GetNumberAttribute(const ph::string& name, float fallback) const;
    ph::string GetStringAttribute(const ph::string& name) const;
    bool HasNumberAttribute(const ph::string& name) const { return numberAttributes_.count(name) != 0; }
    // "Text alignment" as alignment bits; `fallback` when missing or not a
    // number that fits an integer.
    int GetAlignmentAttribute(int fallback) const;

    // Only while enabled: the action sound from the start, then the action.
    void PerformAction();
    // Whether the event is the key equivalent going down.
    bool IsKeyEquivalent(const InputEvent& event) const;

protected:
    // Applies and resets the clip rectangle around a subclass's drawing.
    void BeginClip();
    void EndClip();
    // Restarts a sound from its beginning.
    static void Restart(AudioTrack* track);

    std::map<ph::string, float> numberAttributes_;
    std::map<ph::string, ph::string> stringAttributes_;
    ph::Pointer<Callback> rightAction_;
    ph::Pointer<AudioTrack> actionSound_;
    ph::Pointer<AudioTrack> overSound_;
    int32_t tag_ = -1;
    int32_t keyEquivalent_ = -1;
    ph::Rect rect_;

private:
    bool clipApplied_ = false;
};

// Attribute names the controls read.
extern const ph::string kFontNameAttribute;       // "Font name"
extern const ph::string kFontSizeAttribute;       // "Font size"
extern const ph::string kTextAlignmentAttribute;  // "Text alignment"

}  // namespace wf
