/*
 * Decodes a fixed-size effect record, clamps its fields and runs the emitter built from it: a flat
 * array whose first alive_ entries are the living particles. An engine starts stopped, so Update
 * creates particles only after Fire. Each Update ages the effect, then moves or drops the living
 * particles, then calls Emit for new ones, which therefore first move in the following Update.
 * MoveTo records the path of the emitter between updates, and Emit spreads births along it. Render
 * only reads particle state and borrows the shared sprite's colour while it draws.
 */
#include "render/ParticleEngine.h"

#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "render/Sprite.h"
#include "render/SystemLink.h"
#include "system/HGE.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace pr {

namespace {

// Builds the value byte by byte, so neither the alignment of p nor the byte order of the machine
// matters. Each byte is widened before its shift, which keeps a high top byte out of the sign bit
// of an int. Bytes 00 00 80 3F give 0x3F800000, which ReadF32 turns into 1.0.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float ReadF32(const uint8_t* p)
{
    uint32_t bits = ReadU32(p);
    float f;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One colour channel as a byte; out-of-range and non-finite values are clamped,
// so they never spill into the neighbouring channel.
uint32_t ChannelByte(float v)
{
    float s = v * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also returns 0 and
    // never reaches the cast.
    if (!(s > 0.0f))
        return 0;
    if (s >= 255.0f)
        return 255;
    // The fraction is dropped, so 0.5 gives 127.5 and then 127.
    return static_cast<uint32_t>(s);
}

// Clamps one field, noting the change; NaN and infinities go to the low end.
template <class T>
void ClampField(T& value, T low, T high, const char* name, std::vector<std::string>& changed)
{
    // NaN fails the first comparison and takes low, while plus infinity passes it, fails the
    // second and takes high.
    T fixed = value >= low ? (value <= high ? value : high) : low;
    // NaN never equals fixed, so replacing it is noted like any other change.
    if (fixed == value)
        return;
    std::ostringstream text;
    text << name << " " << value << " -> " << fixed;
    changed.push_back(text.str());
    value = fixed;
}

void JoinInto(std::ostringstream& out, const std::vector<std::string>& parts)
{
    for (size_t i = 0; i < parts.size(); ++i)
        out << (i ? ", " : "") << parts[i];
}

}  // namespace

std::vector<std::string> ClampToRealEffect(ParticleEngineInfo& info)
{
    using namespace limits::particle;
    std::vector<std::string> changed;
    ClampField(info.emission, 0, kMaxEmission, "emission", changed);
    // -1 is the endless effect; other negative lifetimes end at once, as 0 does.
    if (info.lifetime != -1.0f)
        ClampField(info.lifetime, 0.0f, kMaxLifetime, "lifetime", changed);
    ClampField(info.particleLifeMin, 0.0f, kMaxParticleLife, "particle life min", changed);
    ClampField(info.particleLifeMax, 0.0f, kMaxParticleLife, "particle life max", changed);
    ClampField(info.direction, -kMaxAngle, kMaxAngle, "direction", changed);
    ClampField(info.spread, -kMaxAngle, kMaxAngle, "spread", changed);
    ClampField(info.speedMin, -kMaxSpeed, kMaxSpeed, "speed min", changed);
    ClampField(info.speedMax, -kMaxSpeed, kMaxSpeed, "speed max", changed);
    ClampField(info.gravityMin, -kMaxAcceleration, kMaxAcceleration, "gravity min", changed);
    ClampField(info.gravityMax, -kMaxAcceleration, kMaxAcceleration, "gravity max", changed);
    ClampField(info.radialAccelMin, -kMaxAcceleration, kMaxAcceleration, "radial acceleration min", changed);
    ClampField(info.radialAccelMax, -kMaxAcceleration, kMaxAcceleration, "radial acceleration max", changed);
    ClampField(info.tangentialAccelMin, -kMaxAcceleration, kMaxAcceleration, "tangential acceleration min", changed);
    ClampField(info.tangentialAccelMax, -kMaxAcceleration, kMaxAcceleration, "tangential acceleration max", changed);
    ClampField(info.sizeStart, 0.0f, kMaxSize, "size start", changed);
    ClampField(info.sizeEnd, 0.0f, kMaxSize, "size end", changed);
    ClampField(info.sizeVar, 0.0f, 1.0f, "size variation", changed);
    ClampField(info.spinStart, -kMaxSpin, kMaxSpin, "spin start", changed);
    ClampField(info.spinEnd, -kMaxSpin, kMaxSpin, "spin end", changed);
    ClampField(info.spinVar, 0.0f, 1.0f, "spin variation", changed);
    // A negative start red means "the sprite's own colour" and keeps its sign.
    ClampField(info.colorStart[0], -1.0f, 1.0f, "start red", changed);
    // Red has a range of its own and is handled above, so slot 0 is a filler that keeps the index
    // equal to the channel; the loop over the start colour begins at 1.
    static const char* const kStart[] = {"", "start green", "start blue", "start alpha"};
    static const char* const kEnd[] = {"end red", "end green", "end blue", "end alpha"};
    for (int c = 1; c < 4; ++c)
        ClampField(info.colorStart[c], 0.0f, 1.0f, kStart[c], changed);
    for (int c = 0; c < 4; ++c)
        ClampField(info.colorEnd[c], 0.0f, 1.0f, kEnd[c], changed);
    ClampField(info.colorVar, 0.0f, 1.0f, "colour variation", changed);
    ClampField(info.alphaVar, 0.0f, 1.0f, "alpha variation", changed);
    return changed;
}

bool ParseParticleInfo(const void* data, size_t size, ParticleEngineInfo& info)
{
    // This one check covers all the reads below: the last one starts at byte 124 and ends at 128.
    // It comes before any assignment, so a refused record leaves info as it was.
    if (!data || size < kParticleRecordSize)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    info.emission = static_cast<int32_t>(ReadU32(b + 4));
    info.lifetime = ReadF32(b + 8);
    info.particleLifeMin = ReadF32(b + 12);
    info.particleLifeMax = ReadF32(b + 16);
    info.direction = ReadF32(b + 20);
    info.spread = ReadF32(b + 24);
    // The flag is a single byte where any non-zero value means true; bytes 29 to 31 are skipped,
    // and the floats resume at 32.
    info.relative = b[28] != 0;
    info.speedMin = ReadF32(b + 32);
    info.speedMax = ReadF32(b + 36);
    info.gravityMin = ReadF32(b + 40);
    info.gravityMax = ReadF32(b + 44);
    info.radialAccelMin = ReadF32(b + 48);
    info.radialAccelMax = ReadF32(b + 52);
    info.tangentialAccelMin = ReadF32(b + 56);
    info.tangentialAccelMax = ReadF32(b + 60);
    info.sizeStart = ReadF32(b + 64);
    info.sizeEnd = ReadF32(b + 68);
    info.sizeVar = ReadF32(b + 72);
    info.spinStart = ReadF32(b + 76);
    info.spinEnd = ReadF32(b + 80);
    info.spinVar = ReadF32(b + 84);
    // The two colours are consecutive groups of four floats: start at bytes 88 to 103, end at 104
    // to 119. For i = 3 the reads are at 100 and 116.
    for (int i = 0; i < 4; ++i) {
        info.colorStart[i] = ReadF32(b + 88 + 4 * i);
        info.colorEnd[i] = ReadF32(b + 104 + 4 * i);
    }
    info.colorVar = ReadF32(b + 120);
    info.alphaVar = ReadF32(b + 124);
    return true;
}

// Both early returns leave a usable object: info_ keeps its defaults, whose emission of 0 creates
// nothing even after Fire, and the system layer is still held for the destructor to release.
ParticleEngine::ParticleEngine(const ph::string& fileName, Sprite* sprite)
    : source_(fileName), sprite_(sprite), hge_(AcquireSystem())
{
    std::memset(particles_, 0, sizeof particles_);
    uint32_t size = 0;
    void* data = hge_->Resource_Load(fileName.c_str(), &size);
    if (!data) {
        PH_LOG(0) << "Particle effect " << fileName << " not loaded: the file is missing or cannot be read";
        return;
    }
    const bool parsed = ParseParticleInfo(data, size, info_);
    // Parsing has copied the values out, so the buffer is freed here, ahead of the check, and
    // success and failure share one release.
    hge_->Resource_Free(data);
    if (!parsed) {
        PH_LOG(0) << "Particle effect " << fileName << " not loaded: " << size << " bytes, a record has "
                  << kParticleRecordSize;
        return;
    }
    std::vector<std::string> changed = ClampToRealEffect(info_);
    if (!changed.empty()) {
        std::ostringstream line;
        line << "Particle effect " << fileName << " has values no effect uses; clamped: ";
        JoinInto(line, changed);
        PH_LOG(0) << line.str();
    }
}

ParticleEngine::ParticleEngine(const ParticleEngineInfo& info, Sprite* sprite)
    : source_("given in code"), info_(info), sprite_(sprite), hge_(AcquireSystem())
{
    std::memset(particles_, 0, sizeof particles_);
    // The list of changes is dropped, so values given in code are clamped without a log line.
    ClampToRealEffect(info_);
}

ParticleEngine::~ParticleEngine()
{
    if (hge_)
        hge_->Release();
}

// Stopping ends only the emission; particles already alive go on moving until their own time is
// up, which is why IsFinished also looks at alive_.
void ParticleEngine::Update(float dt)
{
    // The stopped and endless markers are both negative, so neither is advanced. Only a timed
    // effect counts up and stops itself on reaching its lifetime.
    if (age_ >= 0.0f) {
        age_ += dt;
        if (age_ >= info_.lifetime)
            age_ = kStopped;
    }

    for (int i = 0; i < alive_; ++i) {
        Particle& p = particles_[i];
        p.age += dt;
        // The last living particle fills the gap, and i steps back so that the moved one is still
        // updated in this pass. With three alive and the first dying, slot 2 moves to slot 0 and
        // alive_ becomes 2. Removal is cheap but does not keep the particles in order of birth.
        if (p.age >= p.terminalAge) {
            --alive_;
            p = particles_[alive_];
            --i;
            continue;
        }
        float nx = p.x - locX_, ny = p.y - locY_;
        float l = nx * nx + ny * ny;
        uint32_t bits;
        std::memcpy(&bits, &l, sizeof bits);
        // Approximates 1 / sqrt(l) from the float's bits, then sharpens it with one Newton step.
        // For l = 4 the first guess is about 0.483 and the step gives about 0.499, against an
        // exact 0.5. At l = 0 r is large but finite, so a particle exactly on the emitter gets a
        // zero direction instead of a division by zero.
        bits = 0x5F3759DFu - (bits >> 1);
        float r;
        std::memcpy(&r, &bits, sizeof r);
        r = r * (1.5f - 0.4999f * l * r * r);
        nx *= r;
        ny *= r;
        // (nx, ny) points from the emitter to the particle, so a positive radial value pushes
        // outwards. The tangential part uses (-ny, nx), the same direction turned by a quarter.
        float ax = p.radialAccel * nx + p.tangentialAccel * -ny;
        float ay = p.radialAccel * ny + p.tangentialAccel * nx;
        p.vx += ax * dt;
        p.vy += ay * dt;
        p.vy += p.gravity * dt;
        // Position uses the velocity just changed above; swapping the two steps would alter every
        // path.
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.spin += p.spinDelta * dt;
        p.size += p.sizeDelta * dt;
        for (int c = 0; c < 4; ++c)
            p.color[c] += p.colorDelta[c] * dt;
    }

    if (age_ != kStopped) {
        float needed = static_cast<float>(info_.emission) * dt + residue_;
        // An infinite or NaN product would leave NaN in residue_, and every later update would
        // inherit it. Such an update creates nothing and starts the remainder afresh.
        if (!std::isfinite(needed)) {
            needed = 0.0f;
        }
        // The fraction carries over, so slow rates still emit. At 10 per second and dt = 0.25,
        // needed is 2.5: two are created and 0.5 is kept, and the next update reaches 3.0 and
        // creates three. Whole particles refused because the array is full are not carried over.
        float created = std::trunc(needed);
        residue_ = needed - created;
        // Compared as a float: a huge rate must not overflow an int count.
        for (float k = 0.0f; k < created && alive_ < kMaxParticles; k += 1.0f)
            Emit();
    }
    // Closes the path covered by this update. Without it an emitter that has come to rest would
    // keep spawning along its last move.
    prevX_ = locX_;
    prevY_ = locY_;
}

// Fills the first free slot and counts it in at the end. There is no bounds check here: the caller
// must make sure that alive_ is below kMaxParticles.
void ParticleEngine::Emit()
{
    HGE* h = hge_;
    Particle& p = particles_[alive_];
    p.age = 0.0f;
    p.terminalAge = h->Random_Float(info_.particleLifeMin, info_.particleLifeMax);

    // A random point between the previous and current position fills the whole path of a fast
    // emitter instead of leaving clumps at each update. The offsets below then scatter it by up to
    // 2 units on each axis.
    float t = h->Random_Float(0.0f, 1.0f);
    p.x = prevX_ + (locX_ - prevX_) * t;
    p.y = prevY_ + (locY_ - prevY_) * t;
    p.x += h->Random_Float(-2.0f, 2.0f);
    p.y += h->Random_Float(-2.0f, 2.0f);

    // The quarter turn makes direction 0 point towards negative y. The spread is centred on the
    // direction: a spread of 1 gives angles from 0.5 below to 0.5 above it.
    float angle = static_cast<float>(info_.direction - M_PI_2 + h->Random_Float(0.0f, info_.spread) -
                                     info_.spread / 2.0f);
    // Adds the angle from the current position back to the previous one, and the added quarter
    // turn cancels the one subtracted above. Direction 0 then fires backwards along the movement.
    // With no movement atan2 gives 0, and direction 0 points along positive x.
    if (info_.relative)
        angle += std::atan2(prevY_ - locY_, prevX_ - locX_) + 1.5707964f;
    float speed = h->Random_Float(info_.speedMin, info_.speedMax);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;

    p.gravity = h->Random_Float(info_.gravityMin, info_.gravityMax);
    p.radialAccel = h->Random_Float(info_.radialAccelMin, info_.radialAccelMax);
    p.tangentialAccel = h->Random_Float(info_.tangentialAccelMin, info_.tangentialAccelMax);

    // A zero life dies in the next update before any delta is used; the deltas stay
    // 0 so no infinity or NaN is ever stored.
    const bool timed = p.terminalAge > 0.0f;
    auto delta = [&](float end, float value) { return timed ? (end - value) / p.terminalAge : 0.0f; };

    // The variation sets how far from the start value towards the end value the first size may
    // lie. For sizes 1 to 3 and variation 0.5 the range is 1 to 2. If 1.5 is drawn with a life of
    // 2, the delta is (3 - 1.5) / 2 = 0.75 per second, so each particle heads for the same end
    // size.
    p.size = h->Random_Float(info_.sizeStart, info_.sizeStart + (info_.sizeEnd - info_.sizeStart) * info_.sizeVar);
    p.sizeDelta = delta(info_.sizeEnd, p.size);
    p.spin = h->Random_Float(info_.spinStart, info_.spinStart + (info_.spinEnd - info_.spinStart) * info_.spinVar);
    p.spinDelta = delta(info_.spinEnd, p.spin);

    for (int c = 0; c < 3; ++c)
        p.color[c] = h->Random_Float(info_.colorStart[c],
                                     info_.colorStart[c] + (info_.colorEnd[c] - info_.colorStart[c]) * info_.colorVar);
    // Alpha is drawn apart from the other channels because it has its own variation.
    p.color[3] = h->Random_Float(info_.colorStart[3],
                                 info_.colorStart[3] + (info_.colorEnd[3] - info_.colorStart[3]) * info_.alphaVar);
    for (int c = 0; c < 4; ++c)
        p.colorDelta[c] = delta(info_.colorEnd[c], p.color[c]);
    ++alive_;
}

void ParticleEngine::MoveTo(float x, float y, bool moveParticles)
{
    // Shifts the previous position along with the particles, so the stretch where new ones are
    // born keeps its shape and the jump itself leaves no trail.
    if (moveParticles) {
        float dx = x - locX_, dy = y - locY_;
        for (int i = 0; i < alive_; ++i) {
            particles_[i].x += dx;
            particles_[i].y += dy;
        }
        prevX_ += dx;
        prevY_ += dy;
    } else if (age_ == kStopped) {
        // While stopped, the previous position jumps too; otherwise the first particles after Fire
        // would be strewn along the way from the old place.
        prevX_ = x;
        prevY_ = y;
    } else {
        // Keeps only the latest step: if MoveTo is called twice before an Update, births spread
        // along the second move alone.
        prevX_ = locX_;
        prevY_ = locY_;
    }
    locX_ = x;
    locY_ = y;
}

void ParticleEngine::Render()
{
    if (!sprite_ || alive_ == 0)
        return;
    // The sprite is shared, so its colour is saved here and put back after the loop. The budget
    // stop uses break rather than return so that it also reaches the restore.
    const uint32_t c = sprite_->GetColor();
    const bool spriteColour = info_.colorStart[0] < 0.0f;
    const double spriteArea = static_cast<double>(sprite_->GetWidth()) * sprite_->GetHeight();
    double pixels = 0.0;
    for (int i = 0; i < alive_; ++i) {
        const Particle& p = particles_[i];
        const double side = static_cast<double>(p.size) * scale_;
        // Area grows with the square of the side: a 32 by 32 sprite at size 2 and scale 1.5 has
        // side 3 and counts 9216 pixels. The sum is taken before drawing, so the particle that
        // crosses the limit is itself left out.
        pixels += std::fabs(spriteArea * side * side);
        // The negated comparison also stops the loop when the sum is NaN.
        if (!(pixels <= limits::kMaxParticlePixelsPerFrame)) {
            if (!overBudgetLogged_) {
                PH_LOG(0) << "Particle effect " << source_ << " asks for more than "
                          << static_cast<long long>(limits::kMaxParticlePixelsPerFrame)
                          << " pixels in a frame; particles beyond are not drawn";
                overBudgetLogged_ = true;
            }
            break;
        }
        uint32_t a = ChannelByte(opacity_ * p.color[3]);
        // Packs alpha, red, green and blue from the high byte down. In sprite colour mode the low
        // 24 bits come from the saved colour, and only the alpha follows the particle.
        uint32_t col = spriteColour ? ((a << 24) | (c & 0xFFFFFFu))
                                    : ((a << 24) | (ChannelByte(p.color[0]) << 16) |
                                       (ChannelByte(p.color[1]) << 8) | ChannelByte(p.color[2]));
        sprite_->SetColor(col);
        // Scaling acts on the position before the offset is added, so the offset is in output
        // units. The rotation is the current spin times the age, not a running sum: spin 2 at age
        // 0.5 gives 1.
        sprite_->RenderTransformed(p.x * scale_ + transX_, p.y * scale_ + transY_, p.spin * p.age,
                                   p.size * scale_, 0.0f);
    }
    sprite_->SetColor(c);
}

}  // namespace pr
