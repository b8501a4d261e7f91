#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "scene/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class b2Body;
class b2MouseJoint;
class b2World;

// A gravity-free physics world in which the player drags polygon bodies with the
// mouse while other bodies block them. Owns its Box2D world (every body and joint
// in it) and the script callback that receives the dragged body's position, in
// pixels, after every fixed step. Draws nothing. 100 pixels make a metre; pixels
// are the application's design coordinates.
class KestrunePhysWorld : public wf::Object {
public:
    using PositionCallback = wf::InvocationArg<ph::Vector<float>>;

    static constexpr float kStep = 0.0166f;
    // The most steps one update runs; the rest of a longer frame is dropped.
    static constexpr int32_t kMaxStepsPerUpdate = 600;

    KestrunePhysWorld();
    ~KestrunePhysWorld() override;

    bool update(float dt) override;

    // A static body at (x, y) pixels with one fixture per polygon of the shape
    // text. The anchor body gets no index; the others are numbered from 0 in the
    // order added. Polygons Box2D cannot take are skipped with an error line; a
    // position that CheckPosition refuses adds nothing (logged).
    void addBody(float x, float y, const ph::string& shapes, bool anchor);
    // Null clears it.
    void setPositionUpdateCallback(PositionCallback* callback);
    // The body becomes dynamic and a mouse joint from the anchor body pulls it
    // towards the mouse. An earlier drag is stopped first.
    void startMoveBody(int32_t index);
    // The dragged body becomes static where it is.
    void stopMoveBody();
    // Moves a body (dragged or not) to (x, y) pixels with angle 0; a position
    // that CheckPosition refuses moves nothing (logged).
    void updatePosition_body(int32_t index, float x, float y);

    // Empty when Box2D can take the point in pixels (game/physics/PhysicsLimits.h);
    // otherwise the refused coordinate and why.
    static std::string CheckPosition(float x, float y);

    b2World* GetWorld() const { return world_.get(); }
    b2Body* GetBody(int32_t index) const;
    size_t GetBodyCount() const { return bodies_.size(); }
    b2Body* GetAnchorBody() const { return anchorBody_; }
    b2Body* GetDraggedBody() const { return draggedBody_; }
    b2MouseJoint* GetMouseJoint() const { return mouseJoint_; }
    float GetAccumulator() const { return accumulator_; }

protected:
    // One fixed step of the world (2 velocity and 2 position iterations).
    virtual void StepWorld();

private:
    std::unique_ptr<b2World> world_;
    b2Body* draggedBody_ = nullptr;
    b2Body* anchorBody_ = nullptr;
    b2MouseJoint* mouseJoint_ = nullptr;
    std::vector<b2Body*> bodies_;
    ph::Pointer<PositionCallback> positionCallback_;
    float accumulator_ = 0.0f;
};

// A new world in the current autorelease pool.
KestrunePhysWorld* CreateKestrunePhysWorld();
