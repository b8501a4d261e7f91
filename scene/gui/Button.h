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

class TextField;

// The engine's push button: shows one frame of its picture chosen by its state
// (normal, mouse over, pressed, disabled), carries five text-field captions as
// children (one per state and a hint) and is hit where its picture is opaque.
// Owns a reference to each caption besides the tree's, and its picture.
class Button : public GUIControl {
public:
    // The texture's layout: one frame, or four frames stacked top to bottom.
    enum ButtonMode { kSingleFrame = 0, kFourStates = 1 };

    Button(const ph::string& name, const ph::string& textureName);
    ~Button() override;

    bool update(float dt) override;
    void render() override;
    bool UpdateTransform(int32_t frameId) override;
    // The picture's alpha at the point; never hit without a picture.
    bool HitTest(ph::Vector<float> point) override;

    TextField* GetCaption() const { return caption_; }
    TextField* GetCaptionMouseOver() const { return captionMouseOver_; }
    TextField* GetCaptionMouseDown() const { return captionMouseDown_; }
    TextField* GetCaptionDisable() const { return captionDisable_; }
    TextField* GetHint() const { return hint_; }

    ph::string GetTitle() const;
    // Every caption but the hint.
    void SetTitle(const ph::string& text);

    // The mode is not applied again: call SetMode after changing the picture.
    void SetTexture(const ph::string& textureName);
    // Null clears the picture.
    void SetTexture(pr::Animation* animation);
    pr::Animation* GetTexture() const { return texture_.get(); }
    // Other values than 0 and 1 are stored and lay nothing out.
    void SetMode(int mode);
    int GetMode() const { return mode_; }

    const ph::Vector<float>* GetCorners() const { return corners_; }

private:
    int mode_ = kSingleFrame;
    TextField* caption_ = nullptr;
    TextField* captionMouseOver_ = nullptr;
    TextField* captionMouseDown_ = nullptr;
    TextField* captionDisable_ = nullptr;
    TextField* hint_ = nullptr;
    ph::Pointer<pr::Animation> texture_;
    ph::Vector<float> corners_[4];
};

}  // namespace wf
