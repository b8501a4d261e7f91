#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "scene/Element.h"

#include <cstdint>
#include <map>
#include <vector>

namespace gf {
class Event;
}

class MorvaleGUIElement;
class GUIEffectInstance;

// A listener of a widget's events that starts a running instance of itself on
// the widget that sent the event. Owns its timing: duration of one iteration,
// repeat count or looping, and an id unique in the process.
class GUIEffect : public wf::InvocationArg<gf::Event*> {
public:
    GUIEffect(float duration, int32_t repeatCount, bool looped);
    ~GUIEffect() override;

    ph::RefCounter* GetTarget() override { return nullptr; }
    // Starts an instance on the event's origin when that is a game widget.
    void Invoke(gf::Event* event) override;
    // A new instance with its creation reference.
    virtual GUIEffectInstance* CreateInstance() = 0;

    bool IsSuspendTarget() const { return suspendTarget_; }
    float GetDuration() const { return duration_; }
    // -1 when looped.
    int32_t GetRepeatCount() const { return looped_ ? -1 : repeatCount_; }
    bool IsLooped() const { return looped_; }
    uint32_t GetId() const { return id_; }
    const ph::string& GetName() const { return name_; }

protected:
    bool suspendTarget_ = false;
    float duration_;
    int32_t repeatCount_;
    bool looped_;
    uint32_t id_;
    ph::string name_;
};

// One run of an effect on one widget. Owns a reference to the widget and to the
// effect that made it. Finishes when destroyed.
class GUIEffectInstance : public ph::RefCounter {
public:
    GUIEffectInstance(GUIEffect* effect, float duration, int32_t repeatCount, bool looped);
    ~GUIEffectInstance() override;

    virtual void Reset() = 0;
    virtual void Update(float dt) = 0;
    // False when the instance cannot run on the element.
    virtual bool Attach(MorvaleGUIElement* element) = 0;

    void Start();
    void Finish();

    bool IsRunning() const { return running_; }
    int32_t GetIterations() const { return iterations_; }
    float GetElapsed() const { return elapsed_; }
    MorvaleGUIElement* GetTargetElement() const { return target_.get(); }

protected:
    float duration_;
    float elapsed_ = 0.0f;
    bool looped_;
    int32_t repeatCount_;
    int32_t iterations_ = 0;
    bool suspendTarget_ = false;
    bool running_ = false;
    ph::Pointer<MorvaleGUIElement> target_;
    ph::Pointer<GUIEffect> effect_;
};

// Makes its widget's scale pulse along a sine curve, fading iteration by
// iteration unless looped or told not to.
class PulsatingEffect : public GUIEffect {
public:
    PulsatingEffect(float amplitude, float duration, int32_t repeatCount, bool looped);

    GUIEffectInstance* CreateInstance() override;

    bool IsFading() const { return fading_; }
    void SetFading(bool on) { fading_ = on; }
    float GetAmplitude() const { return amplitude_; }

private:
    float amplitude_;
    bool fading_ = true;
};

// The pulse on one widget. Remembers the widget's scale from when it attached
// and always scales relative to it.
class PulsatingEffectInstance : public GUIEffectInstance {
public:
    PulsatingEffectInstance(GUIEffect* effect, float duration, int32_t repeatCount, bool looped, float amplitude,
                            bool fading);

    void Reset() override;
    void Update(float dt) override;
    bool Attach(MorvaleGUIElement* element) override;

    ph::Vector<float> GetRememberedScale() const { return rememberedScale_; }

private:
    ph::Vector<float> rememberedScale_{1.0f, 1.0f};
    float amplitude_;
    bool fading_;
};

// The one register of started effect instances: one instance per effect id,
// kept from its first start on, in registration order. Owns a reference to each.
// Its update advances the running ones; the game application calls it once per
// frame.
class CGUIEffectsManager : public wf::Element {
public:
    // Built on the first call.
    static CGUIEffectsManager* Instance();
    // Ends every instance and drops the manager; the next Instance() builds a new
    // one. Call it at shutdown while the script state is still open: instances
    // hold widgets, and widgets hold script callbacks.
    static void DestroyInstance();

    ~CGUIEffectsManager() override;

    bool update(float dt) override;
    bool HitTest(ph::Vector<float>) override { return false; }

    // Registers the instance under the effect's id unless the id already has one.
    void Add(uint32_t effectId, GUIEffectInstance* instance);

    size_t GetInstanceCount() const { return instances_.size(); }
    GUIEffectInstance* GetInstance(uint32_t effectId) const;

private:
    CGUIEffectsManager() = default;

    std::vector<ph::Pointer<GUIEffectInstance>> instances_;
    std::map<uint32_t, ph::Pointer<GUIEffectInstance>> byId_;
};
