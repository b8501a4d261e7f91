#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "scene/Element.h"
#include "scene/SpriteElement.h"

#include <memory>
#include <string>
#include <vector>

class b2Body;
class b2World;

namespace gf {

// A tree whose leaves swing: each leaf is a sprite element on a small body
// hanging from a pin, pulled by gravity and kicked by a gusty wind. Owns its
// Box2D world (every body and joint in it) and the leaf sprites; the leaves and
// an optional background are also its children. 100 pixels make a metre.
class PhysTree : public wf::Element {
public:
    // Gravity in m/s^2; wind per axis, (0, 0) for none. Values that CheckForces
    // refuses leave a tree without a world: its leaves hang still (logged).
    PhysTree(const ph::Vector<float>& gravity, const ph::Vector<float>& wind);
    ~PhysTree() override;

    bool update(float dt) override;

    // A leaf picture centred on `position`, hanging from `anchor` (pixels from
    // the picture's top-left corner). Points that CheckLeaf refuses add nothing
    // (logged).
    void addLeaf(const ph::string& textureName, const ph::Vector<float>& position, const ph::Vector<float>& anchor);
    // A picture at (0, 0) behind every leaf.
    void addBackground(const ph::string& textureName);

    // Empty when Box2D can take the numbers (game/physics/PhysicsLimits.h);
    // otherwise the first refused one and why.
    static std::string CheckForces(const ph::Vector<float>& gravity, const ph::Vector<float>& wind);
    static std::string CheckLeaf(const ph::Vector<float>& position, const ph::Vector<float>& anchor);

    b2World* GetWorld() const { return world_.get(); }
    const std::vector<b2Body*>& GetLeafBodies() const { return leafBodies_; }
    const std::vector<ph::Pointer<wf::SpriteElement>>& GetLeaves() const { return leaves_; }
    ph::Vector<float> GetGravity() const { return gravity_; }
    ph::Vector<float> GetWind() const { return wind_; }

protected:
    // One step of the world (2 velocity and 2 position iterations).
    virtual void StepWorld(float dt);

private:
    std::unique_ptr<b2World> world_;
    ph::Vector<float> gravity_;
    ph::Vector<float> wind_;
    std::vector<ph::Pointer<wf::SpriteElement>> leaves_;
    std::vector<b2Body*> leafBodies_;
};

// A new tree in the current autorelease pool.
PhysTree* createPhysTree(const ph::Vector<float>& gravity, const ph::Vector<float>& wind);
// The same with a background picture.
PhysTree* createPhysTree(const ph::string& textureName, const ph::Vector<float>& gravity,
                         const ph::Vector<float>& wind);

}  // namespace gf
