/*
 * Draws a text with a font from the resource cache and, when editable, changes it by typed keys. A
 * key goes to the base control first, then removes the last character, performs the action or adds
 * an accepted character; both edits build a copy and pass it to SetText, which stores it and posts
 * the change. Drawing sets up the cached font for one text and then puts its settings back,
 * because other users of the cache may get the same font.
 */
#include "scene/gui/TextField.h"

#include "foundation/StringUtils.h"
#include "framework/Notification.h"
#include "render/Font.h"
#include "render/ResourceCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wf {
namespace {

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kDigits[] = "0123456789";
const char kSeparators[] = "()-[]_ .";

bool InTable(const char* table, int c)
{
    // Zero is kept out because strchr would find the table's terminator. Codes from 0x80 up are
    // kept out because strchr converts to char, which would turn 0x141 into 0x41, the letter A.
    return c > 0 && c < 0x80 && std::strchr(table, c) != nullptr;
}

// The letters of Latin-1 and Latin Extended-A, which the game's fonts carry:
// what French, German, Polish and their neighbours type. Times and divide are
// no letters.
bool IsLatinLetter(int c)
{
    return (c >= 0xC0 && c <= 0x17F) && c != 0xD7 && c != 0xF7;
}

}  // namespace

TextField::TextField() : TextField(ph::string()) {}

TextField::TextField(const ph::string& text) : text_(text)
{
    SetAttribute(kFontNameAttribute, ph::string("SystemFont"));
}

TextField::~TextField() = default;

void TextField::SetText(const ph::string& text)
{
    if (text == text_)
        return;
    // Stored before the post, so an observer that reads GetText() gets the new text.
    text_ = text;
    PostTextChangedNotification(NotificationCenter::Instance(), this);
}

bool TextField::Accepts(int c) const
{
    return InTable(kLetters, c) || IsLatinLetter(c) || InTable(kDigits, c) ||
           (GetAcceptsSeparatorCharacters() && InTable(kSeparators, c));
}

void TextField::TakeKey(const InputEvent& event)
{
    const ph::Pointer<TextField> self(this);  // an action may drop the tree's reference
    // Asked before the base handles the key, because the action performed there could change the
    // answer.
    const bool keyFired = IsKeyEquivalent(event);
    GUIControl::TakeKey(event);
    // Tested after the base, so an action that disables the field also stops this key from editing
    // it.
    if (!IsEditable() || !IsEnabled())
        return;
    const int c = event.chr;
    switch (c) {
    case 8:
        if (!text_.empty()) {
            // A whole character: the text is UTF-8.
            ph::string shorter = text_;
            ph::eraseLastUtf8Character(shorter);
            SetText(shorter);
        }
        break;
    case 13:
        // A key equivalent has performed the action for this press already.
        if (!keyFired)
            PerformAction();
        break;
    case 27:
    case 0:
        break;
    default: {
        if (!Accepts(c))
            break;
        ph::string longer = text_;
        // The cast loses nothing, as Accepts takes no code above 0x17F. With a limit of 5, "abcd"
        // plus é needs 6 bytes and is refused, while a plain e fits.
        ph::appendUtf8(longer, static_cast<char16_t>(c));
        // The limit is in bytes: a character that does not fit whole stays out.
        if (maxLength_ >= 0 && longer.size() > static_cast<size_t>(maxLength_))
            break;
        SetText(longer);
        break;
    }
    }
}

pr::Font* TextField::GetFont() const
{
    pr::ResourceCache* cache = pr::ResourceCache::Instance();
    return cache ? cache->GetFont(GetStringAttribute(kFontNameAttribute)) : nullptr;
}

void TextField::render()
{
    BeginClip();
    if (!text_.empty() || IsEditable())
        if (pr::Font* font = GetFont())
            DrawText(font);
    EndClip();
}

void TextField::DrawText(pr::Font* font)
{
    const ph::Rect placed = GetPlacedRect();
    const float X = placed.minX(), Y = placed.minY();
    const float W = placed.width(), H = placed.height();
    const float fs = GetNumberAttribute(kFontSizeAttribute, 1.0f);
    // A zero or broken size divides the box placement: nothing sensible to draw.
    if (!(fs != 0.0f) || !std::isfinite(fs))
        return;
    const int a = GetAlignmentAttribute(pr::Font::ALIGN_CENTER | pr::Font::ALIGN_MIDDLE);

    const float savedScale = font->GetScale(), savedProportion = font->GetProportion();
    const float savedRotation = font->GetRotation(), savedTracking = font->GetTracking();
    const float savedSpacing = font->GetSpacing();
    const uint32_t savedColor = font->GetColor();
    font->SetScale(fs);
    font->SetProportion(fontProportion_);
    font->SetRotation(fontAngle_);
    font->SetTracking(fontTracking_);
    font->SetSpacing(fontSpacing_);

    // colorAccept_ under the mouse comes first, then colorDef_, then the font's own colour, the
    // only one faded here by the global opacity. kColorNotSet equals opaque white, so setting that
    // value passes on to the next choice.
    uint32_t color;
    if ((state_ & kGUIMouseOver) && colorAccept_ != kColorNotSet) {
        color = colorAccept_;
    } else if (colorDef_ != kColorNotSet) {
        color = colorDef_;
    } else {
        const float alpha = static_cast<float>(savedColor >> 24) * GetGlobalOpacity();
        color = (savedColor & 0x00FFFFFF) | (static_cast<uint32_t>(alpha) << 24);
    }
    font->SetColor(color);

    // Always through a format of our own: the text is drawn literally.
    const char* format = IsEditable() ? "%s|" : "%s";
    if (W == 0.0f || H == 0.0f) {
        const float lines = static_cast<float>(std::count(text_.begin(), text_.end(), '\n') + 1);
        // Half the height of all lines, by which the text is raised from the middle: line height
        // 20, size 1 and three lines give 30.
        const float half = font->GetLineHeight() * fs * lines * 0.5f;
        float x = X + W * 0.5f, y = Y + H * 0.5f - half;
        if (!IsEditable()) {
            x = std::floor(x);
            y = std::floor(y);
        }
        font->Print(x, y, a, format, text_.c_str());
    } else {
        const float Ws = W * scale_.x, Hs = H * scale_.y;
        // With X = 0, W = 100, scale 1, size 2 and centring, bx is 50 - 25 = 25. Centre wins over
        // right, and middle over bottom, when both bits are set; with neither, the box starts at X
        // or Y.
        float bx = X, by = Y;
        if ((a & pr::Font::ALIGN_CENTER) != 0)
            bx = X + W * 0.5f - Ws * 0.5f / fs;
        else if ((a & pr::Font::ALIGN_RIGHT) != 0)
            bx = X + W - Ws / fs;
        if ((a & pr::Font::ALIGN_MIDDLE) != 0)
            by = Y + H * 0.5f - Hs * 0.5f / fs;
        else if ((a & pr::Font::ALIGN_BOTTOM) != 0)
            by = Y + H - Hs / fs;
        font->PrintInBox(bx, by, Ws, Hs, a, format, text_.c_str());
    }

    font->SetProportion(savedProportion);
    font->SetRotation(savedRotation);
    font->SetColor(savedColor);
    font->SetScale(savedScale);
    font->SetTracking(savedTracking);
    font->SetSpacing(savedSpacing);
}

float TextField::GetRealStringHeight()
{
    pr::Font* font = GetFont();
    if (!font)
        return 0.0f;
    const float fs = GetNumberAttribute(kFontSizeAttribute, 1.0f);
    const float saved = font->GetScale();
    // The measured height depends on the font's scale, so the field's size is set for this call
    // only.
    font->SetScale(fs);
    const float height = font->GetTextHeightInBox(rect_.width() * scale_.x, text_.c_str());
    font->SetScale(saved);
    return height;
}

}  // namespace wf
