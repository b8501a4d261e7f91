#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "scene/Element.h"

#include <cstdint>
#include <memory>

namespace pr {
class Animation;
class ParticleEngine;
}  // namespace pr

namespace wf {

// One particle effect in the scene tree. Owns its particle engine (made once,
// room for all its particles) and a reference to the animation every particle
// is drawn with. Fires itself on its first update, keeps the emitter at the
// element's screen position (optionally at a random point of an emitter
// rectangle or ellipse around it) and leaves the tree once a finite effect has
// stopped and its last particle has died. Never hit by the mouse.
class ParticleSystem : public Element {
public:
    enum Flags : uint32_t {
        kFired = 1,
        kEmitterRectSet = 2,
    };

    // A missing or short effect file gives an effect that emits nothing; a null
    // animation draws nothing.
    ParticleSystem(const ph::string& effectFile, pr::Animation* animation);
    ~ParticleSystem() override;

    bool update(float dt) override;
    void render() override;

    // Starts (or restarts) emission; live particles stay. Un-pauses the element.
    void Fire();
    // In screen pixels relative to the element's origin; elliptic emits on the
    // ellipse inscribed in the rectangle.
    void SetEmiterRect(const ph::Rect& rect, bool elliptic);
    void SetEmiterRect(float x, float y, float width, float height, bool elliptic);
    // The rectangle, or (0, 0, 0, 0) when none was set.
    ph::Rect GetEmiterRect() const;
    bool IsElliptic() const { return elliptic_; }
    pr::Animation* GetParticleSprite() const { return sprite_.get(); }
    // The emitter jumps and every live particle moves with it; the next render
    // places the emitter at the element again.
    void MoveTo(float x, float y);

    uint32_t GetFlags() const { return flags_; }
    const ph::Vector<float>& GetEmitterOffset() const { return emitterOffset_; }
    pr::ParticleEngine* GetEngine() const { return engine_.get(); }

private:
    void chooseEmitterOffset();

    uint32_t flags_ = 0;
    std::unique_ptr<pr::ParticleEngine> engine_;
    ph::Pointer<pr::Animation> sprite_;
    ph::Rect emitterRect_;
    ph::Vector<float> emitterOffset_;
    bool elliptic_ = false;
};

}  // namespace wf
