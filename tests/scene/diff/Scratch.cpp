/*
 * Recomputes global transforms, opacities, sprite frames, hit tests and point searches directly
 * from element properties. Each transform travels with a second matrix holding the magnitude of
 * its terms, and the hit tests turn that into margins: a result too close to an edge becomes
 * Unsure, not a guess. A search runs from find to hit, which goes on to spriteHit or widgetHit;
 * toLocal and alphaAt then settle the picture's alpha. Transforms are kept in globals_ by element
 * pointer, so one Reference holds good only while the scene stays unchanged.
 */
#include "scene/diff/Scratch.h"

#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "scene/Element.h"
#include "scene/SpriteElement.h"

#include <algorithm>
#include <cmath>

namespace scenediff {

using ph::AffineTransform;
using ph::Vector;

wf::Element* transformParent(const wf::Element* e)
{
    // The link target wins over the tree parent here, while opacity follows the tree parent alone,
    // so a linked element can take its place and its fading from different elements.
    if (wf::Element* target = e->GetLinkTarget())
        return target;
    wf::Object* parent = e->Parent();
    return parent ? parent->AsElement() : nullptr;
}

namespace {

// The documented clip rule of the search: the point's coordinates truncated,
// outside the clip rectangle of a control that clips, edges included.
bool outsideClip(wf::Object* object, Vector<float> point)
{
    const auto* clipper = dynamic_cast<const pr::RenderClipper*>(object);
    if (!clipper || !clipper->IsClippingEnabled())
        return false;
    // The negated comparisons also catch NaN, which fails every comparison, so a NaN or huge
    // coordinate counts as outside.
    if (!(std::fabs(point.x) < 1e9f) || !(std::fabs(point.y) < 1e9f))
        return true;
    const double px = std::trunc(static_cast<double>(point.x)), py = std::trunc(static_cast<double>(point.y));
    const pr::IntRect& clip = clipper->GetClippingRect();
    // The far edges are summed in double so that they cannot overflow. With x 10 and width 20, a
    // point at 30.9 truncates to 30 and is still inside, while 31 is outside.
    return px < clip.x || px > double(clip.x) + clip.width || py < clip.y || py > double(clip.y) + clip.height;
}

}  // namespace

Answer both(Answer x, Answer y)
{
    // A certain No outweighs an Unsure, since one failed condition settles the whole test.
    if (x == Answer::No || y == Answer::No)
        return Answer::No;
    return x == Answer::Unsure || y == Answer::Unsure ? Answer::Unsure : Answer::Yes;
}

Answer within(float v, float lo, float hi, float margin)
{
    // With lo 0, hi 10 and margin 0.5, values from 0.5 to 9.5 are Yes, below -0.5 or above 10.5
    // No, and the rest Unsure. A range narrower than twice the margin never gives Yes, and NaN
    // falls through to Unsure.
    if (v >= lo + margin && v <= hi - margin)
        return Answer::Yes;
    if (v < lo - margin || v > hi + margin)
        return Answer::No;
    return Answer::Unsure;
}

Answer inside(const ph::Rect& r, Vector<float> point, float margin)
{
    return both(within(point.x, r.minX(), r.maxX(), margin), within(point.y, r.minY(), r.maxY(), margin));
}

const Global& Reference::global(const wf::Element* e)
{
    const auto found = globals_.find(e);
    if (found != globals_.end())
        return found->second;
    globals_[e].defined = false;  // met again while it is being made: a loop
    Global g;
    const Vector<float> c = e->GetCenter();
    const Vector<float> p = e->GetPosition();
    const float sx = e->GetScaleX(), sy = e->GetScaleY(), angle = e->GetAngle();
    // The size matrix gets the same steps with absolute values, so its terms add up where the real
    // ones cancel. A hot spot of 50 and a position of 50 leave a translation of 0 but a size of
    // 100, which is what the rounding depends on.
    if (c.x != 0.0f || c.y != 0.0f) {
        g.value.translate(-c.x, -c.y);
        g.size.translate(std::fabs(c.x), std::fabs(c.y));
    }
    if (sx != 1.0f || sy != 1.0f) {
        g.value.scale(sx, sy);
        g.size.scale(std::fabs(sx), std::fabs(sy));
    }
    if (angle != 0.0f) {
        g.value.rotate(angle);
        const float cosine = std::fabs(static_cast<float>(std::cos(static_cast<double>(angle))));
        const float sine = std::fabs(static_cast<float>(std::sin(static_cast<double>(angle))));
        g.size.concat(AffineTransform(cosine, sine, sine, cosine, 0, 0));
    }
    if (p.x != 0.0f || p.y != 0.0f) {
        g.value.translate(p.x, p.y);
        g.size.translate(std::fabs(p.x), std::fabs(p.y));
    }
    if (const wf::Element* parent = transformParent(e)) {
        const Global pg = global(parent);
        // The local transform is applied first and the parent's after it, so the order of the
        // arguments matters.
        g.value = AffineTransform::product(g.value, pg.value);
        g.size = AffineTransform::product(g.size, pg.size);
        // An undefined parent makes the child undefined too, which carries the mark from the
        // placeholder around the loop and down to everything below it.
        g.defined = pg.defined;
    }
    // This replaces the placeholder. Callers hold the returned reference while further entries are
    // added, which relies on unordered_map keeping its elements in place when it grows.
    return globals_[e] = g;
}

float Reference::opacity(const wf::Element* e) const
{
    float o = e->GetOpacity() * e->GetTransparency();
    if (!e->GetIgnoresParentOpacity() && e->Parent())
        if (const wf::Element* parent = e->Parent()->AsElement())
            o *= opacity(parent);
    return o;
}

SpriteFrame Reference::frame(const wf::SpriteElement* sprite)
{
    SpriteFrame f;
    const pr::Animation* animation = sprite->GetAnimation();
    if (!animation)
        return f;  // a sprite without a picture keeps nothing
    const Global& g = global(sprite);
    const float w = animation->GetWidth(), h = animation->GetHeight();
    const Vector<float> points[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    float quad[8];
    for (int i = 0; i < 4; ++i) {
        const Vector<float> q = points[i];
        f.corners[i] = g.value.applyToPoint(q);
        // Follows x' = a*x + c*y + tx on the magnitudes. An unturned, unscaled corner at x = 100
        // on a sprite at 200 has terms of size 300, so it may be off by about 0.006.
        f.tolerance[i].x = kRounding * (g.size.a * std::fabs(q.x) + g.size.c * std::fabs(q.y) + g.size.tx) + kFloor;
        f.tolerance[i].y = kRounding * (g.size.b * std::fabs(q.x) + g.size.d * std::fabs(q.y) + g.size.ty) + kFloor;
        f.largestTolerance = std::max({f.largestTolerance, f.tolerance[i].x, f.tolerance[i].y});
        quad[2 * i] = f.corners[i].x;
        quad[2 * i + 1] = f.corners[i].y;
    }
    f.screenBounds = ph::boundsOfQuad(quad);
    // Only the local bounds are truncated: a picture 12.5 wide has its corners at 12.5 but local
    // bounds 12 wide.
    f.localBounds = ph::Rect(0, 0, std::trunc(w), std::trunc(h));
    return f;
}

Reference::Local Reference::toLocal(const Global& g, Vector<float> point, float margin) const
{
    Local local;
    // Both products are magnitudes, so their sum is zero only when each is zero, as with a scale
    // of 0 on one axis.
    const float detSize = g.size.a * g.size.d + g.size.b * g.size.c;
    if (detSize == 0.0f) {
        local.answer = Answer::No;  // exactly flat in any float arithmetic: no inside
        return local;
    }
    AffineTransform inverse;
    const float det = g.value.a * g.value.d - g.value.b * g.value.c;
    // A determinant this small beside its terms is mostly cancellation, so the inverse would
    // magnify roundings too far to decide anything.
    if (std::fabs(det) <= 1e-3f * detSize || !inverse.invert(g.value)) {
        local.answer = Answer::Unsure;
        return local;
    }
    local.answer = Answer::Yes;
    local.point = inverse.applyToPoint(point);
    // The inverse's entries bound how far a screen error grows in local space. At scale 0.5 the
    // inverse has two entries of 2, so the spread is 4 and a margin of 0.01 becomes 0.161.
    const float spread = std::fabs(inverse.a) + std::fabs(inverse.b) + std::fabs(inverse.c) + std::fabs(inverse.d);
    local.margin = 4 * margin * spread + 1e-3f;
    return local;
}

Answer Reference::alphaAt(const pr::Sprite& picture, const Local& local) const
{
    if (local.answer != Answer::Yes)
        return local.answer;
    // Texels are whole pixels: a box of the margin's size less than one across
    // meets at most two in each direction, each at one of the probes.
    if (local.margin >= 0.5f)
        return Answer::Unsure;
    const Vector<float> p = local.point;
    const bool opaque = picture.TestAlpha(p.x, p.y);
    const Vector<float> probes[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // All eight neighbours must agree with the point itself. With x = 5.1 and a margin of 0.2 the
    // probes reach 4.9 and 5.3, so columns 4 and 5 are both read.
    for (const Vector<float> d : probes)
        if (picture.TestAlpha(p.x + d.x * local.margin, p.y + d.y * local.margin) != opaque)
            return Answer::Unsure;
    return opaque ? Answer::Yes : Answer::No;
}

Answer Reference::hit(const wf::Element* e, Vector<float> point)
{
    if (!global(e).defined)
        return Answer::Unsure;
    if (const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e))
        return spriteHit(sprite, point);
    return widgetHit(e, point);
}

Answer Reference::spriteHit(const wf::SpriteElement* sprite, Vector<float> point)
{
    if (!sprite->GetAnimation())
        return Answer::No;
    const Global& g = global(sprite);
    const SpriteFrame f = frame(sprite);
    const float margin = 4 * f.largestTolerance + 1e-4f;
    Answer answer = inside(f.screenBounds, point, margin);
    if (answer == Answer::No)
        return answer;
    const Local local = toLocal(g, point, margin);
    if (local.answer != Answer::Yes)
        return both(answer, local.answer);
    const ph::Rect& l = f.localBounds;
    // The screen box of a turned sprite is larger than the sprite: a 10 x 10 square turned by 45
    // degrees has a box about 14.1 wide with empty corners. The local rectangle rules those out.
    answer = both(answer, inside(ph::Rect(0, 0, l.width(), l.height()), local.point, local.margin));
    if (answer == Answer::No || sprite->GetHitTestBoundsOnly() || !sprite->GetAnimation()->GetTexture())
        return answer;
    return both(answer, alphaAt(*sprite->GetAnimation(), local));
}

Reference::Found Reference::find(wf::Object* object, Vector<float> point)
{
    wf::CompositeObject* composite = object->AsCompositeObject();
    if (!composite)
        return {true, nullptr};
    if (outsideClip(object, point))
        return {true, nullptr};
    const size_t n = composite->GetChildCount();
    size_t i = 0;
    for (; i < n; ++i) {
        wf::Object* child = composite->GetChildAt(i);
        if (!child)
            continue;
        // This takes the children to be sorted by falling z. The index stays at the first negative
        // child, and the second loop goes on from there.
        if (child->GetZ() < 0)
            break;
        if (child->IsVisible()) {
            const Found found = find(child, point);
            // An unsure child ends the whole search, because what lies behind it counts only if
            // that child is surely missed.
            if (!found.sure || found.element)
                return found;
        }
    }
    if (wf::Element* self = object->AsElement()) {
        // Ignoring the mouse takes out only the object itself; its children are still searched
        // before and after.
        if (!self->GetIgnoresMouse()) {
            const Answer answer = hit(self, point);
            if (answer != Answer::No)
                return {answer == Answer::Yes, answer == Answer::Yes ? self : nullptr};
        }
    }
    for (; i < n; ++i) {
        wf::Object* child = composite->GetChildAt(i);
        if (child && child->IsVisible()) {
            const Found found = find(child, point);
            if (!found.sure || found.element)
                return found;
        }
    }
    return {true, nullptr};
}

}  // namespace scenediff
