/*
 * Draws a push button from one picture and reacts to the state word its base classes keep. Each
 * update turns the state into a frame and a matching caption; a changed transform recomputes the
 * four screen corners, which render copies into the quad it draws. Hit testing goes the other way,
 * taking the point back into the picture's own space to read its alpha.
 */
#include "scene/gui/Button.h"

#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "scene/gui/TextField.h"
#include "system/HGE.h"

namespace wf {

Button::Button(const ph::string& name, const ph::string& textureName)
{
    caption_ = new TextField(ph::string());
    captionMouseOver_ = new TextField(ph::string());
    captionMouseDown_ = new TextField(ph::string());
    captionDisable_ = new TextField(ph::string());
    hint_ = new TextField(ph::string());
    SetName(name);
    if (!textureName.empty()) {
        // The picture comes before the mode: without one SetMode only stores the mode, and a
        // second call with the same mode returns early.
        SetTexture(textureName);
        SetMode(kFourStates);
    }
    Add(caption_);
    Add(captionMouseOver_);
    Add(captionMouseDown_);
    Add(captionDisable_);
    Add(hint_);
    hint_->Hide();
    captionMouseOver_->Hide();
    captionMouseDown_->Hide();
    captionDisable_->Hide();
}

Button::~Button()
{
    for (TextField* caption : {caption_, captionMouseOver_, captionMouseDown_, captionDisable_, hint_})
        caption->Release();
}

ph::string Button::GetTitle() const
{
    return caption_->GetText();
}

void Button::SetTitle(const ph::string& text)
{
    caption_->SetText(text);
    captionMouseOver_->SetText(text);
    captionMouseDown_->SetText(text);
    captionDisable_->SetText(text);
}

void Button::SetTexture(const ph::string& textureName)
{
    pr::Animation* animation = new pr::Animation(textureName);
    SetTexture(animation);
    animation->Release();  // the button holds it now
}

void Button::SetTexture(pr::Animation* animation)
{
    texture_ = animation;
    if (texture_ && texture_->GetTexture())
        texture_->generateAlphaTestCache(0);
    // corners_ is recomputed only when the transform changes, so a new picture has to force that.
    SetTransformDirty();
}

void Button::SetMode(int mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    if (!texture_ || !texture_->GetTexture())
        return;
    const float W = static_cast<float>(texture_->GetTexture()->GetImageWidth());
    const float H = static_cast<float>(texture_->GetTexture()->GetImageHeight());
    if (mode == kSingleFrame) {
        texture_->SetFrames(1);
        texture_->SetTextureRect(0, 0, W, H);
        texture_->SetHotSpot(W * 0.5f, H * 0.5f);
        SetHotSpot(W * 0.5f, H * 0.5f);
        texture_->SetFrame(0);
    } else if (mode == kFourStates) {
        // A 200 by 400 texture gives four frames of 200 by 100, with the hot spot at the frame's
        // centre, (100, 50).
        texture_->SetFrames(4);
        texture_->SetTextureRect(0, 0, W, H * 0.25f);
        texture_->SetHotSpot(W * 0.5f, H * 0.125f);
        SetHotSpot(W * 0.5f, H * 0.125f);
        texture_->SetFrame(0);
    }
    SetTransformDirty();
}

bool Button::update(float dt)
{
    const bool enabled = (state_ & kGUIEnabled) != 0;
    hint_->SetVisible(enabled && (state_ & kGUIMouseOver));
    if (texture_) {
        // All four are hidden first so that exactly one shows afterwards. Without a picture this
        // block is skipped and the captions keep the visibility they had.
        caption_->Hide();
        captionMouseOver_->Hide();
        captionMouseDown_->Hide();
        captionDisable_->Hide();
        TextField* shown;
        int frame;
        // The tests run in order of precedence: a disabled button shows frame 3 even while hovered
        // or pressed, and a pressed one shows frame 2 although the hover bit may be set too.
        if (!enabled) {
            shown = captionDisable_;
            frame = 3;
        } else if (state_ & kGUILeftPressed) {
            shown = captionMouseDown_;
            frame = 2;
        } else if (state_ & kGUIMouseOver) {
            shown = captionMouseOver_;
            frame = 1;
        } else {
            shown = caption_;
            frame = 0;
        }
        shown->Show();
        if (texture_->GetFrame() != frame)
            texture_->SetFrame(frame);
    }
    return GUIControl::update(dt);
}

bool Button::UpdateTransform(int32_t frameId)
{
    const bool changed = GUIControl::UpdateTransform(frameId);
    if (changed && texture_) {
        const hgeQuad& q = texture_->GetQuad();
        float x = 0, y = 0, w = 0, h = 0;
        texture_->GetTextureRect(&x, &y, &w, &h);
        // These are local corners; the right and bottom edges come from the texture rectangle,
        // which in four-state mode is one frame's size and not the whole texture's.
        corners_[0] = ph::Vector<float>(q.v[0].x, q.v[0].y);
        corners_[1] = ph::Vector<float>(w, q.v[1].y);
        corners_[2] = ph::Vector<float>(w, h);
        corners_[3] = ph::Vector<float>(q.v[3].x, h);
        for (ph::Vector<float>& corner : corners_)
            corner = globalTransform_.applyToPoint(corner);
    }
    return changed;
}

void Button::render()
{
    BeginClip();
    if (texture_) {
        // A copy, so the picture's own quad stays in local space for the next UpdateTransform.
        hgeQuad quad = texture_->GetQuad();
        const float opacity = GetGlobalOpacity() * 255.0f;
        // Clamped to 0..255 so that the shifted value fits the alpha byte: opacity 0.5 gives
        // 127.5, cut to 127, and the colour 0x7FFFFFFF.
        const uint32_t alpha = opacity > 0.0f ? static_cast<uint32_t>(opacity > 255.0f ? 255.0f : opacity) : 0u;
        for (int i = 0; i < 4; ++i) {
            quad.v[i].x = corners_[i].x;
            quad.v[i].y = corners_[i].y;
            quad.v[i].col = (alpha << 24) | 0x00FFFFFF;
        }
        if (HGE* hge = pr::AcquireSystem()) {
            hge->Gfx_RenderQuad(&quad);
            hge->Release();
        }
    }
    EndClip();
}

bool Button::HitTest(ph::Vector<float> point)
{
    if (!texture_)
        return false;
    ph::AffineTransform inverse;
    if (!inverse.invert(globalTransform_))
        return false;  // a flattened button has no inside
    const ph::Vector<float> local = inverse.applyToPoint(point);
    return texture_->TestAlpha(local.x, local.y);
}

}  // namespace wf
