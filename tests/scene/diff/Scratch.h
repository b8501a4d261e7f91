#pragma once
#include "foundation/Geometry.h"
#include "scene/diff/Ops.h"
#include "system/HGE.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace pr {
class Sprite;
}
namespace wf {
class Element;
class GUIElement;
class Object;
class SpriteElement;
}  // namespace wf
class SimpleLabel;

namespace scenediff {

class World;

// Two float computations of one value differ by their roundings, which stay
// below a small multiple of the size of the terms that made the value: the
// reference keeps that size beside each entry. A stale value is off by a whole
// change (a move, a turn, another parent), far beyond it.
constexpr float kRounding = 2e-5f;
constexpr float kFloor = 1e-6f;

// A global transform from scratch and, entry by entry, the size of the terms
// that made it (the same arithmetic on their absolute values).
struct Global {
    ph::AffineTransform value;
    ph::AffineTransform size;
    bool defined = true;  // false in and below a transform chain that loops
};

// The link target, else the tree parent when it is an element.
wf::Element* transformParent(const wf::Element* e);

// The colour with its alpha times the opacity, truncated, NaN as 0.
uint32_t withOpacity(uint32_t color, float opacity);
// The quads that `draw` hands the system layer, kept apart from the frame's
// record (which is left as it was).
std::vector<hgeQuad> drawnApart(const std::function<void()>& draw);

enum class Answer { No, Yes, Unsure };

Answer both(Answer x, Answer y);
// Whether lo <= v <= hi, unsure within `margin` of an edge.
Answer within(float v, float lo, float hi, float margin);
// Whether the rectangle holds the point, edges included, unsure within `margin`.
Answer inside(const ph::Rect& r, ph::Vector<float> point, float margin);

// A sprite's frame from scratch: corners, the rounding each may carry, bounds.
struct SpriteFrame {
    ph::Vector<float> corners[4];
    ph::Vector<float> tolerance[4];
    float largestTolerance = 0;
    ph::Rect localBounds;
    ph::Rect screenBounds;
};

// A label laid out from its settings alone, by the documented rules and the
// font's own drawing: where its background goes (and so its hit area), the
// glyph quads Font::Render draws there, in order, and the rounding either may
// carry.
struct LabelFrame {
    bool defined = false;  // a chain that loops places it nowhere
    ph::Rect screen;
    std::vector<hgeQuad> glyphs;
    uint32_t textColor = 0, bgColor = 0;
    float tolerance = 0;
};

// Values computed from scratch, from each element's own properties and its
// chain, by the documented rules; each global transform and label layout once
// per check.
class Reference {
public:
    explicit Reference(World& world) : world_(world) {}

    // Local transform by the documented steps, each left out when it changes
    // nothing: translate by minus the hot spot, scale, rotate, translate by the
    // position; then followed by the transform parent's global transform.
    const Global& global(const wf::Element* e);
    // opacity x transparency x the tree parent element's, unless ignored.
    float opacity(const wf::Element* e) const;
    SpriteFrame frame(const wf::SpriteElement* sprite);
    // The label's layout; undefined for one whose settings no step recorded.
    const LabelFrame& label(const SimpleLabel* label);
    // A panel's or game button's bounds on the screen: the origin through the
    // global transform, the size times the element's own scale; the rounding
    // in `tolerance`.
    ph::Rect placedBounds(const wf::GUIElement* e, float* tolerance);
    // A control's rectangle on the screen: the origin through the global
    // transform, the size as stored.
    ph::Rect placedRect(const wf::Element* control, float* tolerance);

    // The element's hit test by its kind's documented steps, unsure where
    // roundings of the sizes above could tip a step.
    Answer hit(const wf::Element* e, ph::Vector<float> point);

    struct Found {
        bool sure;
        wf::Element* element;
    };
    // The documented search: children with z >= 0 front to back, the object,
    // then the rest; invisible subtrees, and everything of a clipping control
    // outside its clip rectangle, skipped.
    Found find(wf::Object* object, ph::Vector<float> point);

private:
    // A screen point in an element's own space, and how far the roundings of
    // `margin` on the screen may move it there; no answer where the element is
    // flat, unsure where it is nearly so.
    struct Local {
        Answer answer = Answer::No;
        ph::Vector<float> point;
        float margin = 0;
    };
    Local toLocal(const Global& g, ph::Vector<float> point, float margin) const;
    // The picture's alpha test at the local point, unsure where a pixel of
    // another alpha lies within the margin.
    Answer alphaAt(const pr::Sprite& picture, const Local& local) const;
    Answer spriteHit(const wf::SpriteElement* sprite, ph::Vector<float> point);
    Answer widgetHit(const wf::Element* e, ph::Vector<float> point);

    LabelFrame layOut(const SimpleLabel* label);

    World& world_;
    std::unordered_map<const wf::Element*, Global> globals_;
    std::unordered_map<const SimpleLabel*, LabelFrame> labels_;
};

}  // namespace scenediff
