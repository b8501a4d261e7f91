/*
 * Compares what the scene keeps and what a frame drew with values worked out from scratch, and
 * returns the first mismatch as text, or an empty string when they agree. CheckFrame looks at
 * opacities, then the drawn quads, then the kept transforms, then hit tests. The order matters:
 * the pass over the quads also gathers the elements the frame brought up to date, and the last two
 * passes go through just those. CheckOpacity compares a single element's opacity between frames.
 * Each call builds its own Reference, while the tallies in Counts() are shared by all of them.
 */
#include "scene/diff/Reference.h"

#include "app/widgets/SimpleButton.h"
#include "app/widgets/SimpleLabel.h"
#include "app/widgets/SimplePanel.h"
#include "foundation/Geometry.h"
#include "render/Sprite.h"
#include "scene/Element.h"
#include "scene/SpriteElement.h"
#include "scene/diff/Rng.h"
#include "scene/diff/Scratch.h"
#include "scene/diff/World.h"
#include "scene/gui/Button.h"
#include "scene/gui/GUIControl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scenediff {
namespace {

using ph::AffineTransform;
using ph::Vector;

// The tolerance grows with the size of the terms that went into the value, not with the value
// itself, since large terms that cancel leave a small result with a large rounding error. A NaN on
// either side makes the comparison false and so counts as a mismatch.
bool near(float kept, float reference, float size)
{
    return std::fabs(kept - reference) <= kRounding * size + kFloor;
}

std::string text(const AffineTransform& t)
{
    char line[160];
    std::snprintf(line, sizeof line, "{%.7g, %.7g, %.7g, %.7g, %.7g, %.7g}", t.a, t.b, t.c, t.d, t.tx, t.ty);
    return line;
}

std::string text(Vector<float> p)
{
    char line[64];
    std::snprintf(line, sizeof line, "(%.7g, %.7g)", p.x, p.y);
    return line;
}

std::string text(const ph::Rect& r)
{
    char line[96];
    std::snprintf(line, sizeof line, "(%.7g, %.7g, %.7g, %.7g)", r.minX(), r.minY(), r.width(), r.height());
    return line;
}

// Needs an object: the search below tests for null first and writes "nothing" instead.
std::string name(const wf::Object* object)
{
    return object->GetName();
}

// The objects a frame draws, in the order each draws its own content: the
// root's visible children back to front; in each, the visible children with
// z < 0 from the back, its own content, then the rest.
void drawOrder(wf::Object* object, std::vector<wf::Object*>& order)
{
    wf::CompositeObject* composite = object->AsCompositeObject();
    size_t i = composite ? composite->GetChildCount() : 0;
    // Children are stored front to back, so the walk goes from the last index down. With z values
    // 5, 0, -1, -2 at indexes 0 to 3, the order is child 3, child 2, the object itself, child 1,
    // child 0. An object that is no composite has a count of zero, skips both loops and is listed
    // alone.
    for (; i > 0; --i) {
        wf::Object* child = composite->GetChildAt(i - 1);
        if (!child)
            continue;
        // Leaves i where it is, so the second loop starts with this same child. Children with z <
        // 0 are expected together at the end of the list.
        if (child->GetZ() >= 0)
            break;
        // A hidden child is left out with its whole subtree, since the walk does not go down into
        // it.
        if (child->IsVisible())
            drawOrder(child, order);
    }
    order.push_back(object);
    for (; i > 0; --i) {
        wf::Object* child = composite->GetChildAt(i - 1);
        if (child && child->IsVisible())
            drawOrder(child, order);
    }
}

// Each element up the transform chain with its kept and from-scratch global
// transforms: where they first part is where the fault lies.
std::string chainText(Reference& ref, const wf::Element* e)
{
    std::string text_;
    std::unordered_set<const wf::Element*> seen;
    // Links can form a loop, so the walk ends at the first element met twice.
    for (; e && seen.insert(e).second; e = transformParent(e)) {
        const char* how = e->GetLinkTarget() ? "follows" : "under";
        text_ += "\n    " + name(e) + " kept " + text(e->GetGlobalTransform()) + ", from scratch " +
                 text(ref.global(e).value) + (transformParent(e) ? std::string(", ") + how : std::string());
    }
    return text_;
}

// The box a run of quads covers.
ph::Rect boxOf(const std::vector<hgeQuad>& quads, size_t first, size_t count)
{
    // Starts inside out, so that the first vertex sets all four edges. With no quads it would stay
    // that way; each caller passes at least one.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (size_t i = first; i < first + count; ++i) {
        for (const hgeVertex& v : quads[i].v) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    }
    return ph::Rect(minX, minY, maxX - minX, maxY - minY);
}

// Every edge of the two within the tolerance (corners taken as drawn: origin
// and origin plus size, whatever their signs).
bool sameRect(const ph::Rect& a, const ph::Rect& b, float tolerance)
{
    return std::fabs(a.minX() - b.minX()) <= tolerance && std::fabs(a.minY() - b.minY()) <= tolerance &&
           std::fabs(a.maxX() - b.maxX()) <= tolerance && std::fabs(a.maxY() - b.maxY()) <= tolerance;
}

// A quad's corners against (x, y), (x + w, y), (x + w, y + h), (x, y + h).
bool coversRect(const hgeQuad& q, const ph::Rect& r, float tolerance)
{
    const float xs[4] = {r.minX(), r.maxX(), r.maxX(), r.minX()};
    const float ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    for (int i = 0; i < 4; ++i)
        if (std::fabs(q.v[i].x - xs[i]) > tolerance || std::fabs(q.v[i].y - ys[i]) > tolerance)
            return false;
    return true;
}

// Places may differ by the tolerance but colours must be equal. A tolerance of zero asks for equal
// places too. Texture coordinates are not compared.
bool sameQuad(const hgeQuad& a, const hgeQuad& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.v[i].x - b.v[i].x) > tolerance || std::fabs(a.v[i].y - b.v[i].y) > tolerance ||
            a.v[i].col != b.v[i].col)
            return false;
    return true;
}

// An engine button's picture corners in its own space: the quad's first
// corners and the frame's size.
void buttonCorners(const wf::Button& button, Vector<float> corners[4])
{
    // The button must have a texture; both callers return early when it has none.
    const hgeQuad& q = button.GetTexture()->GetQuad();
    float x = 0, y = 0, w = 0, h = 0;
    button.GetTexture()->GetTextureRect(&x, &y, &w, &h);
    // The far edges are the frame's width and height themselves, not offsets from the first
    // corner: a quad starting at (2, 3) with a 64 by 32 frame gives (2, 3), (64, 3), (64, 32), (2,
    // 32).
    corners[0] = Vector<float>(q.v[0].x, q.v[0].y);
    corners[1] = Vector<float>(w, q.v[1].y);
    corners[2] = Vector<float>(w, h);
    corners[3] = Vector<float>(q.v[3].x, h);
}

// The check of one frame. It serves for one run, since the elements that drawn() gathers are not
// cleared afterwards.
class FrameCheck {
public:
    explicit FrameCheck(World& world) : world_(world), ref_(world) {}

    // Must run before another step changes the scene: the quads belong to the last frame, and are
    // judged against the scene as it stands now. Each pass runs only when those before it found
    // nothing. The seed only chooses the hit test points.
    std::string run(uint32_t seed)
    {
        std::string mismatch = opacities();
        if (mismatch.empty())
            mismatch = drawn();
        if (mismatch.empty())
            mismatch = keptTransforms();
        if (mismatch.empty())
            mismatch = hitTests(seed);
        return mismatch.empty() ? mismatch : "frame " + std::to_string(world_.FrameId()) + ": " + mismatch;
    }

private:
    std::string opacities()
    {
        // Goes through all living elements, drawn or not, because the opacity is expected to be
        // right whenever it is asked for. Ids start at 1, the root being 0, and an id without an
        // element is passed over. The comparison is exact: both sides should do the same
        // arithmetic.
        for (int id = 1; id < world_.IdLimit(); ++id)
            if (const wf::Element* e = world_.ElementOf(id))
                if (++Counts().opacities, e->GetGlobalOpacity() != ref_.opacity(e))
                    return name(e) + " global opacity: kept " + std::to_string(e->GetGlobalOpacity()) +
                           ", from scratch " + std::to_string(ref_.opacity(e));
        return {};
    }

    // What the frame drew, and so the elements it brought up to date: those it
    // drew and every transform parent up their chains.
    std::string drawn()
    {
        std::vector<wf::Object*> order;
        wf::CompositeObject* root = world_.Root();
        // The root's own children are walked here, not through drawOrder, so the root itself is
        // not in the list.
        for (size_t i = root->GetChildCount(); i > 0; --i)
            if (wf::Object* child = root->GetChildAt(i - 1))
                if (child->IsVisible())
                    drawOrder(child, order);
        // The place in the frame's quads where the next element's begin. Each check below moves it
        // past what its element should have drawn, so the elements must be taken in drawing order.
        size_t next = 0;
        bool aligned = true;  // false once the quads can no longer be told apart
        for (wf::Object* object : order) {
            wf::Element* e = object->AsElement();
            if (!e)
                continue;
            // Stops at the first element already gathered, whose own chain was added with it; this
            // also ends a loop of links. It comes before the test of aligned, so that elements are
            // still gathered for the later passes once their quads can no longer be told apart.
            for (wf::Element* up = e; up && current_.insert(up).second; up = transformParent(up))
                currentOrder_.push_back(up);
            // A label in a loop may have gone beyond any finite place, where
            // its glyphs meet no area and are left out: how many it drew is
            // not known, nor where the next element's quads begin.
            if (!aligned || (dynamic_cast<const SimpleLabel*>(e) && !ref_.global(e).defined)) {
                aligned = false;
                continue;
            }
            // The narrower types are asked first. A wf::Button that got as far as the GUIControl
            // branch would be compared only with its own redraw, not with the reference.
            std::string mismatch;
            if (const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e))
                mismatch = drawnSprite(sprite, next);
            else if (!dynamic_cast<const wf::GUIElement*>(e) && !dynamic_cast<const wf::GUIControl*>(e))
                continue;  // a plain element draws nothing
            else if (const auto* label = dynamic_cast<const SimpleLabel*>(e))
                mismatch = drawnLabel(label, next);
            else if (dynamic_cast<const SimplePanel*>(e) || dynamic_cast<const SimpleButton*>(e))
                mismatch = drawnWidget(static_cast<const MorvaleGUIElement*>(e), next);
            else if (const auto* button = dynamic_cast<const wf::Button*>(e))
                mismatch = drawnButton(button, next);
            else if (auto* control = dynamic_cast<wf::GUIControl*>(e))
                mismatch = drawnAgain(control, next);
            if (!mismatch.empty())
                return mismatch;
        }
        // No check moves next past the end of the quads, so the difference below cannot wrap
        // round.
        const size_t drawn = world_.Quads().size();
        if (aligned && next != drawn)
            return std::to_string(drawn - next) + " quads drawn beyond what the visible elements draw";
        return {};
    }

    // The next quad of the frame, or null when it drew no more.
    const hgeQuad* take(size_t& next)
    {
        const std::vector<hgeQuad>& quads = world_.Quads();
        return next < quads.size() ? &quads[next++] : nullptr;
    }

    std::string drawnSprite(const wf::SpriteElement* sprite, size_t& next)
    {
        // Without an animation, or below an opacity of 0.01, a sprite should draw nothing, so no
        // quad is taken. One drawn all the same shifts those after it and shows up in a later
        // comparison or in the final count. Written as a negated >= so that a NaN opacity also
        // counts as not drawn.
        if (!sprite->GetAnimation() || !(ref_.opacity(sprite) >= 0.01f))
            return {};
        const hgeQuad* quad = take(next);
        if (!quad)
            return name(sprite) + " was not drawn";
        ++Counts().quads;
        const uint32_t color = sprite->GetAnimation()->GetColor(0);
        // The animation's alpha is scaled by the opacity and cut toward zero, the other bytes
        // stay: 0xFF102030 at 0.5 gives 127.5, so 0x7F102030.
        const auto alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * ref_.opacity(sprite));
        if (quad->v[0].col != ((alpha << 24) | (color & 0x00FFFFFFu)))
            return name(sprite) + " drawn in the colour " + std::to_string(quad->v[0].col);
        // In a transform chain with no defined result only the colour can be judged, which is why
        // it is compared first.
        if (!ref_.global(sprite).defined)
            return {};
        const SpriteFrame f = ref_.frame(sprite);
        for (int i = 0; i < 4; ++i)
            if (std::fabs(quad->v[i].x - f.corners[i].x) > f.tolerance[i].x ||
                std::fabs(quad->v[i].y - f.corners[i].y) > f.tolerance[i].y)
                return name(sprite) + " drawn with corner " + std::to_string(i) + " at " +
                       text(Vector<float>(quad->v[i].x, quad->v[i].y)) + ", from scratch " + text(f.corners[i]) +
                       chainText(ref_, sprite);
        return {};
    }

    // A label draws its background over its hit area, then its glyphs: the
    // box of all it drew is its hit area, and both are those of its layout
    // from scratch.
    std::string drawnLabel(const SimpleLabel* label, size_t& next)
    {
        // Asked before the layout from scratch, which starts from the settings recorded by the
        // steps.
        if (!world_.LabelModelOf(label))
            return name(label) + " is a label no step made";
        const LabelFrame& f = ref_.label(label);
        const std::vector<hgeQuad>& quads = world_.Quads();
        // One background quad, then one for each glyph: five glyphs make six quads. The count is
        // checked against the frame before any of them is read.
        const size_t count = 1 + f.glyphs.size();
        if (next + count > quads.size())
            return name(label) + " drew " + std::to_string(quads.size() - next) + " quads of " + std::to_string(count);
        const size_t first = next;
        next += count;
        ++Counts().labels;
        Counts().quads += static_cast<long>(count);
        if (quads[first].v[0].col != f.bgColor)
            return name(label) + " background drawn in the colour " + std::to_string(quads[first].v[0].col);
        for (size_t i = 1; i < count; ++i)
            if (quads[first + i].v[0].col != f.textColor)
                return name(label) + " glyph " + std::to_string(i) + " drawn in the colour " +
                       std::to_string(quads[first + i].v[0].col);
        const ph::Rect hitArea = label->GetScreenRect();
        const ph::Rect box = boxOf(quads, first, count);
        // The box and the hit area are both rounded results, so this comparison gets an allowance
        // for their size too: a hit area at (1000, 500) of 200 by 100 adds 1800 * 1e-5 = 0.018.
        const float tolerance = f.tolerance + 1e-5f * (std::fabs(hitArea.minX()) + std::fabs(hitArea.minY()) +
                                                        std::fabs(hitArea.width()) + std::fabs(hitArea.height()));
        if (!sameRect(box, hitArea, tolerance))
            return name(label) + " is hit on " + text(hitArea) + " but drew its glyphs and background over " +
                   text(box);
        // The box was just matched with the hit area; matching the hit area with the layout from
        // scratch ties all three together. Otherwise drawing and hit testing could be wrong by the
        // same amount unnoticed.
        if (!sameRect(hitArea, f.screen, f.tolerance))
            return name(label) + " is hit on " + text(hitArea) + ", laid out from scratch on " + text(f.screen);
        if (!coversRect(quads[first], f.screen, f.tolerance))
            return name(label) + " background drawn over " + text(boxOf(quads, first, 1)) + ", from scratch " +
                   text(f.screen);
        // Quad first is the background, so quad first + i belongs to glyph i - 1.
        for (size_t i = 1; i < count; ++i)
            if (!sameQuad(quads[first + i], f.glyphs[i - 1], f.tolerance))
                return name(label) + " glyph " + std::to_string(i) + " drawn over " +
                       text(boxOf(quads, first + i, 1)) + ", the font draws it over " +
                       text(boxOf(f.glyphs, i - 1, 1));
        return {};
    }

    // A panel fills, and a game button stretches its picture over, the
    // bounds placed on the screen.
    std::string drawnWidget(const MorvaleGUIElement* widget, size_t& next)
    {
        float tolerance = 0;
        const ph::Rect placed = ref_.placedBounds(widget, &tolerance);
        const float o = ref_.opacity(widget);
        uint32_t color = 0;
        if (const auto* panel = dynamic_cast<const SimplePanel*>(widget)) {
            color = panel->GetBgColor();
        } else {
            // The caller passes only panels and game buttons, so what is not a panel can be cast
            // to a button.
            const auto* button = static_cast<const SimpleButton*>(widget);
            if (!button->GetTexture())
                return {};
            color = button->GetTexture()->GetColor();
        }
        // Too faint to draw, so no quad is taken, as with sprites. The colour's own alpha plays no
        // part: a panel with a clear colour still has to draw its quad.
        if (!(o >= 0.01f))
            return {};
        const hgeQuad* quad = take(next);
        if (!quad)
            return name(widget) + " was not drawn";
        ++Counts().quads;
        ++Counts().widgets;
        if (quad->v[0].col != withOpacity(color, o))
            return name(widget) + " drawn in the colour " + std::to_string(quad->v[0].col);
        if (ref_.global(widget).defined && !coversRect(*quad, placed, tolerance))
            return name(widget) + " drawn over " + text(boxOf(world_.Quads(), next - 1, 1)) + ", from scratch " +
                   text(placed) + chainText(ref_, widget);
        return {};
    }

    // An engine button draws its picture at its corners, whatever its opacity.
    std::string drawnButton(const wf::Button* button, size_t& next)
    {
        if (!button->GetTexture())
            return {};
        const hgeQuad* quad = take(next);
        if (!quad)
            return name(button) + " was not drawn";
        ++Counts().quads;
        // Clamped before the cast, because turning a float outside the integer's range into an
        // integer is undefined. A NaN fails the test and gives 0. An opacity of 0.5 gives 127, so
        // the colour 0x7FFFFFFF.
        const float o = ref_.opacity(button) * 255.0f;
        const uint32_t alpha = o > 0.0f ? static_cast<uint32_t>(std::min(o, 255.0f)) : 0u;
        if (quad->v[0].col != ((alpha << 24) | 0x00FFFFFFu))
            return name(button) + " drawn in the colour " + std::to_string(quad->v[0].col);
        const Global& g = ref_.global(button);
        if (!g.defined)
            return {};
        Vector<float> corners[4];
        buttonCorners(*button, corners);
        for (int i = 0; i < 4; ++i) {
            const Vector<float> expected = g.value.applyToPoint(corners[i]);
            // Each coordinate is a sum of products, so its rounding error follows the size of the
            // terms. With offsets whose sizes add up to 300, a and d of size 1, b and c of 0 and
            // the corner (64, 32), that is 300 + 2 * 96 = 492, times 4 * kRounding. The fixed 1e-3
            // covers values near zero.
            const float tolerance =
                4 * kRounding * (g.size.tx + g.size.ty + (g.size.a + g.size.b + g.size.c + g.size.d) *
                                                             (std::fabs(corners[i].x) + std::fabs(corners[i].y))) +
                1e-3f;
            if (std::fabs(quad->v[i].x - expected.x) > tolerance || std::fabs(quad->v[i].y - expected.y) > tolerance)
                return name(button) + " drawn with corner " + std::to_string(i) + " at " +
                       text(Vector<float>(quad->v[i].x, quad->v[i].y)) + ", from scratch " + text(expected) +
                       chainText(ref_, button);
        }
        return {};
    }

    // Controls whose drawing is not modelled here: what each drew must be what
    // it draws when drawn again at once, which also tells where its quads end
    // (only how many, for one in a transform chain that loops: each update
    // moves it).
    std::string drawnAgain(wf::GUIControl* control, size_t& next)
    {
        // The fresh quads come back in a list of their own, whose length moves next. This shows
        // only that the frame and the redraw agree; the control's transform is compared with the
        // reference in keptTransforms.
        const std::vector<hgeQuad> again = drawnApart([&] { control->render(); });
        const std::vector<hgeQuad>& quads = world_.Quads();
        ++Counts().controls;
        if (next + again.size() > quads.size())
            return name(control) + " drew fewer quads than it draws again at once";
        const bool placed = ref_.global(control).defined;
        for (const hgeQuad& quad : again) {
            // A zero tolerance, since the same drawing done twice from unchanged values should
            // give the same floats.
            if (placed && !sameQuad(quads[next], quad, 0.0f))
                return name(control) + " drew other quads than it draws again at once: " +
                       text(boxOf(quads, next, 1)) + " and " + text(boxOf(again, &quad - again.data(), 1));
            ++next;
        }
        return {};
    }

    std::string keptTransforms()
    {
        // Only elements the frame brought up to date: the kept transform of the others may still
        // wait for its update. Those whose chain has no defined result are passed over.
        for (const wf::Element* e : currentOrder_) {
            const Global& g = ref_.global(e);
            if (!g.defined)
                continue;
            ++Counts().transforms;
            const AffineTransform& k = e->GetGlobalTransform();
            const AffineTransform& r = g.value;
            const AffineTransform& s = g.size;
            if (!near(k.a, r.a, s.a) || !near(k.b, r.b, s.b) || !near(k.c, r.c, s.c) || !near(k.d, r.d, s.d) ||
                !near(k.tx, r.tx, s.tx) || !near(k.ty, r.ty, s.ty))
                return name(e) + " global transform: kept " + text(k) + ", from scratch " + text(r) +
                       chainText(ref_, e);
            // Values derived from the transform are compared only after the transform itself
            // agreed, so that a wrong transform is reported as such and not through a corner it
            // moved. Labels are not here because drawnLabel already compares their hit area.
            std::string mismatch;
            if (const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e))
                mismatch = keptSprite(sprite);
            else if (dynamic_cast<const SimplePanel*>(e) || dynamic_cast<const SimpleButton*>(e))
                mismatch = keptScreenRect(static_cast<const wf::GUIElement*>(e));
            else if (const auto* button = dynamic_cast<const wf::Button*>(e))
                mismatch = keptCorners(button);
            if (!mismatch.empty())
                return mismatch;
        }
        return {};
    }

    std::string keptSprite(const wf::SpriteElement* sprite)
    {
        // Also reached by sprites that drew nothing, being too faint, or only up the chain of a
        // drawn element.
        ++Counts().sprites;
        const SpriteFrame f = ref_.frame(sprite);
        for (int i = 0; i < 4; ++i) {
            const Vector<float> c = sprite->GetCorners()[i];
            if (std::fabs(c.x - f.corners[i].x) > f.tolerance[i].x || std::fabs(c.y - f.corners[i].y) > f.tolerance[i].y)
                return name(sprite) + " corner " + std::to_string(i) + ": kept " + text(c) + ", from scratch " +
                       text(f.corners[i]);
        }
        // Compared exactly, unlike the corners and the screen bounds, which have been through the
        // transform.
        if (sprite->GetLocalBounds() != f.localBounds)
            return name(sprite) + " local bounds: kept " + text(sprite->GetLocalBounds()) + ", from scratch " +
                   text(f.localBounds);
        const ph::Rect& b = sprite->GetScreenBounds();
        // A width gets twice the tolerance, since its two edges may be off in opposite directions:
        // with 0.01 for each edge it may differ by 0.02.
        const float t = f.largestTolerance;
        if (std::fabs(b.minX() - f.screenBounds.minX()) > t || std::fabs(b.minY() - f.screenBounds.minY()) > t ||
            std::fabs(b.width() - f.screenBounds.width()) > 2 * t ||
            std::fabs(b.height() - f.screenBounds.height()) > 2 * t)
            return name(sprite) + " screen bounds: kept " + text(b) + ", from scratch " + text(f.screenBounds);
        return {};
    }

    std::string keptScreenRect(const wf::GUIElement* e)
    {
        ++Counts().widgets;
        float tolerance = 0;
        // Covers widgets that took no quad as well, such as a game button without a texture.
        const ph::Rect placed = ref_.placedBounds(e, &tolerance);
        if (!sameRect(e->GetScreenRect(), placed, tolerance))
            return name(e) + " screen rectangle: kept " + text(e->GetScreenRect()) + ", from scratch " + text(placed) +
                   " (bounds " + text(e->GetBounds()) + ")";
        return {};
    }

    std::string keptCorners(const wf::Button* button)
    {
        if (!button->GetTexture())
            return {};
        // Defined here, since keptTransforms skips the other elements before it calls this. The
        // tolerance is the one drawnButton uses, so the kept corners and the drawn ones are held
        // to the same measure.
        const Global& g = ref_.global(button);
        Vector<float> corners[4];
        buttonCorners(*button, corners);
        for (int i = 0; i < 4; ++i) {
            const Vector<float> expected = g.value.applyToPoint(corners[i]);
            const Vector<float> kept = button->GetCorners()[i];
            const float tolerance =
                4 * kRounding * (g.size.tx + g.size.ty + (g.size.a + g.size.b + g.size.c + g.size.d) *
                                                             (std::fabs(corners[i].x) + std::fabs(corners[i].y))) +
                1e-3f;
            if (std::fabs(kept.x - expected.x) > tolerance || std::fabs(kept.y - expected.y) > tolerance)
                return name(button) + " corner " + std::to_string(i) + ": kept " + text(kept) + ", from scratch " +
                       text(expected);
        }
        return {};
    }

    // A rectangle from scratch to aim at for an element that is hit by one,
    // empty for the others.
    bool aimFor(const wf::Element* e, ph::Rect* r)
    {
        float tolerance = 0;
        // A false result leaves *r as it was, and the caller then makes no point from this
        // element.
        if (const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e)) {
            if (!sprite->GetAnimation())
                return false;
            *r = ref_.frame(sprite).screenBounds;
        } else if (const auto* label = dynamic_cast<const SimpleLabel*>(e)) {
            const LabelFrame& f = ref_.label(label);
            if (!f.defined)
                return false;
            *r = f.screen;
        } else if (dynamic_cast<const SimplePanel*>(e) || dynamic_cast<const SimpleButton*>(e)) {
            *r = ref_.placedBounds(static_cast<const wf::GUIElement*>(e), &tolerance);
        } else if (dynamic_cast<const wf::GUIControl*>(e)) {
            *r = ref_.placedRect(e, &tolerance);
        } else {
            return false;
        }
        return true;
    }

    // Points about some up-to-date elements' areas (their middles, just
    // inside and outside their edges, and random places about them) and
    // anywhere: each up-to-date element's own answer, and the search from the
    // root.
    std::string hitTests(uint32_t seed)
    {
        // The same seed on the same scene gives the same points, so that a failing sequence can be
        // run again.
        Rng rng(seed);
        std::vector<wf::Element*> targets;
        for (const wf::Element* e : currentOrder_)
            if (ref_.global(e).defined)
                targets.push_back(const_cast<wf::Element*>(e));
        std::vector<Vector<float>> points;
        // Six tries at most, and one whose element has no area gives no point. With the two places
        // below, each frame tests between two and eight points.
        for (int k = 0; k < 6 && !targets.empty(); ++k) {
            const wf::Element* e = targets[static_cast<size_t>(rng.Below(static_cast<int>(targets.size())))];
            ph::Rect r;
            if (!aimFor(e, &r))
                continue;
            // k % 3 picks the manner: 0 the middle, 1 anywhere in or around the area, 2 just past
            // an edge. For a width of 200 starting at 100, u = 1.01 gives 302, just beyond the
            // right edge at 300.
            const float u = k % 3 == 0 ? 0.5f : k % 3 == 1 ? rng.Uniform(-0.2f, 1.2f) : (rng.Chance(50) ? -0.01f : 1.01f);
            const float v = k % 3 == 2 ? rng.Uniform(0, 1) : k % 3 == 0 ? 0.5f : rng.Uniform(-0.2f, 1.2f);
            // Swaps the two fractions, so that points past an edge fall above and below the area
            // as well as to its left and right.
            const bool across = rng.Chance(50);
            points.emplace_back(r.minX() + (across ? v : u) * r.width(), r.minY() + (across ? u : v) * r.height());
        }
        // These need no target, so the search is tried even when no element has a defined place.
        for (int k = 0; k < 2; ++k)
            points.emplace_back(rng.Uniform(-500, 1500), rng.Uniform(-500, 1200));
        for (const Vector<float> point : points) {
            // Each point is put to all the targets, not just the one it was aimed at, so wrong
            // hits are found as well as missed ones.
            for (wf::Element* e : targets) {
                const Answer answer = ref_.hit(e, point);
                ++(answer == Answer::Unsure ? Counts().unsure : Counts().hitTests);
                Counts().hits += answer == Answer::Yes;
                // An unsure answer is counted and then left alone, as neither result could be
                // called wrong.
                if (answer != Answer::Unsure && e->HitTest(point) != (answer == Answer::Yes))
                    return name(e) + " hit test at " + text(point) + ": " + (answer == Answer::Yes ? "missed" : "hit") +
                           ", from scratch the other";
            }
            wf::ElementHitTestPredicate predicate(point);
            wf::Element* found = wf::FindElement(world_.Root(), predicate);
            const Reference::Found expected = ref_.find(world_.Root(), point);
            ++(expected.sure ? Counts().searches : Counts().unsure);
            Counts().found += expected.element != nullptr;
            // The element itself must match, not merely whether one was found; null on both sides
            // agrees. When the reference is unsure, the result is passed over.
            if (expected.sure && found != expected.element)
                return "the search at " + text(point) + " found " + (found ? name(found) : "nothing") +
                       ", from scratch " + (expected.element ? name(expected.element) : "nothing");
        }
        return {};
    }

    World& world_;
    Reference ref_;
    // Brought up to date by the frame: drawn, or up the chain of one drawn.
    std::unordered_set<const wf::Element*> current_;
    // Walked in place of the set, whose order depends on addresses: the random choice of targets
    // and the first mismatch reported would otherwise change from run to run.
    std::vector<const wf::Element*> currentOrder_;  // the same, in the order met
};

}  // namespace

// One tally for the whole process, made on first use and not reset here, so it adds up over frames
// and worlds.
CheckCounts& Counts()
{
    static CheckCounts counts;
    return counts;
}

// Builds everything afresh, so nothing worked out for an earlier frame can hide a change.
std::string CheckFrame(World& world, uint32_t seed)
{
    return FrameCheck(world).run(seed);
}

std::string CheckOpacity(World& world, int id)
{
    // An id whose node is gone or was never made has nothing to compare and counts as agreement.
    const wf::Element* e = world.ElementOf(id);
    if (!e)
        return {};
    const float kept = e->GetGlobalOpacity();
    const float scratch = Reference(world).opacity(e);
    if (kept == scratch)
        return {};
    return name(e) + " global opacity between frames: kept " + std::to_string(kept) + ", from scratch " +
           std::to_string(scratch);
}

}  // namespace scenediff
