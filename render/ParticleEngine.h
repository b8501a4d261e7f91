#pragma once
#include "foundation/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HGE;

namespace pr {

class Sprite;

// An effect as its 128-byte little-endian record holds it. The record's first
// four bytes are a pointer slot of the 32-bit original and carry nothing here.
struct ParticleEngineInfo {
    int32_t emission = 0;      // particles per second
    float lifetime = 0;        // seconds; -1 endless
    float particleLifeMin = 0, particleLifeMax = 0;
    float direction = 0, spread = 0;  // radians
    bool relative = false;
    float speedMin = 0, speedMax = 0;
    float gravityMin = 0, gravityMax = 0;
    float radialAccelMin = 0, radialAccelMax = 0;
    float tangentialAccelMin = 0, tangentialAccelMax = 0;
    float sizeStart = 0, sizeEnd = 0, sizeVar = 0;
    float spinStart = 0, spinEnd = 0, spinVar = 0;
    float colorStart[4] = {0, 0, 0, 0};  // r, g, b, a; a negative red keeps the sprite's colour
    float colorEnd[4] = {0, 0, 0, 0};
    float colorVar = 0, alphaVar = 0;
};

static const size_t kParticleRecordSize = 128;

// Fields at their offsets of the record; false (info untouched) for fewer than 128 bytes.
bool ParseParticleInfo(const void* data, size_t size, ParticleEngineInfo& info);

// Brings every field into the range real effects use (InputLimits.h); a
// non-finite value becomes the lower end. Returns "field value -> clamped"
// for each field it changed, in record order; empty for a sound record.
std::vector<std::string> ClampToRealEffect(ParticleEngineInfo& info);

// One particle effect: an emitter spawning up to 500 particles, moving them under
// gravity, radial and tangential acceleration and drawing each with one shared
// sprite (used, not owned). Owns its particle records; holds the system layer.
class ParticleEngine {
public:
    static const int kMaxParticles = 500;
    // age values
    static constexpr float kStopped = -2.0f;
    static constexpr float kEndless = -1.0f;

    struct Particle {
        float x, y;
        float vx, vy;
        float gravity;
        float radialAccel;
        float tangentialAccel;
        float spin, spinDelta;
        float size, sizeDelta;
        float color[4];
        float colorDelta[4];
        float age, terminalAge;
    };

    // The effect file through the system layer's resource loader; a missing or
    // short file gives an effect that emits nothing, after an error line. Both
    // constructors clamp the record to the ranges of real effects, the file's
    // with an error line naming the fields.
    ParticleEngine(const ph::string& fileName, Sprite* sprite);
    ParticleEngine(const ParticleEngineInfo& info, Sprite* sprite);
    ~ParticleEngine();
    ParticleEngine(const ParticleEngine&) = delete;
    ParticleEngine& operator=(const ParticleEngine&) = delete;

    void Update(float dt);
    void MoveTo(float x, float y, bool moveParticles);
    // Draws the particles in order until their quads would cover more than the
    // per-frame budget of pixels (InputLimits.h); the rest are not drawn this
    // frame, and the first time that happens an error line says so.
    void Render();

    void Fire() { age_ = info_.lifetime == -1.0f ? kEndless : 0.0f; }
    void Stop() { age_ = kStopped; }
    bool IsFinished() const { return age_ == kStopped && alive_ == 0; }

    const ParticleEngineInfo& GetInfo() const { return info_; }
    Sprite* GetSprite() const { return sprite_; }
    float GetAge() const { return age_; }
    int GetParticlesAlive() const { return alive_; }
    const Particle& GetParticle(int i) const { return particles_[i]; }
    float GetEmissionResidue() const { return residue_; }
    void GetPosition(float* x, float* y) const { *x = locX_; *y = locY_; }
    void SetTransposition(float x, float y) { transX_ = x; transY_ = y; }
    void SetScale(float scale) { scale_ = scale; }
    float GetScale() const { return scale_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }

private:
    void Emit();

    ph::string source_;  // the file, for error lines
    bool overBudgetLogged_ = false;
    ParticleEngineInfo info_;
    Sprite* sprite_;
    float age_ = kStopped;
    float residue_ = 0.0f;
    float prevX_ = 0.0f, prevY_ = 0.0f;
    float locX_ = 0.0f, locY_ = 0.0f;
    float transX_ = 0.0f, transY_ = 0.0f;
    float scale_ = 1.0f;
    int alive_ = 0;
    float opacity_ = 1.0f;
    Particle particles_[kMaxParticles];
    HGE* hge_;
};

}  // namespace pr
