/*
 * Swings leaf sprites on Box2D bodies hung from static pins. The constructor checks the forces and
 * builds the world; without one, leaves are still added and drawn but never move. addLeaf makes a
 * sprite, and with a world a body, a pin and a revolute joint. Each update steps the world, adds
 * random wind to the bodies' velocities, then copies positions and angles to the sprites. The
 * sprite and body lists are matched by index, so they must grow together.
 */
#include "game/physics/PhysTree.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "game/physics/FixtureDef.h"
#include "game/physics/PhysicsLimits.h"
#include "render/Sprite.h"

#include <box2d/box2d.h>

#include <cmath>
#include <algorithm>

namespace gf {

namespace {

constexpr float kPx = gf::physics::kMetresPerPixel;

// Leaves and pins never touch each other.
b2FixtureDef leafFixture(const b2Shape* shape, float density)
{
    return MakeFixtureDef(shape, density, -1);
}

// |trunc(w)|, at most one past the generator's range (a larger modulus changes nothing).
int32_t kickModulus(float w)
{
    // The checks before the cast matter, since converting a NaN or an out-of-range float to an
    // integer is undefined. A wind of -3.9 gives 3 and one of 0.7 gives 0, which update takes as
    // no kick on that axis.
    if (!std::isfinite(w))
        return 0;
    const float m = std::fabs(std::trunc(w));
    return m > 32768.0f ? 32768 : static_cast<int32_t>(m);
}

}  // namespace

PhysTree::PhysTree(const ph::Vector<float>& gravity, const ph::Vector<float>& wind) : gravity_(gravity), wind_(wind)
{
    const std::string why = CheckForces(gravity, wind);
    if (!why.empty()) {
        PH_LOG(0) << "PhysTree: " << why << "; the leaves hang still";
        wind_ = ph::Vector<float>();
        return;
    }
    world_.reset(new b2World(b2Vec2(gravity.x, gravity.y)));
    // A leaf that has come to rest stays in the simulation instead of being put to sleep.
    world_->SetAllowSleeping(false);
}

std::string PhysTree::CheckForces(const ph::Vector<float>& gravity, const ph::Vector<float>& wind)
{
    using namespace physics;
    return FirstOf({CheckQuantity("gravity x", gravity.x), CheckQuantity("gravity y", gravity.y),
                    CheckQuantity("wind x", wind.x), CheckQuantity("wind y", wind.y)});
}

std::string PhysTree::CheckLeaf(const ph::Vector<float>& position, const ph::Vector<float>& anchor)
{
    using namespace physics;
    return FirstOf({CheckPixels("position x", position.x), CheckPixels("position y", position.y),
                    CheckPixels("anchor x", anchor.x), CheckPixels("anchor y", anchor.y)});
}

PhysTree::~PhysTree()
{
    // Destroying the world frees every body in it, so leafBodies_ dangles from here on and is only
    // cleared, never dereferenced.
    world_.reset();
    leafBodies_.clear();
    leaves_.clear();
}

void PhysTree::addLeaf(const ph::string& textureName, const ph::Vector<float>& p, const ph::Vector<float>& a)
{
    const std::string why = CheckLeaf(p, a);
    if (!why.empty()) {
        PH_LOG(0) << "PhysTree: addLeaf refused: " << why;
        return;
    }
    // The pool drops the creation references at the end of the call; leaves_ keeps its own
    // reference to the sprite.
    ph::AutoreleasePool pool;
    pr::Animation* animation = ph::Autorelease(new pr::Animation(textureName));
    wf::SpriteElement* leaf = ph::Autorelease(new wf::SpriteElement);
    leaf->SetAnimation(animation);
    leaf->SetZ(2);
    leaf->SetPosition(p);
    Add(leaf);
    leaves_.push_back(leaf);
    // world_ is set only in the constructor, so either every leaf has a body or none has, and
    // index i means the same leaf in both lists.
    if (!world_)
        return;  // refused forces: the leaf hangs still

    // A picture that did not load is 1 x 1; nothing smaller makes a body.
    const float w = std::max(animation->GetWidth(), 1.0f);
    const float h = std::max(animation->GetHeight(), 1.0f);
    b2BodyDef leafDef;
    leafDef.type = b2_dynamicBody;
    leafDef.position.Set(p.x * kPx, p.y * kPx);
    // Damping bleeds off the speed that the wind keeps adding.
    leafDef.linearDamping = 0.5f;
    b2Body* body = world_->CreateBody(&leafDef);
    b2PolygonShape leafBox;
    // SetAsBox takes half extents: a picture of 64 x 32 pixels becomes 0.32 by 0.16.
    leafBox.SetAsBox(w / 2.0f * kPx, h / 2.0f * kPx);
    const b2FixtureDef leafFix = leafFixture(&leafBox, w * h / 0.0001f);
    body->CreateFixture(&leafFix);
    leafBodies_.push_back(body);

    b2BodyDef pinDef;
    pinDef.type = b2_staticBody;
    // The position is the picture's centre and the anchor counts from its top-left corner. A 64 x
    // 32 picture at (200, 100) with anchor (32, 0) puts the pin at pixel (200, 84), which is (2.0,
    // 0.84) metres.
    pinDef.position.Set((p.x - w / 2.0f + a.x) * kPx, (p.y - h / 2.0f + a.y) * kPx);
    b2Body* pin = world_->CreateBody(&pinDef);
    b2PolygonShape pinBox;
    pinBox.SetAsBox(2.0f * kPx, 2.0f * kPx);
    const b2FixtureDef pinFix = leafFixture(&pinBox, 0.0f);
    pin->CreateFixture(&pinFix);

    b2RevoluteJointDef joint;
    // Initialize derives both local anchors from where the bodies stand now, so both must be
    // placed first.
    joint.Initialize(pin, body, pin->GetPosition());
    joint.enableLimit = false;
    joint.enableMotor = false;
    joint.collideConnected = false;
    world_->CreateJoint(&joint);
}

void PhysTree::addBackground(const ph::string& textureName)
{
    ph::AutoreleasePool pool;
    pr::Animation* animation = ph::Autorelease(new pr::Animation(textureName));
    wf::SpriteElement* background = ph::Autorelease(new wf::SpriteElement);
    background->SetAnimation(animation);
    background->SetPosition(ph::Vector<float>(0.0f, 0.0f));
    background->SetZ(1);
    Add(background);
}

void PhysTree::StepWorld(float dt) { world_->Step(dt, 2, 2); }

bool PhysTree::update(float dt)
{
    if (dead_)
        return false;
    UpdateChildren(dt);
    // Updating the children may have ended this tree, so the flag is read again before the world
    // is touched.
    if (dead_)
        return false;
    if (!world_)
        return true;
    // With dt at 0 the wind kicks below are 0 as well. The children have already had the unchanged
    // value.
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;  // time never runs backwards through the world
    StepWorld(dt);
    // Kicks come after the step, so they first move a leaf in the next update.
    if (wind_.x != 0.0f || wind_.y != 0.0f) {
        const int32_t mx = kickModulus(wind_.x);
        const int32_t my = kickModulus(wind_.y);
        ph::Random& random = ph::crtRandom();
        for (b2Body* body : leafBodies_) {
            if (body->GetType() == b2_staticBody)
                continue;
            b2Vec2 kick(0.0f, 0.0f);
            // With wind x at 5 and dt at 0.02, a draw that leaves remainder 3 adds 0.06 m/s. The
            // test also keeps the modulo from dividing by zero, and a still axis draws no random
            // number.
            if (mx != 0)
                kick.x = static_cast<float>(random.Next() % mx) * dt;
            if (my != 0)
                kick.y = static_cast<float>(random.Next() % my) * dt;
            body->SetLinearVelocity(body->GetLinearVelocity() + kick);
        }
    }
    for (size_t i = 0; i < leaves_.size() && i < leafBodies_.size(); ++i) {
        const b2Vec2 p = leafBodies_[i]->GetPosition();
        // Metres back to pixels, the inverse of kPx.
        const ph::Vector<float> position(p.x * 100.0f, p.y * 100.0f);
        const float angle = leafBodies_[i]->GetAngle();
        wf::SpriteElement* leaf = leaves_[i].get();
        if (leaf->GetPosition() != position)
            leaf->SetPosition(position);
        if (leaf->GetAngle() != angle)
            leaf->SetAngle(angle);
    }
    return true;
}

PhysTree* createPhysTree(const ph::Vector<float>& gravity, const ph::Vector<float>& wind)
{
    return ph::Autorelease(new PhysTree(gravity, wind));
}

PhysTree* createPhysTree(const ph::string& textureName, const ph::Vector<float>& gravity,
                         const ph::Vector<float>& wind)
{
    // The tree belongs to the caller's pool, so the inner pool that addBackground opens and drains
    // leaves it alive.
    PhysTree* tree = createPhysTree(gravity, wind);
    tree->addBackground(textureName);
    return tree;
}

}  // namespace gf
