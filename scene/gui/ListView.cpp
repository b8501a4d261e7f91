#include "scene/gui/ListView.h"

#include "foundation/Log.h"
#include "render/Font.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "scene/gui/GUIHost.h"

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

// A float truncated toward zero into int, NaN as 0 and the rest kept in range.
int32_t TruncateToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

uint32_t ScaleAlpha(uint32_t color, float factor)
{
    const float alpha = static_cast<float>(color >> 24) * factor;
    const uint32_t a = alpha > 0.0f ? static_cast<uint32_t>(alpha > 255.0f ? 255.0f : alpha) : 0u;
    return (color & 0x00FFFFFF) | (a << 24);
}

// The list's rule: an empty rectangle (0 x 0) leaves the other one; no
// overlap gives all zero.
ph::Rect Intersect(const ph::Rect& a, const ph::Rect& b)
{
    if (a.width() == 0.0f && a.height() == 0.0f)
        return b;
    if (b.width() == 0.0f && b.height() == 0.0f)
        return a;
    const float x1 = std::fmax(a.minX(), b.minX()), y1 = std::fmax(a.minY(), b.minY());
    const float x2 = std::fmin(a.maxX(), b.maxX()), y2 = std::fmin(a.maxY(), b.maxY());
    if (x1 > x2 || y1 > y2)
        return ph::Rect();
    return ph::Rect(x1, y1, x2 - x1, y2 - y1);
}

// The lines [first, last) of `count` lines that reach the rows [top, bottom]:
// line i has its box from y + i * h over h and draws up to `reach` beyond it.
// Lines that all stand at one place (h = 0) or numbers that are not finite
// give every line.
void VisibleLines(double y, double h, double reach, double top, double bottom, size_t count, size_t* first,
                  size_t* last)
{
    *first = 0;
    *last = count;
    if (h == 0.0 || !std::isfinite(y) || !std::isfinite(h) || !std::isfinite(reach) || !std::isfinite(top) ||
        !std::isfinite(bottom))
        return;
    // Line i shows when lo <= i * h <= hi.
    const double lo = top - y - std::max(0.0, h) - reach;
    const double hi = bottom - y - std::min(0.0, h) + reach;
    const double from = h > 0.0 ? std::ceil(lo / h) : std::ceil(hi / h);
    const double to = h > 0.0 ? std::floor(hi / h) : std::floor(lo / h);
    const double n = static_cast<double>(count);
    *first = static_cast<size_t>(std::clamp(from, 0.0, n));
    *last = std::max(*first, static_cast<size_t>(std::clamp(to + 1.0, 0.0, n)));
}

}  // namespace

ListView::~ListView() = default;

void ListView::AddItem(const ph::string& text, int32_t value)
{
    if (text.empty())
        return;
    ph::Pointer<ListItem> item(new ListItem(text, value));
    item->Release();
    items_.push_back(item);
    listFlags_ |= kLayoutNeeded;
}

void ListView::RemoveAllItems()
{
    selected_ = -1;
    items_.clear();
    listFlags_ |= kLayoutNeeded;
}

void ListView::SelectItem(const ph::string& text)
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->text == text) {
            selected_ = static_cast<int32_t>(i);
            return;
        }
}

void ListView::SelectItem(int32_t value)
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->value == value) {
            selected_ = static_cast<int32_t>(i);
            return;
        }
}

ph::string ListView::GetSelectedItem() const
{
    return HasSelection() ? items_[static_cast<size_t>(selected_)]->text : ph::string();
}

void ListView::SetSelectedPos(int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < items_.size())
        selected_ = index;
}

void ListView::SetLineHeight(float height)
{
    if (!std::isfinite(height)) {
        PH_LOG(1) << "ListView::SetLineHeight: " << height << " is not a line height";
        return;
    }
    if (height == lineHeight_)
        return;
    lineHeight_ = height;
    listFlags_ |= kLayoutNeeded;
}

void ListView::OnAttributeChanged(const ph::string& name)
{
    if (name != kFontNameAttribute && name != kFontSizeAttribute)
        return;
    const ph::string fontName = GetStringAttribute(kFontNameAttribute);
    pr::ResourceCache* cache = pr::ResourceCache::Instance();
    if (fontName.empty() || !cache)
        return;
    const float h = cache->GetFont(fontName)->GetLineHeight() * GetNumberAttribute(kFontSizeAttribute, 1.0f);
    if (!std::isfinite(h))
        return;  // a broken "Font size" keeps the lines as they are
    if (h != lineHeight_) {
        lineHeight_ = h;
        listFlags_ |= kLayoutNeeded;
    }
}

void ListView::UpdateLayout()
{
    if (listFlags_ & kLayoutNeeded) {
        rect_.size.y = items_.empty() ? 1.0f : lineHeight_ * static_cast<float>(items_.size());
        listFlags_ &= ~uint32_t(kLayoutNeeded);
    }
}

bool ListView::update(float dt)
{
    UpdateLayout();
    return GUIControl::update(dt);
}

void ListView::render()
{
    BeginClip();
    pr::ResourceCache* cache = pr::ResourceCache::Instance();
    if (!items_.empty() && cache) {
        const ph::Rect placed = GetPlacedRect();
        const float X = placed.minX(), Y = placed.minY(), W = placed.width();
        const float o = GetGlobalOpacity();
        pr::Font* font = cache->GetFont(GetStringAttribute(kFontNameAttribute));
        const float fs = GetNumberAttribute(kFontSizeAttribute, 1.0f);
        const float savedScale = font->GetScale();
        font->SetScale(fs);
        font->SetColor(ScaleAlpha(0xFFFFFFFF, o));
        // A selection outside the items shows no highlight.
        if (selectionAnimation_ && HasSelection())
            selectionAnimation_->RenderWithAlpha(
                X + W * 0.5f,
                Y + static_cast<float>(selected_ + 1) * lineHeight_ - (lineHeight_ - font->GetLineHeight() * fs) * 0.5f,
                o);
        // Only the lines that can show: a long list costs what is seen of it.
        size_t first = 0, last = items_.size();
        float shownTop = 0.0f, shownBottom = 0.0f;
        if (pr::RenderContext* context = pr::RenderContext::Instance())
            if (context->GetVisibleSpanY(&shownTop, &shownBottom))
                VisibleLines(Y, lineHeight_, font->GetLineHeight() * std::fabs(fs), shownTop, shownBottom,
                             items_.size(), &first, &last);
        for (size_t i = first; i < last; ++i) {
            const float top = Y + static_cast<float>(i) * lineHeight_;
            if (static_cast<int32_t>(i) == selected_ && !selectionAnimation_)
                pr::RenderRect(ph::Rect(X, top, W, lineHeight_), ScaleAlpha(selectionColor_, o));
            font->Render(X + W * 0.5f, top, pr::Font::ALIGN_CENTER | pr::Font::ALIGN_MIDDLE, items_[i]->text.c_str());
        }
        font->SetScale(savedScale);
        font->SetColor(0xFFFFFFFF);
    }
    EndClip();
}

int32_t ListView::ItemAt(ph::Vector<float> m) const
{
    const ph::Rect placed = GetPlacedRect();
    ph::Rect area = placed;
    if (IsClippingEnabled()) {
        const pr::IntRect& clip = GetClippingRect();
        area = Intersect(area, ph::Rect(static_cast<float>(clip.x), static_cast<float>(clip.y),
                                        static_cast<float>(clip.width), static_cast<float>(clip.height)));
    }
    if (lineHeight_ == 0.0f || !area.contains(m))
        return -1;
    const float line = (m.y - placed.minY()) / lineHeight_;
    // The bottom edge of the last line is one past it: no item there.
    if (!(line >= 0.0f) || line >= static_cast<float>(items_.size()))
        return -1;
    return TruncateToInt(line);
}

bool ListView::OnMouseLeftUp(const InputEvent& event)
{
    // A click on an item: pressed on the list, enabled, released over a line
    // that holds one. Anything else selects nothing and acts on nothing.
    const int32_t item = (state_ & kGUILeftPressed) && IsEnabled() ? ItemAt(GetGUIHost()->GetMousePos()) : -1;
    if (item < 0) {
        state_ &= ~uint32_t(kGUILeftPressed);
        return true;
    }
    selected_ = item;
    return GUIControl::OnMouseLeftUp(event);
}

// ---- ScrollView ----

ScrollView::~ScrollView() = default;

void ScrollView::SetContentView(GUIControl* control)
{
    for (Object* o = this; control && o; o = o->Parent())
        if (o == control) {
            PH_LOG(0) << "ScrollView::SetContentView: the view itself or one of its parents cannot be its content";
            return;
        }
    if (contentView_ && contentView_->Parent())
        contentView_->Parent()->Remove(contentView_.get());
    contentView_ = control;
    if (control) {
        const ph::Pointer<GUIControl> hold(control);
        if (control->Parent())
            control->Parent()->Remove(control);
        Add(control);
    }
}

bool ScrollView::update(float dt)
{
    if (contentView_) {
        const ph::Rect A = rect_;
        const ph::Rect B = contentView_->GetRect();
        scrollFlags_ = (A.width() < B.width() ? kContentWider : 0u) | (A.height() < B.height() ? kContentTaller : 0u);
        if (scrollFlags_ == 0) {
            contentView_->ResetClippingRect();
            ScrollTo(0.0f);
        } else {
            // Clipping is in screen space: where the view is drawn, not its own rectangle.
            const ph::Rect C = GetPlacedRect();
            contentView_->SetClippingRect(TruncateToInt(C.minX()), TruncateToInt(C.minY()), TruncateToInt(C.width()),
                                          TruncateToInt(C.height()));
        }
    }
    return GUIControl::update(dt);
}

void ScrollView::ScrollTo(float offset)
{
    if (!contentView_)
        return;
    const ph::Pointer<GUIControl> content = contentView_;
    // Only the layout: a whole update would update the content and its
    // children a second time in the frame.
    content->UpdateLayout();
    const ph::Rect A = rect_;
    const ph::Rect B = content->GetRect();
    float v = 0.0f;
    if (!(A.height() > B.height())) {
        v = offset;
        if (scrollStep_ > 0.0f && std::isfinite(scrollStep_)) {
            const float steps = offset / scrollStep_;
            v = std::isfinite(steps) ? std::trunc(steps) * scrollStep_ : offset;
        }
        const float most = B.height() - A.height();
        if (!(v > 0.0f))
            v = 0.0f;  // NaN too
        else if (v > most)
            v = most;
    }
    content->SetRect(B.minX(), A.minY() - v, B.width(), B.height());
}

void ScrollView::renderTree(int32_t frameId)
{
    BeginClip();
    GUIControl::renderTree(frameId);
    EndClip();
}

}  // namespace wf
