#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "game/physics/DistortionMesh.h"
#include "game/physics/PhysicsLimits.h"
#include "scene/Element.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class b2Body;
class b2Joint;
class b2MouseJoint;
class b2World;

namespace pr {
class Animation;
}

namespace gf {

// 1D value noise over 32-bit wrap-around integer hashing: the same k always
// gives the same value, within -1 .. 1.
double SmoothedNoise1D(int32_t k);
// The sum over octaves 1 .. octaves of persistence^i times the noise at
// x * frequencyBase^i, interpolated linearly between integers; 0 for octaves <= 0.
double OctaveNoise1D(double x, double frequencyBase, double persistence, int32_t octaves);

// A picture hung as cloth: a grid of small bodies linked by distance joints,
// hanging from its top row, pulled by the left mouse button and blown by a noisy
// wind. Owns its Box2D world (and with it every body and joint) and the
// distortion mesh child that draws the picture along the bodies. 100 pixels make
// a metre.
class PhysCloth : public wf::Element {
public:
    static constexpr float kMetresPerPixel = physics::kMetresPerPixel;
    static constexpr float kMaxStep = 2.0f / 3.0f;

    // Rows and columns from 2 to DistortionMesh::kMaxPoints, a grid that
    // CheckGrid accepts, a picture of positive size and settings that
    // CheckSettings accepts; otherwise nothing is simulated (logged).
    PhysCloth(pr::Animation* animation, int32_t columns, int32_t rows, float density, float linearDamping,
              float springFrequency, float dampingRatio, float verticalLengthFactor, bool weldTopRow);
    ~PhysCloth() override;

    bool update(float dt) override;
    void render() override {}
    // The screen rectangle around the bodies, edges included.
    bool HitTest(ph::Vector<float> point) override;
    // Grabs the body nearest to the mouse with a mouse joint until the button is released.
    bool OnMouseLeftDown(const wf::InputEvent& event) override;

    // Wind that CheckWind refuses is ignored (logged).
    void applyWind(float x, float y, float speed, float strength, float frequency);
    void cancelWind();

    // Empty when Box2D can take the numbers (game/physics/PhysicsLimits.h): no
    // density, damping, damping ratio or length factor below 0, none of them
    // and no frequency absurd. Otherwise the first refused one and why.
    // Empty for a grid of at most physics::kMaxClothBodies bodies (sides below
    // 2 are left to the constructor); otherwise why it is refused.
    static std::string CheckGrid(int32_t columns, int32_t rows);
    static std::string CheckSettings(float density, float linearDamping, float springFrequency, float dampingRatio,
                                     float verticalLengthFactor);
    static std::string CheckWind(float x, float y, float speed, float strength, float frequency);

    // Read-outs for the game's own code and its tests.
    b2World* GetWorld() const { return world_.get(); }
    const std::vector<b2Body*>& GetBodies() const { return bodies_; }
    int32_t GetDraggedBody() const { return dragged_; }
    b2MouseJoint* GetMouseJoint() const { return mouseJoint_; }
    size_t GetTopJointCount() const { return topJoints_.size(); }
    bool HasTopJoint(int32_t column) const;
    DistortionMesh* GetMesh() const { return mesh_.get(); }
    const ph::Rect& GetBounds() const { return bounds_; }
    int32_t GetRows() const { return rows_; }
    int32_t GetColumns() const { return columns_; }
    bool IsWindOn() const { return windOn_; }
    ph::Vector<float> GetWindDirection() const { return windDirection_; }

protected:
    // One step of the world (2 velocity and 2 position iterations).
    virtual void StepWorld(float dt);

private:
    void build(float density, float linearDamping, float springFrequency, float dampingRatio,
               float verticalLengthFactor, bool weldTopRow);
    void onDragMove(ph::Vector<float> position);
    void onDragEnd(ph::Vector<float> position);
    void destroyMouseJoint();
    ph::Vector<float> mouseInLocalMetres() const;

    std::unique_ptr<b2World> world_;
    std::vector<b2Body*> bodies_;
    int32_t dragged_ = -1;
    int32_t rows_;
    int32_t columns_;
    float imageWidth_ = 0.0f;
    float imageHeight_ = 0.0f;
    ph::Rect bounds_;
    b2MouseJoint* mouseJoint_ = nullptr;
    ph::Pointer<DistortionMesh> mesh_;
    std::map<b2Body*, b2Joint*> topJoints_;
    b2Body* anchorBody_ = nullptr;
    b2Body* floorBody_ = nullptr;
    bool windOn_ = false;
    ph::Vector<float> windDirection_;
    float windSpeed_ = 1.0f;
    float windStrength_ = 0.0f;
    float windFrequency_ = 0.0f;
    float windTime_ = 0.0f;
    bool tracking_ = false;  // the application's mouse tracking runs our callbacks
};

}  // namespace gf
