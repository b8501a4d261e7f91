/*
 * Plays timed effects on GUI elements, here a pulse of the element's scale. An event invokes a
 * GUIEffect, which creates an instance, attaches it to the element the event came from, registers
 * it with the manager under the effect's id and starts it. The manager's update then advances each
 * running instance until it finishes. An effect is thus the reusable description, while the
 * instance carries the elapsed time, the iteration count and the target.
 */
#include "app/widgets/GUIEffects.h"

#include "app/widgets/MorvaleGUIElement.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "game/core/Event.h"

#include <cmath>
#include <cstdint>

namespace {

uint32_t gNextEffectId = 0;
CGUIEffectsManager* gManager = nullptr;

// A looped pulse counts its iterations for ever: the count stops at the top.
void countIteration(int32_t& iterations)
{
    // Stopping at INT32_MAX avoids signed overflow, which is undefined in C++.
    if (iterations < INT32_MAX)
        ++iterations;
}

}  // namespace

// ---- GUIEffect ----

GUIEffect::GUIEffect(float duration, int32_t repeatCount, bool looped)
    : duration_(duration), repeatCount_(repeatCount), looped_(looped), id_(gNextEffectId++)
{
    PH_LOG(4) << "+++++ GUIEffect[0x" << ph::formatAddress(this) << "] created id: " << id_;
}

GUIEffect::~GUIEffect()
{
    PH_LOG(4) << "----- GUIEffect[0x" << ph::formatAddress(this) << "] deleted id: " << id_;
}

void GUIEffect::Invoke(gf::Event* event)
{
    if (!event)
        return;
    auto* element = dynamic_cast<MorvaleGUIElement*>(event->GetOrigin());
    if (!element)
        return;
    const ph::Pointer<GUIEffect> self(this);
    ph::Pointer<GUIEffectInstance> instance(CreateInstance());
    if (!instance)
        return;
    instance->Release();  // the pointer holds the creation reference now
    // An instance that cannot attach is dropped before it is registered, so it does not take the
    // effect's id.
    if (!instance->Attach(element))
        return;
    // A second instance of the same effect is not kept: it starts and ends here.
    CGUIEffectsManager::Instance()->Add(id_, instance.get());
    instance->Start();
}

// ---- GUIEffectInstance ----

GUIEffectInstance::GUIEffectInstance(GUIEffect* effect, float duration, int32_t repeatCount, bool looped)
    : duration_(duration), looped_(looped), repeatCount_(repeatCount), effect_(effect)
{
}

GUIEffectInstance::~GUIEffectInstance() { Finish(); }

// Restores the starting look first, then counts the iteration that begins now, so the count
// includes the one in progress.
void GUIEffectInstance::Start()
{
    Reset();
    elapsed_ = 0.0f;
    countIteration(iterations_);
    if (suspendTarget_ && target_ && !target_->IsSuspended())
        target_->SetSuspended(true);
    PH_LOG(4) << "Effect started";
    running_ = true;
}

// Runs at the natural end and again from the destructor, so the suspension is lifted only when the
// target is still suspended.
void GUIEffectInstance::Finish()
{
    if (suspendTarget_ && target_ && target_->IsSuspended())
        target_->SetSuspended(false);
    elapsed_ = duration_;
    running_ = false;
    if (effect_ && target_ && effect_->GetName() == "NodeEvent.Detach") {
        // The local pointer keeps the element alive until Destroy returns, even if target_ is
        // cleared on the way.
        const ph::Pointer<MorvaleGUIElement> target = target_;
        target->Destroy();
    }
    PH_LOG(4) << "Effect finished";
}

// ---- PulsatingEffect ----

PulsatingEffect::PulsatingEffect(float amplitude, float duration, int32_t repeatCount, bool looped)
    : GUIEffect(duration, repeatCount, looped), amplitude_(amplitude)
{
}

GUIEffectInstance* PulsatingEffect::CreateInstance()
{
    // The settings are copied into the instance, so later changes to the effect do not reach a
    // pulse already created.
    return new PulsatingEffectInstance(this, duration_, repeatCount_, looped_, amplitude_, fading_);
}

PulsatingEffectInstance::PulsatingEffectInstance(GUIEffect* effect, float duration, int32_t repeatCount,
                                                 bool looped, float amplitude, bool fading)
    : GUIEffectInstance(effect, duration, repeatCount, looped), amplitude_(amplitude), fading_(fading)
{
}

bool PulsatingEffectInstance::Attach(MorvaleGUIElement* element)
{
    if (!element)
        return false;
    target_ = element;
    // All later scales are computed from this value and not from the current one, so rounding does
    // not build up and Reset can restore the size exactly.
    rememberedScale_ = ph::Vector<float>(element->GetScaleX(), element->GetScaleY());
    return true;
}

void PulsatingEffectInstance::Reset()
{
    if (target_)
        target_->SetScale(rememberedScale_);
}

void PulsatingEffectInstance::Update(float dt)
{
    const ph::Pointer<GUIEffectInstance> self(this);  // finishing may end the widget
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        // Compared, not subtracted: the script's repeat count may be INT32_MIN.
        if (!looped_ && iterations_ >= repeatCount_) {
            // Finish sets elapsed_ to duration_, so the code below gets phase 1 and a sine of
            // nearly zero, and the element ends at its remembered size.
            Finish();
        } else {
            Reset();
            countIteration(iterations_);
            // Time beyond the duration is dropped, so each iteration begins at phase 0.
            elapsed_ = 0.0f;
        }
    }
    float a = amplitude_;
    // Fading lowers the amplitude by one share per iteration: with a repeat count of 4 the third
    // iteration swings by half. The test for zero protects the division.
    if (!looped_ && fading_ && repeatCount_ != 0)
        a = amplitude_ - (static_cast<float>(iterations_ - 1) / static_cast<float>(repeatCount_)) * amplitude_;
    const float pi = 3.1415927f;
    // A zero duration would divide by zero: such a pulse stands still.
    const float phase = duration_ > 0.0f ? elapsed_ / duration_ : 0.0f;
    // One full sine per iteration: with amplitude 0.2 the scale peaks at 1.2 times the remembered
    // size after a quarter of the duration and dips to 0.8 times at three quarters.
    const float s = a * std::sin(2.0f * pi * phase);
    if (target_)
        target_->SetScale(ph::Vector<float>(rememberedScale_.x * (1.0f + s), rememberedScale_.y * (1.0f + s)));
}

// ---- CGUIEffectsManager ----

CGUIEffectsManager* CGUIEffectsManager::Instance()
{
    // Created on first use; the creation reference belongs to gManager until DestroyInstance
    // releases it.
    if (!gManager)
        gManager = new CGUIEffectsManager;
    return gManager;
}

void CGUIEffectsManager::DestroyInstance()
{
    CGUIEffectsManager* manager = gManager;
    // Cleared before the release, so code that runs while the instances finish cannot get the
    // dying manager from Instance().
    gManager = nullptr;
    if (manager)
        manager->Release();
}

CGUIEffectsManager::~CGUIEffectsManager()
{
    // Instances end in registration order; each finishes as it goes.
    byId_.clear();
    // The map also refers to the instances, so it has to be emptied first for these resets to drop
    // the manager's last reference to each.
    for (ph::Pointer<GUIEffectInstance>& instance : instances_)
        instance.reset();
}

bool CGUIEffectsManager::update(float dt)
{
    const ph::Pointer<CGUIEffectsManager> self(this);
    // By index and over a count taken first: an instance's update may start others.
    const size_t n = instances_.size();
    // Instances added during the loop wait for the next update. The pointer is copied because
    // adding one may reallocate the vector and move its entries.
    for (size_t i = 0; i < n && i < instances_.size(); ++i) {
        const ph::Pointer<GUIEffectInstance> instance = instances_[i];
        if (instance && instance->IsRunning())
            instance->Update(dt);
    }
    return true;
}

void CGUIEffectsManager::Add(uint32_t effectId, GUIEffectInstance* instance)
{
    // The first instance under an id keeps its place, so the list and the map hold the same
    // instances, one per effect.
    if (!instance || byId_.count(effectId))
        return;
    instances_.push_back(instance);
    byId_[effectId] = instance;
}

GUIEffectInstance* CGUIEffectsManager::GetInstance(uint32_t effectId) const
{
    auto it = byId_.find(effectId);
    return it == byId_.end() ? nullptr : it->second.get();
}
