/*
 * Steps a Box2D world without gravity at a fixed rate and lets the mouse drag one body at a time.
 * addBody turns pixel positions and shape text into static bodies, kept either as the anchor or by
 * index in bodies_. startMoveBody makes an indexed body dynamic and ties it to the anchor with a
 * mouse joint, so an anchor must exist first. From then on update retargets the joint, spends the
 * accumulated time in steps and reports the dragged body's position, until stopMoveBody makes the
 * body static again.
 */
#include "app/physics/KestrunePhysWorld.h"

#include "app/physics/ShapeText.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/application/Application.h"
#include "game/physics/FixtureDef.h"
#include "game/physics/PhysicsLimits.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

constexpr float kPx = gf::physics::kMetresPerPixel;

ph::Vector<float> mousePosition()
{
    wf::Application* app = wf::GetApplication();
    return app ? app->GetMousePos() : ph::Vector<float>();
}

// The mouse in metres as a joint target; false when it is no point at all.
bool mouseTarget(b2Vec2* target)
{
    const ph::Vector<float> m = mousePosition();
    return gf::physics::ToJointTarget(m.x * kPx, m.y * kPx, &target->x, &target->y);
}

}  // namespace

KestrunePhysWorld::KestrunePhysWorld() : world_(new b2World(b2Vec2(0.0f, 0.0f))) {}

KestrunePhysWorld::~KestrunePhysWorld()
{
    // The joint and the bodies belong to the b2World, so these pointers dangle once it is reset;
    // they are cleared and never deleted here.
    mouseJoint_ = nullptr;
    draggedBody_ = nullptr;
    anchorBody_ = nullptr;
    world_.reset();
    positionCallback_.reset();
    bodies_.clear();
}

b2Body* KestrunePhysWorld::GetBody(int32_t index) const
{
    // The sign is tested before the cast, and an index out of range gives null, which
    // startMoveBody and updatePosition_body both test for.
    return index >= 0 && static_cast<size_t>(index) < bodies_.size() ? bodies_[index] : nullptr;
}

std::string KestrunePhysWorld::CheckPosition(float x, float y)
{
    return gf::physics::FirstOf({gf::physics::CheckPixels("x", x), gf::physics::CheckPixels("y", y)});
}

void KestrunePhysWorld::addBody(float x, float y, const ph::string& shapes, bool anchor)
{
    if (!world_)
        return;
    const std::string refused = CheckPosition(x, y);
    if (!refused.empty()) {
        PH_LOG(0) << "KestrunePhysWorld: addBody refused: " << refused;
        return;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(x * kPx, y * kPx);
    def.angle = 0.0f;
    def.allowSleep = true;
    def.awake = false;
    def.enabled = true;
    b2Body* body = world_->CreateBody(&def);

    const std::vector<std::string> parts = shape::SplitPolygons(shapes);
    // A bad polygon is skipped on its own. The body is kept even when no polygon is left, so the
    // indexes of later bodies do not shift.
    for (size_t i = 0; i < parts.size(); ++i) {
        const shape::Polygon polygon = shape::ParsePolygon(parts[i]);
        const std::string why = shape::CheckPolygon(polygon);
        if (!why.empty()) {
            PH_LOG(0) << "KestrunePhysWorld: addBody at (" << x << ", " << y << "): polygon " << i + 1 << " of "
                      << parts.size() << " (\"" << parts[i] << "\") skipped: " << why;
            continue;
        }
        b2Vec2 points[b2_maxPolygonVertices];
        for (size_t k = 0; k < polygon.vertices.size(); ++k)
            points[k].Set(polygon.vertices[k].x, polygon.vertices[k].y);
        b2PolygonShape shape;
        // CheckPolygon has already limited the count to 3 to 8, so the fixed array cannot overflow
        // and Set gets a polygon it accepts.
        shape.Set(points, static_cast<int32>(polygon.vertices.size()));
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.friction = 0.0f;
        fixture.restitution = 0.0f;
        fixture.density = 0.0f;
        fixture.isSensor = false;
        fixture.filter.categoryBits = 1;
        fixture.filter.maskBits = 0xFFFF;
        fixture.filter.groupIndex = 0;
        body->CreateFixture(&fixture);
    }
    // A second anchor replaces only the pointer; the earlier anchor stays in the world as a static
    // body without an index.
    if (anchor)
        anchorBody_ = body;
    else
        bodies_.push_back(body);
}

void KestrunePhysWorld::setPositionUpdateCallback(PositionCallback* callback) { positionCallback_ = callback; }

void KestrunePhysWorld::startMoveBody(int32_t index)
{
    b2Body* body = GetBody(index);
    if (!world_ || !body) {
        PH_LOG(0) << "KestrunePhysWorld: startMoveBody(" << index << "): no movable body has that index (there are "
                  << bodies_.size() << ")";
        return;
    }
    if (!anchorBody_) {
        PH_LOG(0) << "KestrunePhysWorld: startMoveBody(" << index << "): no anchor body to pull from";
        return;
    }
    b2MouseJointDef def;
    // This is the last check that can refuse. It comes before any state changes, so a refused
    // start leaves a running drag as it was.
    if (!mouseTarget(&def.target)) {
        PH_LOG(1) << "KestrunePhysWorld: startMoveBody(" << index << "): the mouse is at no point; nothing moves";
        return;
    }
    // A second drag would leave the first joint pulling and its body loose.
    if (draggedBody_)
        stopMoveBody();
    draggedBody_ = body;
    // The type must change before the mass is read: a static body has zero mass in Box2D, and the
    // fixtures have density 0, so maxForce below would otherwise be zero and the joint could not
    // pull.
    body->SetType(b2_dynamicBody);
    gf::GiveDefaultMass(body);
    def.bodyA = anchorBody_;
    def.bodyB = body;
    def.collideConnected = false;
    // The force limit grows with the mass: a body of mass 2 may be pulled with up to 20000 N.
    def.maxForce = 10000.0f * body->GetMass();
    // Turns a 5 Hz spring with damping ratio 0.7 into stiffness and damping for this body's mass.
    // The static anchor adds no mass to the calculation.
    b2LinearStiffness(def.stiffness, def.damping, 5.0f, 0.7f, def.bodyA, def.bodyB);
    mouseJoint_ = static_cast<b2MouseJoint*>(world_->CreateJoint(&def));
}

void KestrunePhysWorld::stopMoveBody()
{
    // Body and joint are tested separately, so a call without a drag does nothing.
    if (draggedBody_) {
        draggedBody_->SetType(b2_staticBody);
        draggedBody_ = nullptr;
    }
    if (mouseJoint_) {
        world_->DestroyJoint(mouseJoint_);
        mouseJoint_ = nullptr;
    }
}

void KestrunePhysWorld::updatePosition_body(int32_t index, float x, float y)
{
    b2Body* body = GetBody(index);
    if (!body) {
        PH_LOG(0) << "KestrunePhysWorld: updatePosition_body(" << index
                  << "): no movable body has that index (there are " << bodies_.size() << ")";
        return;
    }
    const std::string refused = CheckPosition(x, y);
    if (!refused.empty()) {
        PH_LOG(0) << "KestrunePhysWorld: updatePosition_body(" << index << ") refused: " << refused;
        return;
    }
    body->SetTransform(b2Vec2(x * kPx, y * kPx), 0.0f);
}

void KestrunePhysWorld::StepWorld() { world_->Step(kStep, 2, 2); }

bool KestrunePhysWorld::update(float dt)
{
    if (world_) {
        const ph::Pointer<KestrunePhysWorld> self(this);  // a callback may drop the last reference
        b2Vec2 target;
        // The target is read once per update, so all steps of a long frame pull towards the same
        // point. With no usable mouse point the joint keeps its last target.
        if (mouseJoint_ && mouseTarget(&target))
            mouseJoint_->SetTarget(target);
        // A NaN added here would stay in the accumulator and make the loop condition false for
        // good, so such frame times are left out.
        if (std::isfinite(dt) && dt > 0.0f)
            accumulator_ += dt;
        int32_t steps = 0;
        // Time too short for a step is carried over: 0.04 s from an empty accumulator runs two
        // steps and leaves about 0.0068 s for the next update.
        while (kStep <= accumulator_) {
            // The cap is 600 steps of 0.0166 s, about 9.96 s of world time; the rest is dropped so
            // that it cannot pile up over later updates.
            if (steps == kMaxStepsPerUpdate) {
                PH_LOG(1) << "KestrunePhysWorld: " << accumulator_ << " s of frame time left after "
                          << kMaxStepsPerUpdate << " steps is dropped";
                accumulator_ = 0.0f;
                break;
            }
            StepWorld();
            ++steps;
            accumulator_ = static_cast<float>(static_cast<double>(accumulator_) - static_cast<double>(kStep));
            // Both are tested again after each step because the callback may stop the drag or
            // clear itself. The local pointer keeps the callback alive while it runs.
            if (draggedBody_ && positionCallback_) {
                const b2Vec2 p = draggedBody_->GetPosition();
                const ph::Pointer<PositionCallback> callback = positionCallback_;
                callback->Invoke(ph::Vector<float>(p.x / kPx, p.y / kPx));
            }
        }
    }
    return !dead_;
}

KestrunePhysWorld* CreateKestrunePhysWorld() { return ph::Autorelease(new KestrunePhysWorld); }
