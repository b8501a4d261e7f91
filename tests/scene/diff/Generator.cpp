/*
 * Turns a seed into a repeatable stream of random steps for a scene. Each call of Next reads the
 * world afresh, sorts the live ids into lists by what can be done to them, draws a kind of step by
 * weight and fills an Op with a subject and arguments; make, frame and widgetStep do this for
 * their own kinds. The world is only read here, and a step that finds no subject becomes a frame.
 * All choices come from the one rng_, so adding, dropping or reordering a draw changes everything
 * that follows for the same seed.
 */
#include "scene/diff/Generator.h"

#include "render/RenderContext.h"
#include "scene/Element.h"
#include "scene/diff/Stage.h"
#include "scene/diff/World.h"

namespace scenediff {
namespace {

constexpr float kPi = 3.14159265f;

struct Weight {
    Do what;
    int weight;
};

}  // namespace

// The first draw sets the size, so rng_ must be declared before size_ in the class: members are
// initialised in the order of their declaration.
Generator::Generator(uint64_t seed) : rng_(seed), size_(rng_.Between(1, 60)) {}

// Gives -1 for an empty list, without using up a random number. Callers whose list can be empty
// test for it and make a frame instead.
int Generator::pick(const std::vector<int>& ids)
{
    return ids.empty() ? -1 : ids[static_cast<size_t>(rng_.Below(static_cast<int>(ids.size())))];
}

float Generator::coordinate()
{
    // Of ten rolls, one gives exactly 0, four a whole number and five a fraction.
    const int kind = rng_.Below(10);
    if (kind == 0)
        return 0;
    if (kind < 5)
        return static_cast<float>(rng_.Between(-300, 300));
    return rng_.Uniform(-400, 400);
}

float Generator::angle()
{
    // Quarter and half turns, plus a negative zero, which equals 0 but has another bit pattern.
    // The free range of -7 to 7 goes a little beyond a full turn either way.
    static const float kAngles[] = {0, kPi / 2, -kPi / 2, kPi, 0.25f, -0.0f};
    if (rng_.Chance(40))
        return kAngles[rng_.Below(6)];
    return rng_.Uniform(-7, 7);
}

float Generator::scale()
{
    // Flat and mirrored ones too: the hit test must refuse a flat element.
    static const float kScales[] = {1, 1, 0.5f, 2, -1, 0, 1.5f, -0.75f};
    if (rng_.Chance(60))
        return kScales[rng_.Below(8)];
    return rng_.Uniform(-2.5f, 2.5f);
}

float Generator::opacity()
{
    // Either side of the 0.01 below which a sprite is not drawn, and outside [0, 1].
    static const float kOpacities[] = {0, 0.005f, 0.01f, 0.0101f, 0.25f, 0.5f, 1, 1, 1.5f, -0.5f};
    if (rng_.Chance(50))
        return kOpacities[rng_.Below(10)];
    return rng_.Uniform(0, 1);
}

float Generator::fontSetting(int which)
{
    static const float kValues[4][6] = {
        {1, 2, 0.5f, 0, -1, 1.5f},         // scale
        {0, 1, -2.5f, 3, 0, -10},          // tracking
        {1, 1.5f, 0.75f, 0, -1, 2},        // spacing
        {0, kPi / 2, kPi, -0.3f, 0.25f, 1}  // angle
    };
    // The row is the number of the setting, as drawn in widgetStep; the mask keeps the index
    // inside the four rows. Row 3 holds angles, so its free values come from angle() instead of
    // the common range.
    if (rng_.Chance(70))
        return kValues[which & 3][rng_.Below(6)];
    return which == 3 ? angle() : rng_.Uniform(-3, 3);
}

float Generator::extent()
{
    // Roll 0 gives an empty extent, 1 a negative one, 2 to 5 a whole number and 6 to 9 a fraction,
    // so degenerate sizes turn up regularly.
    const int kind = rng_.Below(10);
    if (kind == 0)
        return 0;
    if (kind == 1)
        return static_cast<float>(rng_.Between(-40, -1));
    return kind < 6 ? static_cast<float>(rng_.Between(1, 300)) : rng_.Uniform(0, 300);
}

Op Generator::make(const World& world)
{
    Op op;
    op.what = Do::Make;
    // The id is used up here, whatever later becomes of the object, so no two Make steps share
    // one.
    op.a = nextId_++;
    // Scene elements mostly; labels often; each widget and control now and then.
    static const Kind kKinds[] = {Kind::Plain,  Kind::Plain,  Kind::Plain,        Kind::Plain,    Kind::Sprite,
                                  Kind::Sprite, Kind::Sprite, Kind::Sprite,       Kind::Sprite,   Kind::Composite,
                                  Kind::Label,  Kind::Label,  Kind::Label,        Kind::Panel,    Kind::SimpleButton,
                                  Kind::Button, Kind::Label,  Kind::TextField,    Kind::ProgressBar, Kind::Slider,
                                  Kind::ListView};
    // Repeated entries act as weights: Sprite has 5 of the 21, Plain and Label 4 each, the other
    // kinds one each.
    op.kind = kKinds[rng_.Below(static_cast<int>(sizeof kKinds / sizeof kKinds[0]))];
    op.animation = rng_.Chance(10) ? -1 : rng_.Below(world.AnimationCount());
    // For other kinds the same field holds a picture index instead, so it is drawn again from that
    // range. In both cases -1 lies outside the indices.
    if (op.kind != Kind::Sprite)
        op.animation = rng_.Chance(10) ? -1 : rng_.Below(kPictureCount);
    op.w = extent();
    op.h = extent();
    op.n = rng_.Below(kTextCount);
    op.seed = static_cast<uint32_t>(rng_.Next());
    if (rng_.Chance(80)) {
        // Id 0 is a parent that exists even when no object is live. It is always in composites_,
        // so pick cannot fail here. With a parent, n is replaced by a number from 0 to 6, the
        // range Insert uses too.
        op.b = rng_.Chance(30) ? 0 : pick(composites_);
        op.n = rng_.Between(0, 6);
        op.flag = rng_.Chance(20);
    } else {
        op.flag = rng_.Chance(80);  // else it lives until the pool ends
    }
    return op;
}

Op Generator::frame()
{
    Op op;
    op.what = Do::Frame;
    const int kind = rng_.Below(100);
    constexpr int wrap = pr::RenderContext::kFrameWrap;
    // Of 100 rolls, 55 give 1, 10 give 0, 20 give the wrap or a direct neighbour and 15 something
    // in between. The last range leaves out the values already named and needs a wrap of at least
    // 4.
    op.n = kind < 55 ? 1 : kind < 65 ? 0 : kind < 75 ? wrap : kind < 80 ? wrap - 1 : kind < 85 ? wrap + 1
                                                                                        : rng_.Between(2, wrap - 2);
    // A rare long run may repeat the frame more than kFrameWrap times.
    op.count = rng_.Chance(5) ? rng_.Between(2, wrap + 100) : 1;
    static const float kSteps[] = {0, 1.0f / 60, 0.25f};
    op.x = kSteps[rng_.Below(3)];
    op.seed = static_cast<uint32_t>(rng_.Next());
    return op;
}

Op Generator::Next(const World& world)
{
    // Emptied on each call, because the step before may have freed, moved or relinked objects; an
    // id kept from then could name nothing.
    for (std::vector<int>* list : {&live_, &elements_, &labels_, &widgets_, &controls_, &texts_, &pictured_, &boxed_,
                                   &valued_, &buttons_})
        list->clear();
    sprites_.clear();
    // Every live object is added below as a possible parent, so an Insert may name the object
    // itself or one of its descendants.
    composites_.assign(1, 0);
    parented_.clear();
    targets_.clear();
    for (int id = 1; id < world.IdLimit(); ++id) {
        wf::CompositeObject* object = world.Object(id);
        if (!object)
            continue;
        live_.push_back(id);
        composites_.push_back(id);
        if (object->Parent())
            parented_.push_back(id);
        if (wf::Element* e = object->AsElement()) {
            elements_.push_back(id);
            const Kind kind = world.KindOf(id);
            if (kind == Kind::Sprite)
                sprites_.push_back(id);
            // One entry per link, not per target: an element that three others link to is listed
            // three times and is that much likelier to be picked.
            if (e->GetLinkTarget())
                targets_.push_back(World::IdOf(e->GetLinkTarget()));
            if (kind == Kind::Label)
                labels_.push_back(id);
            if (kind == Kind::Label || kind == Kind::Panel || kind == Kind::SimpleButton)
                widgets_.push_back(id);
            // Depends on the order of Kind: whatever stands at or after Button counts as a control
            // and, further down, as boxed. A new kind has to be placed with that in mind.
            if (kind >= Kind::Button)
                controls_.push_back(id);
            if (kind == Kind::Label || kind == Kind::SimpleButton || kind == Kind::Button ||
                kind == Kind::TextField || kind == Kind::ListView)
                texts_.push_back(id);
            if (kind == Kind::Panel || kind == Kind::SimpleButton || kind == Kind::Button ||
                kind == Kind::ProgressBar || kind == Kind::Slider)
                pictured_.push_back(id);
            if (kind == Kind::Panel || kind == Kind::SimpleButton || kind >= Kind::Button)
                boxed_.push_back(id);
            if (kind == Kind::ProgressBar || kind == Kind::Slider || kind == Kind::ListView)
                valued_.push_back(id);
            if (kind == Kind::SimpleButton)
                buttons_.push_back(id);
        }
    }
    // Counts ids handed out, not objects still alive, so the building phase ends even if some have
    // died. The empty case also returns here, which is why pick(live_) below cannot give -1.
    const bool building = nextId_ <= size_;
    if ((building && rng_.Chance(85)) || live_.empty())
        return rng_.Chance(90) ? make(world) : frame();

    // Makes replacements likely while fewer than size_ objects live and rare once the number is
    // reached, so the scene neither dies out nor grows quickly.
    const int few = static_cast<int>(live_.size()) < size_ ? 12 : 1;
    const Weight table[] = {
        {Do::Make, few},
        {Do::Position, 12},
        {Do::Angle, 5},
        {Do::Scale, 5},
        {Do::HotSpot, 3},
        {Do::Opacity, 4},
        {Do::Transparency, 2},
        {Do::IgnoresParentOpacity, 2},
        {Do::IgnoresMouse, 1},
        {Do::Visible, 4},
        {Do::Paused, 2},
        {Do::Z, 3},
        {Do::Insert, 6},
        {Do::Remove, 2},
        {Do::RemoveAll, 1},
        {Do::Link, 5},
        {Do::LinkWithoutOffset, 2},
        {Do::Detach, 2},
        {Do::Destroy, 2},
        {Do::Animation, 2},
        {Do::BoundsOnly, 1},
        {Do::Keep, 1},
        {Do::Drop, 1},
        {Do::Drain, 2},
        {Do::ReadOpacity, 2},
        {Do::Text, 5},
        {Do::Font, 3},
        {Do::FontSetting, 6},
        {Do::Alignment, 4},
        {Do::Colors, 1},
        {Do::Picture, 2},
        {Do::Bounds, 3},
        {Do::Suspended, 1},
        {Do::Enabled, 1},
        {Do::Clip, 2},
        {Do::Value, 1},
        {Do::Caption, 1},
        {Do::Frame, 16},
    };
    int total = 0;
    for (const Weight& w : table)
        total += w.weight;
    // The weights sum to 130 while few is 12. A roll of 20 passes Make, leaving 8, and 8 is below
    // Position's 12, so Position is chosen.
    int roll = rng_.Below(total);
    Do what = Do::Frame;
    for (const Weight& w : table) {
        if (roll < w.weight) {
            what = w.what;
            break;
        }
        roll -= w.weight;
    }

    Op op;
    op.what = what;
    switch (what) {
    case Do::Make:
        return make(world);
    case Do::Frame:
        return frame();
    case Do::Drain:
        return op;
    case Do::Insert:
        op.a = pick(live_);
        op.b = rng_.Chance(25) ? 0 : pick(composites_);
        op.n = rng_.Between(0, 6);
        return op;
    case Do::Remove:
    case Do::Detach:
        op.a = pick(parented_);
        if (op.a < 0)
            return frame();
        // The current parent goes into the step, read from the world as it is now. The object is
        // there, since parented_ was filled in this same call.
        op.b = World::IdOf(world.Object(op.a)->Parent());
        return op;
    case Do::RemoveAll:
    case Do::Paused:
    case Do::Visible:
    case Do::Z:
    case Do::Keep:
    case Do::Drop:
    case Do::Destroy:
        // Destroy leans towards elements that others link to, so that links losing their target
        // come up often. The flag and n are drawn for each step in this group, whichever of them
        // it uses.
        op.a = what == Do::Destroy && !targets_.empty() && rng_.Chance(60) ? pick(targets_) : pick(live_);
        op.flag = what == Do::Visible ? rng_.Chance(70) : rng_.Chance(30);
        op.n = rng_.Between(-3, 3);
        return op;
    case Do::Animation:
    case Do::BoundsOnly:
        op.a = pick(sprites_);
        if (op.a < 0)
            return frame();
        op.animation = rng_.Chance(25) ? -1 : rng_.Below(world.AnimationCount());
        op.flag = rng_.Chance(50);
        return op;
    default:
        break;
    }
    if (ForWidgets(what))
        return widgetStep(what);
    // What is left works on elements only. Live objects need not be elements, so this list can be
    // empty although live_ is not.
    op.a = pick(elements_);
    if (op.a < 0)
        return frame();
    switch (what) {
    case Do::Position:
        op.x = coordinate();
        op.y = coordinate();
        break;
    case Do::Angle:
        op.x = angle();
        break;
    case Do::Scale:
        // Sometimes both axes get the same factor; otherwise they are drawn apart, so one can be
        // flat or mirrored alone.
        op.x = scale();
        op.y = rng_.Chance(30) ? op.x : scale();
        break;
    case Do::HotSpot:
        if (!rng_.Chance(20)) {
            op.x = rng_.Uniform(-80, 120);
            op.y = rng_.Uniform(-80, 120);
        }
        break;
    case Do::Opacity:
    case Do::Transparency:
        op.x = opacity();
        break;
    case Do::IgnoresParentOpacity:
    case Do::IgnoresMouse:
        op.flag = rng_.Chance(what == Do::IgnoresMouse ? 20 : 50);
        break;
    case Do::Link:
        // A Link may carry -1, no target at all. LinkWithoutOffset always names one, as elements_
        // is known to be filled by now, though it may be the element itself.
        op.b = rng_.Chance(25) ? -1 : pick(elements_);
        break;
    case Do::LinkWithoutOffset:
        op.b = pick(elements_);
        break;
    default:
        break;
    }
    return op;
}

Op Generator::widgetStep(Do what)
{
    Op op;
    op.what = what;
    // The first switch chooses which ids suit the step, the second fills in what is special to it.
    // Steps without a case in the first one work on labels.
    const std::vector<int>* from = &labels_;
    switch (what) {
    case Do::Text:
        from = &texts_;
        break;
    case Do::Font:
    case Do::FontSetting:
    case Do::Alignment:
        from = rng_.Chance(85) ? &labels_ : &controls_;
        break;
    case Do::Colors:
    case Do::Suspended:
        from = &widgets_;
        break;
    case Do::Picture:
        from = &pictured_;
        break;
    case Do::Bounds:
        from = &boxed_;
        break;
    case Do::Enabled:
        from = rng_.Chance(50) ? &widgets_ : &controls_;
        break;
    case Do::Clip:
        from = &controls_;
        break;
    case Do::Value:
        from = &valued_;
        break;
    case Do::Caption:
        from = &buttons_;
        break;
    default:
        break;
    }
    op.a = pick(*from);
    if (op.a < 0)
        return frame();
    // Common values, drawn for each step that has a subject. The switch below overwrites n where
    // the step needs an index from another range.
    op.n = rng_.Below(kTextCount);
    op.count = rng_.Below(kAlignmentCount);
    op.flag = rng_.Chance(what == Do::Clip || what == Do::Caption ? 70 : what == Do::Text ? 10 : 50);
    op.seed = static_cast<uint32_t>(rng_.Next());
    switch (what) {
    case Do::Font:
        op.n = rng_.Below(kFontCount);
        break;
    case Do::FontSetting:
        // Chosen first, because it selects the row that fontSetting draws the value from.
        op.n = rng_.Below(4);
        op.x = fontSetting(op.n);
        break;
    case Do::Alignment:
        op.n = rng_.Below(kAlignmentCount);
        break;
    case Do::Picture:
        op.n = rng_.Chance(10) ? -1 : rng_.Below(kPictureCount);
        break;
    case Do::Bounds:
    case Do::Clip:
        // Clip gets whole numbers from a wide area, Bounds small fractions around zero. Both take
        // their size from extent(), so it may be zero or negative.
        op.x = what == Do::Clip ? static_cast<float>(rng_.Between(-100, 700)) : rng_.Uniform(-60, 60);
        op.y = what == Do::Clip ? static_cast<float>(rng_.Between(-100, 500)) : rng_.Uniform(-60, 60);
        op.w = extent();
        op.h = extent();
        break;
    case Do::Value:
        // Half whole numbers from -1 to 4, half fractions from -0.5 to 1.5, since valued_ mixes
        // list views with bars and sliders. Both ranges start below zero.
        op.x = rng_.Chance(50) ? static_cast<float>(rng_.Between(-1, 4)) : rng_.Uniform(-0.5f, 1.5f);
        break;
    default:
        break;
    }
    return op;
}

}  // namespace scenediff
