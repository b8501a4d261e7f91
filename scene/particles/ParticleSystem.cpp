/*
 * Keeps one particle engine in step with a scene element. update() fires or advances the engine
 * and, when a rectangle is set, picks a new emitter offset; render() then puts the emitter at the
 * element's transformed origin minus that offset and draws. flags_ ties the two together,
 * recording whether emission has begun and whether the rectangle counts.
 */
#include "scene/particles/ParticleSystem.h"

#include "foundation/Random.h"
#include "render/ParticleEngine.h"
#include "render/Sprite.h"

#include <cmath>

namespace wf {

ParticleSystem::ParticleSystem(const ph::string& effectFile, pr::Animation* animation)
    : engine_(new pr::ParticleEngine(effectFile, animation)), sprite_(animation)
{
    // The engine stays stopped until Fire(), so nothing is emitted before then.
    engine_->Stop();
}

// Defined here because unique_ptr needs the complete ParticleEngine type to delete it.
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Fire()
{
    engine_->Fire();
    flags_ |= kFired;
    Go();
}

void ParticleSystem::SetEmiterRect(const ph::Rect& rect, bool elliptic)
{
    emitterRect_ = rect;
    elliptic_ = elliptic;
    flags_ |= kEmitterRectSet;
}

void ParticleSystem::SetEmiterRect(float x, float y, float width, float height, bool elliptic)
{
    SetEmiterRect(ph::Rect(x, y, width, height), elliptic);
}

ph::Rect ParticleSystem::GetEmiterRect() const
{
    return (flags_ & kEmitterRectSet) ? emitterRect_ : ph::zeroRect;
}

void ParticleSystem::MoveTo(float x, float y)
{
    engine_->MoveTo(x, y, true);
}

// render() subtracts the offset, so the centre goes in negated. For a rectangle at (10, 20) sized
// 100 x 40, r1 = 25 gives 25 - 50 - 60 = -85, which puts the emitter 85 right of the origin.
void ParticleSystem::chooseEmitterOffset()
{
    const float width = emitterRect_.width();
    const float height = emitterRect_.height();
    const float cx = emitterRect_.minX() + width * 0.5f;
    const float cy = emitterRect_.minY() + height * 0.5f;
    ph::Random& random = ph::crtRandom();
    if (elliptic_) {
        const float a = static_cast<float>(random.Next() % 100) * 0.01f * 6.2831855f;
        emitterOffset_.x = std::sin(a) * width * 0.5f - cx;
        emitterOffset_.y = std::cos(a) * height * 0.5f - cy;
    } else {
        const float r1 = static_cast<float>(random.Next() % 100);
        const float r2 = static_cast<float>(random.Next() % 100);
        emitterOffset_.x = r1 * 0.01f * width - width * 0.5f - cx;
        emitterOffset_.y = r2 * 0.01f * height - height * 0.5f - cy;
    }
}

bool ParticleSystem::update(float dt)
{
    if (!(flags_ & kFired)) {
        // The first update only fires: emission starts with the next one.
        Fire();
    } else if (visible_) {
        // A hidden effect does not advance, so it cannot finish while hidden.
        engine_->Update(dt);
        if (flags_ & kEmitterRectSet)
            chooseEmitterOffset();
        if (engine_->IsFinished())
            return false;
    }
    if (dead_)
        return false;
    UpdateChildren(dt);
    return !dead_;
}

void ParticleSystem::render()
{
    ph::Vector<float> p = globalTransform_.applyToPoint(ph::Vector<float>(0.0f, 0.0f)) - emitterOffset_;
    const float s = GetScale();
    p.x *= s;
    p.y *= s;
    // Without shifting the particles: a stopped emitter jumps, a running one
    // spreads its next particles along the way.
    engine_->MoveTo(p.x, p.y, false);
    if (engine_->GetParticlesAlive() > 0) {
        // The engine's own opacity is replaced only for this draw.
        const float saved = engine_->GetOpacity();
        engine_->SetOpacity(GetGlobalOpacity());
        engine_->Render();
        engine_->SetOpacity(saved);
    }
}

}  // namespace wf
