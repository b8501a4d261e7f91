#include "scene/diff/Reference.h"

#include "foundation/Geometry.h"
#include "render/Sprite.h"
#include "scene/Element.h"
#include "scene/SpriteElement.h"
#include "scene/diff/Rng.h"
#include "scene/diff/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scenediff {
namespace {

using ph::AffineTransform;
using ph::Vector;

// Two float computations of one value differ by their roundings, which stay
// below a small multiple of the size of the terms that made the value: the
// reference keeps that size beside each entry. A stale value is off by a whole
// change (a move, a turn, another parent), far beyond it.
constexpr float kRounding = 2e-5f;
constexpr float kFloor = 1e-6f;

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

std::string name(const wf::Object* object)
{
    return object->GetName();
}

wf::Element* transformParent(const wf::Element* e)
{
    if (wf::Element* target = e->GetLinkTarget())
        return target;
    wf::Object* parent = e->Parent();
    return parent ? parent->AsElement() : nullptr;
}

// A global transform from scratch and, entry by entry, the size of the terms
// that made it (the same arithmetic on their absolute values).
struct Global {
    AffineTransform value;
    AffineTransform size;
    bool defined = true;  // false in and below a transform chain that loops
};

enum class Answer { No, Yes, Unsure };

Answer both(Answer x, Answer y)
{
    if (x == Answer::No || y == Answer::No)
        return Answer::No;
    return x == Answer::Unsure || y == Answer::Unsure ? Answer::Unsure : Answer::Yes;
}

// Whether lo <= v <= hi, unsure within `margin` of an edge.
Answer within(float v, float lo, float hi, float margin)
{
    if (v >= lo + margin && v <= hi - margin)
        return Answer::Yes;
    if (v < lo - margin || v > hi + margin)
        return Answer::No;
    return Answer::Unsure;
}

// A sprite's frame from scratch: corners, the rounding each may carry, bounds.
struct SpriteFrame {
    Vector<float> corners[4];
    Vector<float> tolerance[4];
    float largestTolerance = 0;
    ph::Rect localBounds;
    ph::Rect screenBounds;
};

class Reference {
public:
    // Local transform by the documented steps, each left out when it changes
    // nothing: translate by minus the hot spot, scale, rotate, translate by the
    // position; then followed by the transform parent's global transform.
    const Global& global(const wf::Element* e)
    {
        const auto found = globals_.find(e);
        if (found != globals_.end())
            return found->second;
        globals_[e].defined = false;  // met again while it is being made: a loop
        Global g;
        const Vector<float> c = e->GetCenter();
        const Vector<float> p = e->GetPosition();
        const float sx = e->GetScaleX(), sy = e->GetScaleY(), angle = e->GetAngle();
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
            g.value = AffineTransform::product(g.value, pg.value);
            g.size = AffineTransform::product(g.size, pg.size);
            g.defined = pg.defined;
        }
        return globals_[e] = g;
    }

    // opacity x transparency x the tree parent element's, unless ignored.
    float opacity(const wf::Element* e) const
    {
        float o = e->GetOpacity() * e->GetTransparency();
        if (!e->GetIgnoresParentOpacity() && e->Parent())
            if (const wf::Element* parent = e->Parent()->AsElement())
                o *= opacity(parent);
        return o;
    }

    SpriteFrame frame(const wf::SpriteElement* sprite)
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
            f.tolerance[i].x = kRounding * (g.size.a * std::fabs(q.x) + g.size.c * std::fabs(q.y) + g.size.tx) + kFloor;
            f.tolerance[i].y = kRounding * (g.size.b * std::fabs(q.x) + g.size.d * std::fabs(q.y) + g.size.ty) + kFloor;
            f.largestTolerance = std::max({f.largestTolerance, f.tolerance[i].x, f.tolerance[i].y});
            quad[2 * i] = f.corners[i].x;
            quad[2 * i + 1] = f.corners[i].y;
        }
        f.screenBounds = ph::boundsOfQuad(quad);
        f.localBounds = ph::Rect(0, 0, std::trunc(w), std::trunc(h));
        return f;
    }

    // The sprite's hit test by its documented steps, unsure where roundings of
    // the size above could tip a step.
    Answer hit(const wf::Element* e, Vector<float> point)
    {
        const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e);
        if (!sprite || !sprite->GetAnimation())
            return Answer::No;
        const Global& g = global(e);
        if (!g.defined)
            return Answer::Unsure;
        const SpriteFrame f = frame(sprite);
        const float margin = 4 * f.largestTolerance + 1e-4f;
        const ph::Rect& b = f.screenBounds;
        Answer answer = both(within(point.x, b.minX(), b.maxX(), margin), within(point.y, b.minY(), b.maxY(), margin));
        if (answer == Answer::No)
            return answer;
        const float detSize = g.size.a * g.size.d + g.size.b * g.size.c;
        if (detSize == 0.0f)
            return Answer::No;  // exactly flat in any float arithmetic: no inside
        AffineTransform inverse;
        const float det = g.value.a * g.value.d - g.value.b * g.value.c;
        if (std::fabs(det) <= 1e-3f * detSize || !inverse.invert(g.value))
            return Answer::Unsure;
        const Vector<float> local = inverse.applyToPoint(point);
        const float spread = std::fabs(inverse.a) + std::fabs(inverse.b) + std::fabs(inverse.c) + std::fabs(inverse.d);
        const float localMargin = 4 * margin * spread + 1e-3f;
        const ph::Rect& l = f.localBounds;
        answer = both(answer, both(within(local.x, 0, l.width(), localMargin), within(local.y, 0, l.height(), localMargin)));
        if (answer == Answer::No || sprite->GetHitTestBoundsOnly() || !sprite->GetAnimation()->GetTexture())
            return answer;
        // Texels are whole pixels: a box of the margin's size less than one
        // across meets at most two in each direction, each at one of the probes.
        if (localMargin >= 0.5f)
            return both(answer, Answer::Unsure);
        const pr::Animation* animation = sprite->GetAnimation();
        const bool opaque = animation->TestAlpha(local.x, local.y);
        const Vector<float> probes[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (const Vector<float> d : probes)
            if (animation->TestAlpha(local.x + d.x * localMargin, local.y + d.y * localMargin) != opaque)
                return both(answer, Answer::Unsure);
        return both(answer, opaque ? Answer::Yes : Answer::No);
    }

    struct Found {
        bool sure;
        wf::Element* element;
    };

    // The documented search: children with z >= 0 front to back, the object,
    // then the rest; invisible subtrees skipped.
    Found find(wf::Object* object, Vector<float> point)
    {
        wf::CompositeObject* composite = object->AsCompositeObject();
        if (!composite)
            return {true, nullptr};
        const size_t n = composite->GetChildCount();
        size_t i = 0;
        for (; i < n; ++i) {
            wf::Object* child = composite->GetChildAt(i);
            if (!child)
                continue;
            if (child->GetZ() < 0)
                break;
            if (child->IsVisible()) {
                const Found found = find(child, point);
                if (!found.sure || found.element)
                    return found;
            }
        }
        if (wf::Element* self = object->AsElement()) {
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

private:
    std::unordered_map<const wf::Element*, Global> globals_;
};

// The objects a frame draws, in the order each draws its own content: the
// root's visible children back to front; in each, the visible children with
// z < 0 from the back, its own content, then the rest.
void drawOrder(wf::Object* object, std::vector<wf::Object*>& order)
{
    wf::CompositeObject* composite = object->AsCompositeObject();
    size_t i = composite ? composite->GetChildCount() : 0;
    for (; i > 0; --i) {
        wf::Object* child = composite->GetChildAt(i - 1);
        if (!child)
            continue;
        if (child->GetZ() >= 0)
            break;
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
    for (; e && seen.insert(e).second; e = transformParent(e)) {
        const char* how = e->GetLinkTarget() ? "follows" : "under";
        text_ += "\n    " + name(e) + " kept " + text(e->GetGlobalTransform()) + ", from scratch " +
                 text(ref.global(e).value) + (transformParent(e) ? std::string(", ") + how : std::string());
    }
    return text_;
}

class FrameCheck {
public:
    explicit FrameCheck(World& world) : world_(world) {}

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
        for (size_t i = root->GetChildCount(); i > 0; --i)
            if (wf::Object* child = root->GetChildAt(i - 1))
                if (child->IsVisible())
                    drawOrder(child, order);
        const std::vector<hgeQuad>& quads = world_.Quads();
        size_t next = 0;
        for (wf::Object* object : order) {
            wf::Element* e = object->AsElement();
            if (!e)
                continue;
            for (wf::Element* up = e; up && current_.insert(up).second; up = transformParent(up))
                currentOrder_.push_back(up);
            const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e);
            if (!sprite || !sprite->GetAnimation() || !(ref_.opacity(e) >= 0.01f))
                continue;
            if (next >= quads.size())
                return name(e) + " was not drawn";
            const hgeQuad& quad = quads[next++];
            ++Counts().quads;
            const uint32_t color = sprite->GetAnimation()->GetColor(0);
            const auto alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * ref_.opacity(e));
            if (quad.v[0].col != ((alpha << 24) | (color & 0x00FFFFFFu)))
                return name(e) + " drawn in the colour " + std::to_string(quad.v[0].col);
            if (!ref_.global(e).defined)
                continue;
            const SpriteFrame f = ref_.frame(sprite);
            for (int i = 0; i < 4; ++i)
                if (std::fabs(quad.v[i].x - f.corners[i].x) > f.tolerance[i].x ||
                    std::fabs(quad.v[i].y - f.corners[i].y) > f.tolerance[i].y)
                    return name(e) + " drawn with corner " + std::to_string(i) + " at " +
                           text(Vector<float>(quad.v[i].x, quad.v[i].y)) + ", from scratch " + text(f.corners[i]) +
                           chainText(ref_, e);
        }
        if (next != quads.size())
            return std::to_string(quads.size() - next) + " quads drawn beyond the visible sprites";
        return {};
    }

    std::string keptTransforms()
    {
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
            const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e);
            if (!sprite)
                continue;
            ++Counts().sprites;
            const SpriteFrame f = ref_.frame(sprite);
            for (int i = 0; i < 4; ++i) {
                const Vector<float> c = sprite->GetCorners()[i];
                if (std::fabs(c.x - f.corners[i].x) > f.tolerance[i].x || std::fabs(c.y - f.corners[i].y) > f.tolerance[i].y)
                    return name(e) + " corner " + std::to_string(i) + ": kept " + text(c) + ", from scratch " +
                           text(f.corners[i]);
            }
            if (sprite->GetLocalBounds() != f.localBounds)
                return name(e) + " local bounds: kept " + text(sprite->GetLocalBounds()) + ", from scratch " +
                       text(f.localBounds);
            const ph::Rect& b = sprite->GetScreenBounds();
            const float t = f.largestTolerance;
            if (std::fabs(b.minX() - f.screenBounds.minX()) > t || std::fabs(b.minY() - f.screenBounds.minY()) > t ||
                std::fabs(b.width() - f.screenBounds.width()) > 2 * t ||
                std::fabs(b.height() - f.screenBounds.height()) > 2 * t)
                return name(e) + " screen bounds: kept " + text(b) + ", from scratch " + text(f.screenBounds);
        }
        return {};
    }

    // Points inside some drawn sprites' frames (their middles and random
    // places about them) and anywhere: each up-to-date sprite's own answer, and
    // the search from the root.
    std::string hitTests(uint32_t seed)
    {
        Rng rng(seed);
        std::vector<const wf::SpriteElement*> sprites;
        for (const wf::Element* e : currentOrder_)
            if (const auto* sprite = dynamic_cast<const wf::SpriteElement*>(e))
                if (ref_.global(e).defined)
                    sprites.push_back(sprite);
        std::vector<Vector<float>> points;
        for (int k = 0; k < 6 && !sprites.empty(); ++k) {
            const wf::SpriteElement* sprite = sprites[static_cast<size_t>(rng.Below(static_cast<int>(sprites.size())))];
            const pr::Animation* animation = sprite->GetAnimation();
            if (!animation)
                continue;
            const float w = animation->GetWidth(), h = animation->GetHeight();
            const Vector<float> local = k % 2 ? Vector<float>(w / 2, h / 2)
                                              : Vector<float>(rng.Uniform(-0.2f, 1.2f) * w, rng.Uniform(-0.2f, 1.2f) * h);
            points.push_back(ref_.global(sprite).value.applyToPoint(local));
        }
        for (int k = 0; k < 2; ++k)
            points.emplace_back(rng.Uniform(-500, 1500), rng.Uniform(-500, 1200));
        for (const Vector<float> point : points) {
            for (const wf::SpriteElement* sprite : sprites) {
                const Answer answer = ref_.hit(sprite, point);
                ++(answer == Answer::Unsure ? Counts().unsure : Counts().hitTests);
                Counts().hits += answer == Answer::Yes;
                if (answer != Answer::Unsure &&
                    const_cast<wf::SpriteElement*>(sprite)->HitTest(point) != (answer == Answer::Yes))
                    return name(sprite) + " hit test at " + text(point) + ": " +
                           (answer == Answer::Yes ? "missed" : "hit") + ", from scratch the other";
            }
            wf::ElementHitTestPredicate predicate(point);
            wf::Element* found = wf::FindElement(world_.Root(), predicate);
            const Reference::Found expected = ref_.find(world_.Root(), point);
            ++(expected.sure ? Counts().searches : Counts().unsure);
            Counts().found += expected.element != nullptr;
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
    std::vector<const wf::Element*> currentOrder_;  // the same, in the order met
};

}  // namespace

CheckCounts& Counts()
{
    static CheckCounts counts;
    return counts;
}

std::string CheckFrame(World& world, uint32_t seed)
{
    return FrameCheck(world).run(seed);
}

std::string CheckOpacity(World& world, int id)
{
    const wf::Element* e = world.ElementOf(id);
    if (!e)
        return {};
    const float kept = e->GetGlobalOpacity();
    const float scratch = Reference().opacity(e);
    if (kept == scratch)
        return {};
    return name(e) + " global opacity between frames: kept " + std::to_string(kept) + ", from scratch " +
           std::to_string(scratch);
}

}  // namespace scenediff
