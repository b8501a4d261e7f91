/*
 * Draws a value between 0 and 1 as a stretched picture under a background, and lets a mouse drag
 * change it through a knob. A press hands the host two callback objects; moves turn the mouse
 * position into a value by the reverse of the mapping that places the knob, and the release ends
 * the drag. Both classes share value_, which SetValue keeps in range for the drawing. Pictures may
 * be absent, so rendering tests for them first.
 */
#include "scene/gui/ProgressBar.h"

#include "render/Sprite.h"
#include "scene/gui/GUIHost.h"

#include <cmath>

namespace wf {
namespace {

ph::Pointer<pr::Animation> NewAnimation(const ph::string& textureName)
{
    ph::Pointer<pr::Animation> animation(new pr::Animation(textureName));
    animation->Release();  // the creation reference: the pointer holds it now
    return animation;
}

// A tracking callback that keeps its slider alive until the drag ends, so a
// slider dropped by a script mid-drag is never called after its deletion.
class SliderDrag : public InvocationArg<ph::Vector<float>> {
public:
    using Method = void (Slider::*)(ph::Vector<float>);
    SliderDrag(Slider* slider, Method method) : slider_(slider), method_(method) {}
    ph::RefCounter* GetTarget() override { return slider_.get(); }
    void Invoke(ph::Vector<float> mouse) override
    {
        // The method may perform the slider's action, which could lead to the tracking dropping
        // this callback. The two local references keep callback and slider alive until the method
        // returns.
        const ph::Pointer<InvocationArg<ph::Vector<float>>> self(this);
        const ph::Pointer<Slider> slider = slider_;
        (slider.get()->*method_)(mouse);
    }

private:
    ph::Pointer<Slider> slider_;
    Method method_;
};

}  // namespace

ProgressBar::~ProgressBar() = default;

void ProgressBar::SetValue(float value)
{
    if (!(value > 0.0f))
        value = 0.0f;  // NaN too
    else if (value > 1.0f)
        value = 1.0f;
    if (value != value_)
        value_ = value;
}

void ProgressBar::SetBackgroundTexture(const ph::string& textureName)
{
    background_ = NewAnimation(textureName);
}

void ProgressBar::SetProgressTexture(const ph::string& textureName)
{
    progress_ = NewAnimation(textureName);
}

void ProgressBar::render()
{
    BeginClip();
    const ph::Rect placed = GetPlacedRect();
    const float X = placed.minX(), Y = placed.minY(), W = placed.width(), H = placed.height();
    const float o = GetGlobalOpacity();
    if (progress_) {
        // The margins are totals for both sides, so half goes to each. With W = 200, a horizontal
        // margin of 10 and a value of 0.5, the picture runs from X + 5 to X + 100.
        const float x1 = X + horizontalMargin_ * 0.5f, y1 = Y + verticalMargin_ * 0.5f;
        progress_->RenderStretchedWithAlpha(x1, y1, x1 + value_ * (W - horizontalMargin_),
                                            y1 + (H - verticalMargin_), o);
    }
    if (background_)
        background_->RenderStretchedWithAlpha(X, Y, X + W, Y + H, o);
    EndClip();
}

Slider::~Slider() = default;

void Slider::SetBackgroundTexture(const ph::string& textureName)
{
    sliderBackground_ = NewAnimation(textureName);
}

void Slider::SetKnobTexture(const ph::string& textureName)
{
    knob_ = NewAnimation(textureName);
}

ph::Vector<float> Slider::GetKnobCenter() const
{
    // The travel is the length less one knob. With width 200, knob 20 and value 0.25, the centre
    // stands at 10 + 180 * 0.25 = 55 from the left.
    const ph::Rect placed = GetPlacedRect();
    const float k = static_cast<float>(knobSize_);
    if (IsHorizontal())
        return ph::Vector<float>(placed.minX() + k * 0.5f + (placed.width() - k) * value_,
                                 placed.minY() + placed.height() * 0.5f);
    return ph::Vector<float>(placed.minX() + placed.width() * 0.5f,
                             placed.minY() + k * 0.5f + (placed.height() - k) * value_);
}

void Slider::render()
{
    ProgressBar::render();
    if (knob_) {
        const ph::Vector<float> c = GetKnobCenter();
        knob_->RenderWithAlpha(c.x, c.y, GetGlobalOpacity());
    }
}

bool Slider::OnMouseLeftDown(const InputEvent&)
{
    if (!IsEnabled())
        return true;
    GUIHost* host = GetGUIHost();
    if (host->IsTrackingMouse())
        return true;  // another drag owns the mouse
    sliderFlags_ |= kDragging;
    ph::Pointer<GUIHost::PointCallback> move(new SliderDrag(this, &Slider::DragMoved));
    move->Release();
    ph::Pointer<GUIHost::PointCallback> end(new SliderDrag(this, &Slider::DragEnded));
    end->Release();
    host->TrackMouse(move.get(), end.get());
    return true;
}

void Slider::DragMoved(ph::Vector<float> mouse)
{
    if (!InputReaches())
        return;  // its screen is leaving
    const ph::Rect placed = GetPlacedRect();
    const float k = static_cast<float>(knobSize_);
    // Undoes GetKnobCenter: with width 200 and knob 20, a mouse 55 from the left gives (55 - 10) /
    // 180 = 0.25. Beyond an end the result leaves 0 to 1 and SetValue clamps it.
    const float value = IsHorizontal() ? ((mouse.x - placed.minX()) - k * 0.5f) / (placed.width() - k)
                                       : ((mouse.y - placed.minY()) - k * 0.5f) / (placed.height() - k);
    // A knob as long as the bar leaves no travel: the value stays.
    if (std::isfinite(value))
        SetValue(value);
    if (IsContinuous() && IsEnabled())
        PerformAction();
}

void Slider::DragEnded(ph::Vector<float>)
{
    // Cleared before the action, so the action sees IsDragging() false, and cleared even when a
    // disabled slider skips the action.
    sliderFlags_ &= ~uint32_t(kDragging);
    if (IsEnabled() && InputReaches())
        PerformAction();
}

}  // namespace wf
