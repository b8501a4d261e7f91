#pragma once
#include "app/widgets/MorvaleGUIElement.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"

#include <cstdint>

namespace pr {
class Animation;
}
namespace wf {
class AudioTrack;
}

class SimpleLabel;

// A button showing one frame of a vertically stacked picture by its state
// (normal, pressed, hovered, disabled, or an on/off switch). A click plays its
// action sound and calls its action. Owns its picture, its caption label (also
// its last child) and a reference to its action sound. Can follow the mouse.
class SimpleButton : public MorvaleGUIElement {
public:
    enum Flags : uint32_t {
        kSwitchMode = 1,
        kCaptionPending = 2,
        kHitTestBoundsOnly = 4,
        kAttachedToMouse = 8,
    };

    explicit SimpleButton(const ph::string& name);
    ~SimpleButton() override;

    bool update(float dt) override;
    void render() override;
    bool UpdateTransform(int32_t frameId) override;
    // Inside the screen rectangle: always with hitTestBoundsOnly, else where the
    // picture is opaque (never without a picture).
    bool HitTest(ph::Vector<float> point) override;
    // Calls the action when the press began on this button.
    bool OnMouseLeftUp(const wf::InputEvent& event) override;

    // The picture cut into max(frames) + 1 frames stacked top to bottom.
    void SetTexture(const ph::string& textureName, int normal, int pressed, int over, int disabled);
    pr::Animation* GetTexture() const { return texture_.get(); }
    // The caption, centred on the button at the next transform update.
    SimpleLabel* GetCaption();

    void SetSwitchMode(bool on) { setFlag(kSwitchMode, on); }
    bool IsSwitch() const { return (buttonFlags_ & kSwitchMode) != 0; }
    void SetSwitch(bool on) { switchOn_ = on; }
    bool GetSwitch() const { return switchOn_; }
    void SetHitTestBoundsOnly(bool on) { setFlag(kHitTestBoundsOnly, on); }
    bool GetHitTestBoundsOnly() const { return (buttonFlags_ & kHitTestBoundsOnly) != 0; }
    // The sound bank's track of that name, or none.
    void SetActionSound(const ph::string& name);
    wf::AudioTrack* GetActionSound() const { return actionSound_.get(); }

    // Follows the mouse from now on, starting at once: its centre half its size
    // plus one pixel right of and above the mouse.
    void attachToMouse();
    void detachFromMouse() { setFlag(kAttachedToMouse, false); }
    bool IsAttachedToMouse() const { return (buttonFlags_ & kAttachedToMouse) != 0; }

    int GetCurrentFrame() const { return currentFrame_; }
    uint32_t GetButtonFlags() const { return buttonFlags_; }

private:
    void setFlag(uint32_t bit, bool on) { buttonFlags_ = on ? (buttonFlags_ | bit) : (buttonFlags_ & ~bit); }
    void followMouse();

    uint32_t buttonFlags_ = 0;
    int32_t currentFrame_ = 0;
    int32_t normalFrame_ = 0;
    int32_t pressedFrame_ = 0;
    int32_t overFrame_ = 0;
    int32_t disabledFrame_ = 0;
    ph::Pointer<pr::Animation> texture_;
    ph::Pointer<SimpleLabel> caption_;
    bool switchOn_ = false;
    ph::Pointer<wf::AudioTrack> actionSound_;
};
