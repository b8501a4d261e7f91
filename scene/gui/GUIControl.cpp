/*
 * Implements what the controls share: clicks, the key equivalent, sounds, named attributes, the
 * covered rectangle and clipping around drawing. A left press only sets a bit in the state word;
 * the release decides whether it was a click, and both a click and the key equivalent lead to
 * PerformAction. Leaving the control clears the pressed bits in the base class, so a press dragged
 * out and back doesn't click. Subclasses bracket their drawing with BeginClip and EndClip.
 */
#include "scene/gui/GUIControl.h"

#include "audio/AudioManager.h"
#include "audio/AudioTrack.h"

#include <cmath>

namespace wf {

const ph::string kFontNameAttribute = "Font name";
const ph::string kFontSizeAttribute = "Font size";
const ph::string kTextAlignmentAttribute = "Text alignment";

GUIControl::~GUIControl() = default;

void GUIControl::TakeKey(const InputEvent& event)
{
    if (IsKeyEquivalent(event))
        PerformAction();
}

bool GUIControl::IsKeyEquivalent(const InputEvent& event) const
{
    // An unset key equivalent is -1 and can't match, since 0 and below are refused first.
    return keyEquivalent_ > 0 && event.key == keyEquivalent_ && !(event.flags & InputEvent::kRepeat);
}

ph::Rect GUIControl::GetPlacedRect() const
{
    // Scale reaches the origin but not the size: under a transform that doubles and then moves by
    // (200, 100), the rectangle (10, 20, 100, 30) becomes (220, 140, 100, 30).
    return ph::Rect(globalTransform_.applyToPoint(rect_.origin), rect_.size);
}

bool GUIControl::HitTest(ph::Vector<float> point)
{
    return GetPlacedRect().contains(point);
}

void GUIControl::OnPositionChanged(const ph::Vector<float>& oldPosition)
{
    // The rectangle is kept in the control's own space, so it follows the
    // position through the transform; copying the position into its origin
    // as well would place a control moved to (x, y) at (2x, 2y).
    Element::OnPositionChanged(oldPosition);
}

void GUIControl::OnAttributeChanged(const ph::string&) {}

void GUIControl::Restart(AudioTrack* track)
{
    if (!track)
        return;
    const ph::Pointer<AudioTrack> hold(track);
    track->Stop();
    track->Play();
}

bool GUIControl::OnMouseLeftDown(const InputEvent&)
{
    state_ |= kGUILeftPressed;
    return true;
}

bool GUIControl::OnMouseLeftUp(const InputEvent&)
{
    // The callback may drop the last other reference, and state_ is still written after it
    // returns.
    const ph::Pointer<GUIControl> self(this);
    if ((state_ & kGUILeftPressed) && (state_ & kGUIEnabled)) {
        if (action_)
            PerformAction();
        Restart(overSound_.get());
    }
    state_ &= ~uint32_t(kGUILeftPressed);
    return true;
}

bool GUIControl::OnMouseRightDown(const InputEvent&)
{
    state_ |= kGUIRightPressed;
    return true;
}

bool GUIControl::OnMouseRightUp(const InputEvent&)
{
    const ph::Pointer<GUIControl> self(this);
    if ((state_ & kGUIRightPressed) && rightAction_ && (state_ & kGUIEnabled)) {
        // Held locally because the callback may replace rightAction_ while it runs.
        const ph::Pointer<Callback> callback = rightAction_;
        callback->Invoke(this);
    }
    state_ &= ~uint32_t(kGUIRightPressed);
    return true;
}

void GUIControl::PerformAction()
{
    if (!IsEnabled())
        return;
    const ph::Pointer<GUIControl> self(this);
    Restart(actionSound_.get());
    if (action_) {
        const ph::Pointer<Callback> callback = action_;
        callback->Invoke(this);
    }
}

void GUIControl::SetActionSound(const ph::string& trackName)
{
    actionSound_ = AudioManager::Instance()->GetSound(trackName);
}

void GUIControl::SetOverSound(const ph::string& trackName)
{
    overSound_ = AudioManager::Instance()->GetSound(trackName);
}

void GUIControl::SetAttribute(const ph::string& name, float value)
{
    // Numbers and strings live in separate maps, so setting one kind leaves a value of the other
    // kind under the same name alone. The value is stored before the hook runs, so an override
    // reads the new one.
    numberAttributes_[name] = value;
    OnAttributeChanged(name);
}

void GUIControl::SetAttribute(const ph::string& name, const ph::string& value)
{
    stringAttributes_[name] = value;
    OnAttributeChanged(name);
}

float GUIControl::GetNumberAttribute(const ph::string& name, float fallback) const
{
    auto it = numberAttributes_.find(name);
    return it == numberAttributes_.end() ? fallback : it->second;
}

ph::string GUIControl::GetStringAttribute(const ph::string& name) const
{
    auto it = stringAttributes_.find(name);
    return it == stringAttributes_.end() ? ph::string() : it->second;
}

int GUIControl::GetAlignmentAttribute(int fallback) const
{
    auto it = numberAttributes_.find(kTextAlignmentAttribute);
    if (it == numberAttributes_.end())
        return fallback;
    // Converting NaN or a value beyond int is undefined: such a value counts as missing.
    const float v = it->second;
    // Written as a negation so that NaN, which fails both comparisons, takes the fallback.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return fallback;
    return static_cast<int>(v);
}

void GUIControl::BeginClip()
{
    clipApplied_ = false;
    if (!IsClippingEnabled())
        return;
    if (pr::RenderContext* context = pr::RenderContext::Instance()) {
        context->ApplyClipRect(GetClippingRect());
        // EndClip goes by this flag and not by IsClippingEnabled, so turning clipping off during
        // the drawing still resets the rectangle applied here.
        clipApplied_ = true;
    }
}

void GUIControl::EndClip()
{
    if (!clipApplied_)
        return;
    clipApplied_ = false;
    if (pr::RenderContext* context = pr::RenderContext::Instance())
        context->ResetClipRect();
}

}  // namespace wf
