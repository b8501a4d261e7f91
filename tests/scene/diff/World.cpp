#include "scene/diff/World.h"

#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"
#include "scene/diff/Reference.h"
#include "scene/support/AlphaTexture.h"

#include <cstdlib>

namespace scenediff {
namespace {

struct Picture {
    int texture;
    int frames;
    float fps, width, height, hotX, hotY;
};

// Frames of other sizes, whole and fractional, hot spots in and out of the
// frame, opaque, partly clear and cut in cells; one strip that plays, so that
// the frame under a hit test changes with the update pass.
const Picture kPictures[] = {
    {0, 1, 0, 100, 50, 50, 25},
    {1, 1, 0, 64, 64, 0, 0},
    {0, 1, 0, 40.5f, 20.25f, 10, 5},
    {2, 4, 10, 32, 32, 16, 16},
    {1, 1, 0, 30, 120, -20, 130},
};

}  // namespace

World::World()
{
    textures_.emplace_back(new test::AlphaTexture(128, 128, 0, 8));
    textures_.emplace_back(new test::AlphaTexture(64, 128, 30));
    textures_.emplace_back(new test::AlphaTexture(128, 32, 0, 4));
    for (auto& texture : textures_)
        texture->Release();
    for (const Picture& p : kPictures) {
        auto* animation = new pr::Animation(textures_[static_cast<size_t>(p.texture)].get(), p.frames, p.fps, 0, 0,
                                            p.width, p.height);
        animation->SetHotSpot(p.hotX, p.hotY);
        if (p.frames > 1)
            animation->Play();
        animations_.emplace_back(animation);
        animation->Release();
    }
    root_ = new wf::CompositeObject;
    root_->Release();
    root_->SetName("root");
    Node rootNode;
    rootNode.kind = Kind::Composite;
    rootNode.object = root_.get();
    rootNode.life = root_->WatchLiveness();
    rootNode.kept = root_;
    nodes_.push_back(std::move(rootNode));
    pool_.emplace();
}

World::~World()
{
    // Inside the script's pool, which ends last: a release may autorelease.
    for (Node& node : nodes_)
        node.kept = nullptr;
    root_ = nullptr;
    pool_.reset();
}

wf::CompositeObject* World::Object(int id) const
{
    if (id < 0 || id >= IdLimit())
        return nullptr;
    const Node& node = nodes_[static_cast<size_t>(id)];
    return node.life.alive() ? node.object : nullptr;
}

wf::Element* World::ElementOf(int id) const
{
    wf::CompositeObject* object = Object(id);
    return object ? object->AsElement() : nullptr;
}

int World::IdOf(const wf::Object* object)
{
    if (!object)
        return -1;
    const std::string& name = object->GetName();
    if (name == "root")
        return 0;
    return name.size() > 1 && name[0] == 'e' ? std::atoi(name.c_str() + 1) : -1;
}

pr::Animation* World::AnimationAt(int index) const
{
    return index >= 0 && index < AnimationCount() ? animations_[static_cast<size_t>(index)].get() : nullptr;
}

void World::make(const Op& op)
{
    if (op.a < IdLimit() && !nodes_[static_cast<size_t>(op.a)].life.empty())
        return;  // made already
    if (op.a >= IdLimit())
        nodes_.resize(static_cast<size_t>(op.a) + 1);
    wf::CompositeObject* object;
    if (op.kind == Kind::Sprite) {
        auto* sprite = new wf::SpriteElement;
        sprite->SetAnimation(AnimationAt(op.animation));
        object = sprite;
    } else if (op.kind == Kind::Plain) {
        object = new wf::Element;
    } else {
        object = new wf::CompositeObject;
    }
    object->SetName("e" + std::to_string(op.a));
    Node& node = nodes_[static_cast<size_t>(op.a)];
    node.kind = op.kind;
    node.object = object;
    node.life = object->WatchLiveness();
    if (wf::CompositeObject* parent = Object(op.b))
        parent->Insert(object, static_cast<uint32_t>(op.n));
    if (op.flag)
        node.kept = object;
    ph::Autorelease(object);  // as a script factory hands it out
}

// Whether the drawing itself will take a dead object out of a list it draws:
// a composite sorts (and so compacts) its list when it is drawn. An object
// destroyed and then put under a paused parent is not removed by the update
// pass; elements drawn before that compaction were placed by the tree as it
// stood then: such a frame is not checked (the next one is).
bool drawingRemovesTheDead(const wf::Object* object)
{
    const wf::CompositeObject* composite = object->AsCompositeObject();
    if (!composite)
        return false;
    for (size_t i = 0; i < composite->GetChildCount(); ++i) {
        const wf::Object* child = composite->GetChildAt(i);
        if (!child)
            continue;
        if (child->IsDead() && composite->NeedsSort() && composite->NeedsCompaction())
            return true;
        if (child->IsVisible() && drawingRemovesTheDead(child))
            return true;
    }
    return false;
}

std::string World::frames(const Op& op)
{
    for (int i = 0; i < op.count; ++i) {
        const int32_t step = i == 0 ? op.n : 1;
        constexpr int32_t wrap = pr::RenderContext::kFrameWrap;
        const int32_t before = frameId_;
        frameId_ = ((frameId_ - 1 + step) % wrap + wrap) % wrap + 1;
        repeatedFrameIds_ += frameId_ <= before;
        system_->quads.clear();
        {
            // The application's update and render passes, each in a pool of
            // its own: what the update pass removes ends before the drawing.
            ph::AutoreleasePool updatePool;
            root_->update(op.x);
        }
        bool checked = true;
        {
            ph::AutoreleasePool renderPool;
            root_->SortIfNeeded();
            checked = !drawingRemovesTheDead(root_.get());
            root_->RenderChildren(frameId_);
        }
        if (checked && (i == 0 || i + 1 == op.count)) {
            std::string mismatch = CheckFrame(*this, op.seed + static_cast<uint32_t>(i));
            if (!mismatch.empty())
                return mismatch;
        }
    }
    return {};
}

std::string World::Apply(const Op& op)
{
    if (op.what == Do::Make) {
        make(op);
        return {};
    }
    if (op.what == Do::Drain) {
        pool_.reset();
        pool_.emplace();
        return {};
    }
    if (op.what == Do::Frame)
        return frames(op);
    wf::CompositeObject* object = Object(op.a);
    if (!object || op.a == 0)
        return {};
    Node& node = nodes_[static_cast<size_t>(op.a)];
    switch (op.what) {
    case Do::Insert:
        if (wf::CompositeObject* parent = Object(op.b))
            parent->Insert(object, static_cast<uint32_t>(op.n));
        return {};
    case Do::Remove:
        if (wf::CompositeObject* parent = Object(op.b))
            parent->Remove(object);
        return {};
    case Do::RemoveAll:
        object->RemoveAllChildren();
        return {};
    case Do::Visible:
        object->SetVisible(op.flag);
        return {};
    case Do::Paused:
        object->SetPaused(op.flag);
        return {};
    case Do::Z:
        object->SetZ(op.n);
        return {};
    case Do::Detach:
        object->Detach();
        return {};
    case Do::Destroy:
        object->Destroy();
        return {};
    case Do::Keep:
        node.kept = object;
        return {};
    case Do::Drop:
        node.kept = nullptr;  // may be the last reference
        return {};
    default:
        break;
    }
    wf::Element* e = object->AsElement();
    if (!e)
        return {};
    switch (op.what) {
    case Do::Position:
        e->SetXY(op.x, op.y);
        break;
    case Do::Angle:
        e->SetAngle(op.x);
        break;
    case Do::Scale:
        e->SetScaleXY(op.x, op.y);
        break;
    case Do::HotSpot:
        e->SetHotSpot(op.x, op.y);
        break;
    case Do::Opacity:
        e->SetOpacity(op.x);
        break;
    case Do::Transparency:
        e->SetTransparency(op.x);
        break;
    case Do::IgnoresParentOpacity:
        e->SetIgnoresParentOpacity(op.flag);
        break;
    case Do::IgnoresMouse:
        e->SetIgnoresMouse(op.flag);
        break;
    case Do::Link:
        e->LinkTo(ElementOf(op.b));
        break;
    case Do::LinkWithoutOffset:
        if (wf::Element* target = ElementOf(op.b))
            e->linkWithoutOffset(target);
        break;
    case Do::ReadOpacity:
        return CheckOpacity(*this, op.a);
    case Do::Animation:
    case Do::BoundsOnly:
        if (node.kind != Kind::Sprite)
            break;
        if (op.what == Do::Animation)
            static_cast<wf::SpriteElement*>(e)->SetAnimation(AnimationAt(op.animation));
        else
            static_cast<wf::SpriteElement*>(e)->SetHitTestBoundsOnly(op.flag);
        break;
    default:
        break;
    }
    return {};
}

}  // namespace scenediff
