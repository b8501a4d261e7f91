/*
 * Runs a picture button from state to screen. The update turns the enabled, switch, press and
 * hover state into a frame number, the transform update fits the bounds to the picture and places
 * a waiting caption, and the draw stretches the chosen frame over the screen rectangle. Hit
 * testing uses that same rectangle, so it is as fresh as the last transform update. Releasing the
 * left button ends the press and, on an enabled button, plays the sound and calls the action.
 */
#include "app/widgets/SimpleButton.h"

#include "app/widgets/SimpleLabel.h"
#include "app/widgets/WidgetDrawing.h"
#include "audio/AudioManager.h"
#include "audio/AudioTrack.h"
#include "render/Sprite.h"
#include "scene/gui/GUIHost.h"

#include <algorithm>
#include <cstdint>

SimpleButton::SimpleButton(const ph::string& name)
{
    SetName(name);
    // Held apart from the child list as well, so it dies once, with the button.
    caption_ = new SimpleLabel("caption:" + name);
    // The member pointer and the child list hold the caption now, so the creation reference is
    // given back.
    caption_->Release();
    caption_->SetTextColor(255, 0, 0, 0);
    caption_->SetBgColor(0, 0, 0, 0);
    caption_->Hide();
    caption_->Disable();
    caption_->SetIgnoresMouse(true);
    caption_->SetSuspended(true);
    Add(caption_.get());
}

SimpleButton::~SimpleButton() = default;

void SimpleButton::SetTexture(const ph::string& textureName, int normal, int pressed, int over, int disabled)
{
    texture_ = new pr::Animation(textureName);
    texture_->Release();  // the pointer holds it now
    // Negative frame numbers alone must not leave zero frames to divide by, nor
    // a script's INT32_MAX overflow the count.
    const int64_t highest = std::max({normal, pressed, over, disabled});
    // Frames 0, 2, 1 and 3 have 3 as the highest, which makes 4 frames, each 32 high in a picture
    // 128 high. Four times -1 gives 0, raised to 1.
    const int frameCount = static_cast<int>(std::min<int64_t>(std::max<int64_t>(1, highest + 1), INT32_MAX));
    float x = 0, y = 0, w = 0, h = 0;
    // Read before the rectangle is cut down to one frame below: the frame height comes from the
    // whole picture's height.
    texture_->GetTextureRect(&x, &y, &w, &h);
    const float frameHeight = h / static_cast<float>(frameCount);
    texture_->SetFrames(frameCount);
    texture_->SetHotSpot(w * 0.5f, frameHeight * 0.5f);
    texture_->SetTextureRect(0.0f, 0.0f, w, frameHeight);
    SetHotSpot(w * 0.5f, frameHeight * 0.5f);
    SetBounds(0.0f, 0.0f, w, frameHeight);
    normalFrame_ = normal;
    pressedFrame_ = pressed;
    overFrame_ = over;
    disabledFrame_ = disabled;
    currentFrame_ = normal;
}

SimpleLabel* SimpleButton::GetCaption()
{
    setFlag(kCaptionPending, true);
    // Placing the caption waits for a transform update; ask for one, or a button
    // that never moves again would keep its caption at its corner.
    SetTransformDirty();
    return caption_.get();
}

void SimpleButton::SetActionSound(const ph::string& name)
{
    actionSound_ = wf::AudioManager::Instance()->GetSound(name);
}

void SimpleButton::followMouse()
{
    const ph::Vector<float> mouse = wf::GetGUIHost()->GetMousePos();
    // Half the size plus one pixel keeps the button's box clear of the mouse point. With the mouse
    // at (100, 100), a 40 by 20 button goes to (121, 89). The size is the one from the last placed
    // screen rectangle.
    SetXY(mouse.x + screenRect_.width() * 0.5f + 1.0f, mouse.y - (screenRect_.height() * 0.5f + 1.0f));
}

void SimpleButton::attachToMouse()
{
    setFlag(kAttachedToMouse, true);
    followMouse();
}

bool SimpleButton::update(float dt)
{
    // The first match wins: a disabled switch shows the disabled frame, and an enabled one ignores
    // press and hover.
    if (!IsEnabled())
        currentFrame_ = disabledFrame_;
    else if (buttonFlags_ & kSwitchMode)
        currentFrame_ = switchOn_ ? pressedFrame_ : normalFrame_;
    else if (state_ & wf::kGUILeftPressed)
        currentFrame_ = pressedFrame_;
    else if (state_ & wf::kGUIMouseOver)
        currentFrame_ = overFrame_;
    else
        currentFrame_ = normalFrame_;
    if (buttonFlags_ & kAttachedToMouse)
        followMouse();
    return MorvaleGUIElement::update(dt);
}

void SimpleButton::render()
{
    if (!texture_)
        return;
    const float opacity = GetGlobalOpacity();
    if (opacity < 0.01f)
        return;
    // Set before drawing, because the helper copies the picture's quad as it stands at that
    // moment.
    texture_->SetFrame(currentFrame_);
    widgets::DrawStretched(*texture_, screenRect_, widgets::WithOpacity(texture_->GetColor(), opacity));
}

bool SimpleButton::UpdateTransform(int32_t frameId)
{
    const bool changed = MorvaleGUIElement::UpdateTransform(frameId);
    // Without a change the caption request stays pending, which is why asking for the caption also
    // marks the transform dirty.
    if (!changed)
        return false;
    if (texture_) {
        const hgeQuad& q = texture_->GetQuad();
        float x = 0, y = 0, w = 0, h = 0;
        texture_->GetTextureRect(&x, &y, &w, &h);
        const float xs[4] = {q.v[0].x, w, w, q.v[3].x};
        const float ys[4] = {q.v[0].y, q.v[1].y, h, h};
        const float minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const float minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        bounds_ = ph::Rect(minX, minY, maxX - minX, maxY - minY);
        // Drawn and hit on the picture's box, not on bounds a script set since.
        screenRect_ = PlaceBounds();
    }
    // Placed once per request: a caption moved afterwards stays where it was put until
    // GetCaption() is called again.
    if (buttonFlags_ & kCaptionPending) {
        caption_->UpdateTransform(frameId);
        caption_->SetXY(bounds_.width() * 0.5f, bounds_.height() * 0.5f);
        setFlag(kCaptionPending, false);
    }
    return true;
}

bool SimpleButton::HitTest(ph::Vector<float> point)
{
    if (!screenRect_.contains(point))
        return false;
    if (buttonFlags_ & kHitTestBoundsOnly)
        return true;
    return texture_ && widgets::HitsPicture(*texture_, globalTransform_, point);
}

bool SimpleButton::OnMouseLeftUp(const wf::InputEvent&)
{
    if (!action_ || !(state_ & wf::kGUILeftPressed))
        return false;
    const ph::Pointer<SimpleButton> self(this);  // the action may drop the tree's reference
    // Cleared before the action runs, so the press is already over for whatever the action does. A
    // disabled button loses its press here too, but stays silent.
    state_ &= ~uint32_t(wf::kGUILeftPressed);
    if (IsEnabled()) {
        if (wf::AudioTrack* sound = actionSound_.get()) {
            const ph::Pointer<wf::AudioTrack> hold(sound);
            sound->Stop();
            sound->Play();
        }
        // Held by its own reference, so an action that replaces the button's action does not
        // destroy the callback while it runs.
        const ph::Pointer<Callback> callback = action_;
        callback->Invoke(this);
    }
    return true;
}
