#include "scene/diff/Generator.h"

#include "render/RenderContext.h"
#include "scene/Element.h"
#include "scene/diff/World.h"

namespace scenediff {
namespace {

constexpr float kPi = 3.14159265f;

struct Weight {
    Do what;
    int weight;
};

}  // namespace

Generator::Generator(uint64_t seed) : rng_(seed), size_(rng_.Between(1, 60)) {}

int Generator::pick(const std::vector<int>& ids)
{
    return ids.empty() ? -1 : ids[static_cast<size_t>(rng_.Below(static_cast<int>(ids.size())))];
}

float Generator::coordinate()
{
    const int kind = rng_.Below(10);
    if (kind == 0)
        return 0;
    if (kind < 5)
        return static_cast<float>(rng_.Between(-300, 300));
    return rng_.Uniform(-400, 400);
}

float Generator::angle()
{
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

Op Generator::make(const World& world)
{
    Op op;
    op.what = Do::Make;
    op.a = nextId_++;
    const int kind = rng_.Below(100);
    op.kind = kind < 35 ? Kind::Plain : kind < 85 ? Kind::Sprite : Kind::Composite;
    op.animation = rng_.Chance(10) ? -1 : rng_.Below(world.AnimationCount());
    if (rng_.Chance(80)) {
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
    op.n = kind < 55 ? 1 : kind < 65 ? 0 : kind < 75 ? wrap : kind < 80 ? wrap - 1 : kind < 85 ? wrap + 1
                                                                                        : rng_.Between(2, wrap - 2);
    op.count = rng_.Chance(5) ? rng_.Between(2, wrap + 100) : 1;
    static const float kSteps[] = {0, 1.0f / 60, 0.25f};
    op.x = kSteps[rng_.Below(3)];
    op.seed = static_cast<uint32_t>(rng_.Next());
    return op;
}

Op Generator::Next(const World& world)
{
    live_.clear();
    elements_.clear();
    sprites_.clear();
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
            if (world.KindOf(id) == Kind::Sprite)
                sprites_.push_back(id);
            if (e->GetLinkTarget())
                targets_.push_back(World::IdOf(e->GetLinkTarget()));
        }
    }
    const bool building = nextId_ <= size_;
    if ((building && rng_.Chance(85)) || live_.empty())
        return rng_.Chance(90) ? make(world) : frame();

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
        {Do::Frame, 16},
    };
    int total = 0;
    for (const Weight& w : table)
        total += w.weight;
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
        op.b = World::IdOf(world.Object(op.a)->Parent());
        return op;
    case Do::RemoveAll:
    case Do::Paused:
    case Do::Visible:
    case Do::Z:
    case Do::Keep:
    case Do::Drop:
    case Do::Destroy:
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

}  // namespace scenediff
