#pragma once
#include "foundation/String.h"
#include "scene/gui/GUIControl.h"

#include <cstdint>

namespace pr {
class Font;
}

namespace wf {

// The engine's text control: a caption drawn with a bitmap font inside the
// control's rectangle and, when editable, a one-line input box that takes
// every character typed while input reaches it (letters, digits and, when
// allowed, a few separators), edits at the end of its text (UTF-8) and
// performs its action on Enter.
// Owns its text and font settings; the font itself is the cache's and is
// changed only for the length of one draw.
class TextField : public GUIControl {
public:
    enum Flags : uint32_t {
        kEditable = 1,
        kAcceptsSeparators = 2,
    };
    static const uint32_t kColorNotSet = 0xFFFFFFFF;

    TextField();
    explicit TextField(const ph::string& text);
    ~TextField() override;

    // The key equivalent, then, while editable and enabled, the key's character.
    void TakeKey(const InputEvent& event) override;
    void render() override;
    bool AcceptsKeyInput() override { return IsEditable(); }

    const ph::string& GetText() const { return text_; }
    // Posts "TextChanged" when the text changes; not limited by the length limit.
    void SetText(const ph::string& text);
    bool IsEditable() const { return (flags_ & kEditable) != 0; }
    void SetEditable(bool on) { setFieldFlag(kEditable, on); }
    bool GetAcceptsSeparatorCharacters() const { return (flags_ & kAcceptsSeparators) != 0; }
    void SetAcceptsSeparatorCharacters(bool on) { setFieldFlag(kAcceptsSeparators, on); }
    // In bytes; negative means no limit.
    int32_t GetMaxLength() const { return maxLength_; }
    void SetMaxLength(int32_t length) { maxLength_ = length; }
    void SetColorAccept(uint32_t color) { colorAccept_ = color; }
    void SetColorDef(uint32_t color) { colorDef_ = color; }
    uint32_t GetColorAccept() const { return colorAccept_; }
    uint32_t GetColorDef() const { return colorDef_; }
    void SetFontTracking(float v) { fontTracking_ = v; }
    void SetFontSpacing(float v) { fontSpacing_ = v; }
    void SetFontAngle(float v) { fontAngle_ = v; }
    void SetFontProportion(float v) { fontProportion_ = v; }

    // Height of the text word-wrapped to the field's width at the field's font size.
    float GetRealStringHeight();

    // Whether typing may add the character (a UTF-16 code): the ASCII letters
    // and digits, the letters of Latin-1 and Latin Extended-A, and the
    // separators while they are allowed.
    bool Accepts(int c) const;

private:
    void setFieldFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    // The "Font name" attribute from the cache; null without a cache.
    pr::Font* GetFont() const;
    void DrawText(pr::Font* font);

    uint32_t colorAccept_ = kColorNotSet;
    uint32_t colorDef_ = kColorNotSet;
    float fontProportion_ = 1.0f;
    float fontAngle_ = 0.0f;
    uint32_t flags_ = kAcceptsSeparators;
    ph::string text_;
    int32_t maxLength_ = -1;
    float fontTracking_ = 0.0f;
    float fontSpacing_ = 1.0f;
};

}  // namespace wf
