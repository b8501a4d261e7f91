#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "scene/gui/GUIControl.h"

#include <cstdint>

namespace pr {
class Animation;
}

namespace wf {

// A value between 0 and 1 shown as a picture filled from the left inside the
// control's rectangle, with a background picture drawn over it. Owns both
// pictures.
class ProgressBar : public GUIControl {
public:
    ProgressBar() = default;
    ~ProgressBar() override;

    void render() override;

    float GetValue() const { return value_; }
    // Clamped to [0, 1]; NaN counts as 0.
    void SetValue(float value);
    float GetProgress() const { return GetValue(); }
    void SetProgress(float value) { SetValue(value); }
    float GetVerticalMargin() const { return verticalMargin_; }
    void SetVerticalMargin(float margin) { verticalMargin_ = margin; }
    float GetHorizontalMargin() const { return horizontalMargin_; }
    void SetHorizontalMargin(float margin) { horizontalMargin_ = margin; }

    void SetBackgroundTexture(const ph::string& textureName);
    void SetProgressTexture(const ph::string& textureName);
    pr::Animation* GetBackground() const { return background_.get(); }
    pr::Animation* GetProgressPicture() const { return progress_.get(); }

protected:
    float value_ = 0.0f;
    float verticalMargin_ = 0.0f;
    float horizontalMargin_ = 0.0f;
    ph::Pointer<pr::Animation> background_;
    ph::Pointer<pr::Animation> progress_;
};

// A progress bar with a knob that the player drags along it, horizontally or
// vertically: the drag sets the value and performs the action when it ends, and
// on every move when the slider is continuous. Owns its knob picture and its
// own background picture (stored, not drawn). While a drag lasts the
// application's mouse tracking holds a reference to the slider.
class Slider : public ProgressBar {
public:
    enum Flags : uint32_t {
        kHorizontal = 1,
        kContinuous = 2,
        kDragging = 4,
    };

    Slider() = default;
    ~Slider() override;

    void render() override;
    // Starts a drag when enabled; consumed in every case.
    bool OnMouseLeftDown(const InputEvent& event) override;

    int32_t GetKnobSize() const { return knobSize_; }
    void SetKnobSize(int32_t size) { knobSize_ = size; }
    bool IsContinuous() const { return (sliderFlags_ & kContinuous) != 0; }
    void SetContinuous(bool on) { setSliderFlag(kContinuous, on); }
    bool IsHorizontal() const { return (sliderFlags_ & kHorizontal) != 0; }
    void SetHorizontal(bool on) { setSliderFlag(kHorizontal, on); }
    bool IsDragging() const { return (sliderFlags_ & kDragging) != 0; }

    // The slider's own background: stored, never drawn.
    void SetBackgroundTexture(const ph::string& textureName);
    pr::Animation* GetSliderBackground() const { return sliderBackground_.get(); }
    pr::Animation* GetKnobTexture() const { return knob_.get(); }
    void SetKnobTexture(const ph::string& textureName);
    void SetKnobTexture(pr::Animation* animation) { knob_ = animation; }

    // Where the knob's centre is drawn for the current value.
    ph::Vector<float> GetKnobCenter() const;

    // The drag's tracking callbacks (mouse position in design coordinates).
    void DragMoved(ph::Vector<float> mouse);
    void DragEnded(ph::Vector<float> mouse);

private:
    void setSliderFlag(uint32_t bit, bool on) { sliderFlags_ = on ? (sliderFlags_ | bit) : (sliderFlags_ & ~bit); }

    uint32_t sliderFlags_ = kHorizontal;
    int32_t knobSize_ = 0;
    ph::Pointer<pr::Animation> sliderBackground_;
    ph::Pointer<pr::Animation> knob_;
};

}  // namespace wf
