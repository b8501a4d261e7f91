/*
 * Writes effect records byte by byte, loads them into a particle engine and follows the particles
 * from record to drawn quad. Parsing and clamping are also tested alone, on records in memory. An
 * engine emits nothing until Fire; each Update first ages the particles and removes the dead, then
 * emits new ones, and Render draws the living through one sprite that the caller lends. Random
 * values come from the render system's generator, which is seeded where a test needs the same
 * particles every time.
 */
#include "render/ParticleEngine.h"

#include "render/Sprite.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>

using namespace test;

namespace {

// Offsets of the 128-byte effect record.
enum {
    // Fields are four bytes wide except kRelative, a single byte followed by three of padding up
    // to 32. The two colours are four floats each, red, green, blue, alpha, so 88 + 16 = 104. The
    // last field ends at 124 + 4 = 128, the size of the record.
    kEmission = 4, kLifetime = 8, kLifeMin = 12, kLifeMax = 16, kDirection = 20, kSpread = 24, kRelative = 28,
    kSpeedMin = 32, kSpeedMax = 36, kGravityMin = 40, kGravityMax = 44, kRadialMin = 48, kRadialMax = 52,
    kTangentialMin = 56, kTangentialMax = 60, kSizeStart = 64, kSizeEnd = 68, kSizeVar = 72, kSpinStart = 76,
    kSpinEnd = 80, kSpinVar = 84, kColorStart = 88, kColorEnd = 104, kColorVar = 120, kAlphaVar = 124,
};

// A valid record that the tests start from and change in a few fields. Neighbouring fields hold
// different values, so that reading one from its neighbour's offset shows up.
ParticleRecord Fountain()
{
    ParticleRecord r;
    r.I32(0, 0x12345678)  // the pointer slot: ignored
        .I32(kEmission, 100).F32(kLifetime, -1).F32(kLifeMin, 1).F32(kLifeMax, 2)
        .F32(kDirection, 0.5f).F32(kSpread, 0.25f).U8(kRelative, 0)
        .F32(kSpeedMin, 10).F32(kSpeedMax, 20).F32(kGravityMin, 1).F32(kGravityMax, 2)
        .F32(kRadialMin, 3).F32(kRadialMax, 4).F32(kTangentialMin, 5).F32(kTangentialMax, 6)
        .F32(kSizeStart, 1).F32(kSizeEnd, 2).F32(kSizeVar, 0.5f)
        .F32(kSpinStart, 0.1f).F32(kSpinEnd, 0.2f).F32(kSpinVar, 0.25f)
        .F32(kColorStart, 1).F32(kColorStart + 4, 0.5f).F32(kColorStart + 8, 0.25f).F32(kColorStart + 12, 1)
        .F32(kColorEnd, 0).F32(kColorEnd + 4, 0).F32(kColorEnd + 8, 0).F32(kColorEnd + 12, 0)
        .F32(kColorVar, 0.1f).F32(kAlphaVar, 0.2f);
    return r;
}

struct ParticleEnv {
    RenderEnv env;
    pr::Sprite sprite{nullptr, 0, 0, 4, 4};
    std::unique_ptr<pr::ParticleEngine> engine;
    // A size other than 128 makes a file that is too short or too long.
    explicit ParticleEnv(const ParticleRecord& record, size_t size = 128)
    {
        env.dir.write("fx.psi", record.Bytes(size));
        // Made in the body because the engine reads the file when it is constructed. It keeps
        // using the sprite, which is declared before it and so is destroyed after it.
        engine.reset(new pr::ParticleEngine("fx.psi", &sprite));
    }
};

}  // namespace

TEST(ParticleRecord, FieldsAtTheirOffsets)
{
    ParticleRecord r = Fountain();
    // The flag has to be read as one byte: a reader that took the padding along would not get 1.
    r.U8(kRelative, 1).U8(kRelative + 1, 0xAA);  // padding bytes carry nothing
    pr::ParticleEngineInfo info;
    std::string bytes = r.Bytes();
    ASSERT_TRUE(pr::ParseParticleInfo(bytes.data(), bytes.size(), info));
    struct Field {
        const char* name;
        float got, want;
    };
    for (Field f : {Field{"emission", float(info.emission), 100}, Field{"lifetime", info.lifetime, -1},
                    Field{"life min", info.particleLifeMin, 1}, Field{"life max", info.particleLifeMax, 2},
                    Field{"direction", info.direction, 0.5f}, Field{"spread", info.spread, 0.25f},
                    Field{"relative", float(info.relative), 1}, Field{"speed min", info.speedMin, 10},
                    Field{"speed max", info.speedMax, 20}, Field{"gravity min", info.gravityMin, 1},
                    Field{"gravity max", info.gravityMax, 2}, Field{"radial min", info.radialAccelMin, 3},
                    Field{"radial max", info.radialAccelMax, 4}, Field{"tangential min", info.tangentialAccelMin, 5},
                    Field{"tangential max", info.tangentialAccelMax, 6}, Field{"size start", info.sizeStart, 1},
                    Field{"size end", info.sizeEnd, 2}, Field{"size var", info.sizeVar, 0.5f},
                    Field{"spin start", info.spinStart, 0.1f}, Field{"spin end", info.spinEnd, 0.2f},
                    Field{"spin var", info.spinVar, 0.25f}, Field{"red", info.colorStart[0], 1},
                    Field{"green", info.colorStart[1], 0.5f}, Field{"blue", info.colorStart[2], 0.25f},
                    Field{"alpha", info.colorStart[3], 1}, Field{"end red", info.colorEnd[0], 0},
                    Field{"end alpha", info.colorEnd[3], 0}, Field{"colour var", info.colorVar, 0.1f},
                    Field{"alpha var", info.alphaVar, 0.2f}})
        EXPECT_FLOAT_EQ(f.got, f.want) << f.name;

    pr::ParticleEngineInfo untouched;
    // One byte short is refused as a whole, and the result keeps its initial values with no field
    // half filled in.
    EXPECT_FALSE(pr::ParseParticleInfo(bytes.data(), 127, untouched));
    EXPECT_EQ(untouched.emission, 0);
}

TEST(ParticleEngine, ShortLongAndMissingFiles)
{
    struct Case {
        const char* label;
        size_t size;
        bool emits;
    };
    for (Case c : {Case{"127 bytes: a zero effect", 127, false}, Case{"200 bytes: the first 128", 200, true},
                   Case{"exactly 128", 128, true}}) {
        SCOPED_TRACE(c.label);
        // Has to be in place before the engine is made, since the message comes while the file is
        // loaded.
        LogCapture log(0);
        ParticleEnv p(Fountain(), c.size);
        EXPECT_EQ(log.count("Particle effect fx.psi not loaded: 127 bytes, a record has 128"), c.emits ? 0 : 1)
            << log.joined();
        EXPECT_EQ(log.lines().size(), c.emits ? 0u : 1u) << log.joined();
        p.engine->Fire();
        // 100 a second for 0.1 s is enough for particles when the record was read; a refused
        // record leaves an emission of 0.
        p.engine->Update(0.1f);
        EXPECT_EQ(p.engine->GetParticlesAlive() > 0, c.emits);
        p.engine->Render();
        EXPECT_EQ(p.env.system->quads.empty(), !c.emits);
    }
    RenderEnv env;
    pr::Sprite sprite(nullptr, 0, 0, 1, 1);
    LogCapture log(0);
    pr::ParticleEngine missing("none.psi", &sprite);
    EXPECT_EQ(log.count("Particle effect none.psi not loaded: the file is missing or cannot be read"), 1)
        << log.joined();
    // An engine without its file can still be fired and updated; it just never emits.
    missing.Fire();
    missing.Update(1.0f);
    EXPECT_EQ(missing.GetParticlesAlive(), 0);
}

TEST(ParticleRecord, ClampedToTheRangesOfRealEffects)
{
    struct Case {
        const char* label;
        std::function<void(ParticleRecord&)> change;
        const char* clamped;  // the report; empty when the record is left as it is
    };
    // Compares false with everything, so a plain range test would let it through. It has to end at
    // the lower bound, while infinity goes to the upper one.
    const float nan = std::nanf("");
    // The value -1 has a meaning of its own in two places, a lifetime without end and a start red
    // that asks for the sprite's colour, so both must pass unreported. Elsewhere a value outside
    // its range goes to the nearer bound: size 80 becomes 8, and -160 becomes 0.
    const std::vector<Case> cases = {
        {"a real effect", [](ParticleRecord&) {}, ""},
        {"endless, and the sprite's own colour", [](ParticleRecord& r) { r.F32(kLifetime, -1).F32(kColorStart, -1); },
         ""},
        {"emission", [](ParticleRecord& r) { r.I32(kEmission, 33554492); }, "emission 33554492 -> 1000"},
        {"negative emission", [](ParticleRecord& r) { r.I32(kEmission, -5); }, "emission -5 -> 0"},
        {"sizes", [](ParticleRecord& r) { r.F32(kSizeStart, 80).F32(kSizeEnd, -160); },
         "size start 80 -> 8, size end -160 -> 0"},
        {"not a number", [nan](ParticleRecord& r) { r.F32(kSpeedMax, nan); }, "speed max nan -> -1000"},
        {"infinite gravity", [](ParticleRecord& r) { r.F32(kGravityMin, INFINITY); }, "gravity min inf -> 1000"},
        {"lifetimes", [](ParticleRecord& r) { r.F32(kLifetime, 1e9f).F32(kLifeMax, 1e6f); },
         "lifetime 1e+09 -> 3600, particle life max 1e+06 -> 10"},
        {"colours and variations", [](ParticleRecord& r) { r.F32(kColorEnd + 4, 3).F32(kAlphaVar, 2); },
         "end green 3 -> 1, alpha variation 2 -> 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ParticleRecord r = Fountain();
        c.change(r);
        const std::string bytes = r.Bytes();
        pr::ParticleEngineInfo info;
        // Parsing hands the values over as they are, even absurd ones. Limiting them is the
        // separate step below.
        ASSERT_TRUE(pr::ParseParticleInfo(bytes.data(), bytes.size(), info));
        std::string report;
        // Clamping changes info in place and returns one text for each field it changed, in the
        // order of the record.
        for (const std::string& field : pr::ClampToRealEffect(info))
            report += (report.empty() ? "" : ", ") + field;
        EXPECT_EQ(report, c.clamped);
        // Every clamped value must itself be in range, so a second pass finds nothing to do.
        EXPECT_TRUE(pr::ClampToRealEffect(info).empty()) << "clamping twice changes more";
    }
}

TEST(ParticleEngine, EmissionCarriesTheResidue)
{
    ParticleEnv p(Fountain());
    p.engine->Fire();
    // A negative lifetime puts the age at a fixed marker instead of 0, so the engine never runs
    // out of time.
    EXPECT_FLOAT_EQ(p.engine->GetAge(), pr::ParticleEngine::kEndless);
    // 100 * 0.016 = 1.6: one particle now, 0.6 kept. The next update has 1.6 + 0.6 = 2.2: two
    // more, 0.2 kept. Dropping the fraction would lose particles at high frame rates.
    p.engine->Update(0.016f);
    EXPECT_EQ(p.engine->GetParticlesAlive(), 1);
    EXPECT_NEAR(p.engine->GetEmissionResidue(), 0.6f, 1e-5);
    p.engine->Update(0.016f);
    EXPECT_EQ(p.engine->GetParticlesAlive(), 3);
    EXPECT_NEAR(p.engine->GetEmissionResidue(), 0.2f, 1e-5);
}

TEST(ParticleEngine, AtMost500AndTheResidueKept)
{
    ParticleRecord r = Fountain();
    // Lives of 100 s keep anything from dying, so the count shows emission alone.
    r.I32(kEmission, 1000).F32(kLifeMin, 100).F32(kLifeMax, 100);
    ParticleEnv p(r);
    p.engine->Fire();
    p.engine->Update(0.45f);
    EXPECT_EQ(p.engine->GetParticlesAlive(), 450);
    p.engine->Update(0.1005f);  // 100.5 asked, 50 fit
    EXPECT_EQ(p.engine->GetParticlesAlive(), 500);
    // Only the fraction of the 100.5 is carried over. The 50 whole particles that found no room
    // are lost, not owed to later updates.
    EXPECT_NEAR(p.engine->GetEmissionResidue(), 0.5f, 1e-3);
    r.I32(kEmission, 2147483647);
    ParticleEnv huge(r);
    huge.engine->Fire();
    huge.engine->Update(1000.0f);  // a count far past int range
    // The new particles come after the ageing, so even this very long step leaves them alive and
    // the limit is reached exactly.
    EXPECT_EQ(huge.engine->GetParticlesAlive(), 500);
}

TEST(ParticleEngine, LifetimeStopsEmissionAndParticlesLiveOn)
{
    ParticleRecord r = Fountain();
    r.F32(kLifetime, 2).F32(kLifeMin, 3).F32(kLifeMax, 3);
    ParticleEnv p(r);
    p.engine->Fire();
    EXPECT_FLOAT_EQ(p.engine->GetAge(), 0);
    p.engine->Update(1.0f);
    int alive = p.engine->GetParticlesAlive();
    // These were emitted at the end of the update, so their age is still 0, although the engine's
    // is 1.
    EXPECT_EQ(alive, 100);
    p.engine->Update(1.0f);  // age reaches 2: stopped before emitting
    EXPECT_FLOAT_EQ(p.engine->GetAge(), pr::ParticleEngine::kStopped);
    EXPECT_EQ(p.engine->GetParticlesAlive(), alive);
    // Finished means both stopped and empty; here the particles, now 1 s old, still have to run
    // out.
    EXPECT_FALSE(p.engine->IsFinished());
    // Brings them to 2.5 s, still short of 3.
    p.engine->Update(1.5f);
    EXPECT_EQ(p.engine->GetParticlesAlive(), alive);
    p.engine->Update(0.5f);  // 3 s old: their terminal age
    EXPECT_EQ(p.engine->GetParticlesAlive(), 0);
    EXPECT_TRUE(p.engine->IsFinished());
}

TEST(ParticleEngine, DeadParticlesAreReplacedByTheLast)
{
    ParticleRecord r = Fountain();
    // Lives spread from 0.5 to 5 s, so that particles die at different times. Everything that
    // moves them is off, as only their ages matter here.
    r.I32(kEmission, 3).F32(kLifeMin, 0.5f).F32(kLifeMax, 5).F32(kSpeedMin, 0).F32(kSpeedMax, 0)
        .F32(kGravityMin, 0).F32(kGravityMax, 0).F32(kRadialMin, 0).F32(kRadialMax, 0)
        .F32(kTangentialMin, 0).F32(kTangentialMax, 0);
    ParticleEnv p(r);
    // The seed makes the three lives the same in every run.
    p.env.system->Random_Seed(7);
    p.engine->Fire();
    p.engine->Update(1.0f);
    ASSERT_EQ(p.engine->GetParticlesAlive(), 3);
    std::vector<float> terminal;
    for (int i = 0; i < 3; ++i)
        terminal.push_back(p.engine->GetParticle(i).terminalAge);
    // The next update must only remove particles; new ones would spoil the count.
    p.engine->Stop();
    // Ages 0 now; after t every particle with terminal age <= t is gone, and the
    // survivors keep their own records.
    float t = 2.5f;
    p.engine->Update(t);
    std::vector<float> survivors;
    for (float a : terminal)
        if (a > t)
            survivors.push_back(a);
    ASSERT_EQ(p.engine->GetParticlesAlive(), int(survivors.size()));
    // The order is not compared: a dead particle's place is taken by the last one. The one moved
    // in has to be aged in the same update as well, or the count would be too high.
    for (int i = 0; i < p.engine->GetParticlesAlive(); ++i)
        EXPECT_NE(std::find(survivors.begin(), survivors.end(), p.engine->GetParticle(i).terminalAge), survivors.end());
}

TEST(ParticleEngine, FirstParticleFollowsTheDrawOrder)
{
    ParticleRecord r = Fountain();
    r.I32(kEmission, 1);
    ParticleEnv p(r);
    // Both the last and the current position become (100, 200). Otherwise the particle would
    // appear somewhere between the start and here.
    p.engine->MoveTo(100, 200, false);  // stopped: jumps, no path to spread along
    p.env.system->Random_Seed(42);
    p.engine->Fire();
    p.engine->Update(1.0f);
    ASSERT_EQ(p.engine->GetParticlesAlive(), 1);
    const pr::ParticleEngine::Particle& got = p.engine->GetParticle(0);

    // The same 15 draws by hand, in the documented order.
    RecordingSystem rnd;
    rnd.Random_Seed(42);
    auto R = [&](float a, float b) { return rnd.Random_Float(a, b); };
    float terminal = R(1, 2);
    // The place along the emitter's path is drawn even though the path has no length here; leaving
    // it out would shift the later draws.
    float t = R(0, 1);
    float x = 100 + (100 - 100) * t, y = 200 + (200 - 200) * t;
    x += R(-2, 2);
    y += R(-2, 2);
    // Direction 0 points up the screen, hence the quarter turn taken off. The spread of 0.25 is
    // centred on the direction: 0 to 0.25, less 0.125.
    float angle = float(0.5 - M_PI_2 + R(0, 0.25f) - 0.125f);
    float speed = R(10, 20);
    // Variables in one declaration are initialised from left to right, so the draws keep their
    // order.
    float gravity = R(1, 2), radial = R(3, 4), tangential = R(5, 6);
    // Variation says how far the start value may lean towards the end value: with 1, 2 and 0.5 the
    // size starts between 1 and 1.5. Spin and colours follow the same rule.
    float size = R(1, 1 + (2 - 1) * 0.5f);
    float spin = R(0.1f, 0.1f + (0.2f - 0.1f) * 0.25f);
    float red = R(1, 1 + (0 - 1) * 0.1f), green = R(0.5f, 0.5f + (0 - 0.5f) * 0.1f),
          blue = R(0.25f, 0.25f + (0 - 0.25f) * 0.1f), alpha = R(1, 1 + (0 - 1) * 0.2f);

    EXPECT_FLOAT_EQ(got.terminalAge, terminal);
    EXPECT_FLOAT_EQ(got.x, x);
    EXPECT_FLOAT_EQ(got.y, y);
    EXPECT_FLOAT_EQ(got.vx, std::cos(angle) * speed);
    EXPECT_FLOAT_EQ(got.vy, std::sin(angle) * speed);
    EXPECT_FLOAT_EQ(got.gravity, gravity);
    EXPECT_FLOAT_EQ(got.radialAccel, radial);
    EXPECT_FLOAT_EQ(got.tangentialAccel, tangential);
    EXPECT_FLOAT_EQ(got.size, size);
    // The change per second is worked out from the value drawn, so the particle reaches the end
    // size exactly when its life ends.
    EXPECT_FLOAT_EQ(got.sizeDelta, (2 - size) / terminal);
    EXPECT_FLOAT_EQ(got.spin, spin);
    EXPECT_FLOAT_EQ(got.spinDelta, (0.2f - spin) / terminal);
    EXPECT_FLOAT_EQ(got.color[0], red);
    EXPECT_FLOAT_EQ(got.color[1], green);
    EXPECT_FLOAT_EQ(got.color[2], blue);
    EXPECT_FLOAT_EQ(got.color[3], alpha);
    EXPECT_FLOAT_EQ(got.colorDelta[3], (0 - alpha) / terminal);
    // The update lasted a whole second, yet the particle is new: it was emitted after the ageing.
    EXPECT_EQ(got.age, 0.0f);
}

TEST(ParticleEngine, MovingTheEmitter)
{
    ParticleRecord r = Fountain();
    // Nothing but the emitter's moves can shift a particle now, and none dies during the test.
    r.F32(kSpeedMin, 0).F32(kSpeedMax, 0).F32(kLifeMin, 10).F32(kLifeMax, 10).F32(kGravityMin, 0).F32(kGravityMax, 0)
        .F32(kRadialMin, 0).F32(kRadialMax, 0).F32(kTangentialMin, 0).F32(kTangentialMax, 0);
    ParticleEnv p(r);
    p.engine->Fire();
    p.engine->Update(0.05f);
    ASSERT_EQ(p.engine->GetParticlesAlive(), 5);
    std::vector<std::pair<float, float>> before;
    for (int i = 0; i < 5; ++i)
        before.emplace_back(p.engine->GetParticle(i).x, p.engine->GetParticle(i).y);
    // With true the living particles are carried along by the same step as the emitter, from (0,
    // 0) to (30, -40).
    p.engine->MoveTo(30, -40, true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(p.engine->GetParticle(i).x, before[i].first + 30);
        EXPECT_FLOAT_EQ(p.engine->GetParticle(i).y, before[i].second - 40);
    }
    // Running, without moving particles: new ones spread along the path 30..130.
    p.engine->MoveTo(130, -40, false);
    p.engine->Update(0.5f);
    float minX = 1e9f, maxX = -1e9f;
    // New particles are added at the end and none have died, so those from index 5 on came after
    // the second move.
    for (int i = 5; i < p.engine->GetParticlesAlive(); ++i) {
        minX = std::min(minX, p.engine->GetParticle(i).x);
        maxX = std::max(maxX, p.engine->GetParticle(i).x);
    }
    // Places along the path are random, so the test asks only for some particle within 20 of each
    // end.
    EXPECT_LT(minX, 50);
    EXPECT_GT(maxX, 110);
}

TEST(ParticleEngine, RenderColoursClampedAndSpriteRestored)
{
    struct Case {
        const char* label;
        float r, g, b, a, opacity;
        uint32_t spriteColour, drawn;
    };
    // A channel is multiplied by 255 and cut, not rounded: 0.5 gives 127 (7F), 0.25 gives 63 (3F).
    // Values are held to 0..1 first, or -0.5 and 1.5 would spill into other channels of the packed
    // colour. A negative start red is no clamping case: it keeps the sprite's own RGB and takes
    // only the alpha from the particle.
    const std::vector<Case> cases = {
        {"in range", 1, 0.5f, 0.25f, 1, 1, 0xFFFFFFFF, 0xFFFF7F3F},
        {"opacity 0.5 on alpha 1 gives 127", 1, 1, 1, 1, 0.5f, 0xFFFFFFFF, 0x7FFFFFFF},
        {"out of range clamped", 1.5f, -0.5f, 2, 1.2f, 1, 0xFFFFFFFF, 0xFFFF00FF},
        {"negative alpha clamped to 0", 0, 0, 0, -0.1f, 1, 0xFFFFFFFF, 0x00000000},
        {"sprite colour mode keeps its RGB", -1, 0, 0, 1, 0.5f, 0xFF102030, 0x7F102030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ParticleRecord r = Fountain();
        r.I32(kEmission, 1).F32(kColorStart, c.r).F32(kColorStart + 4, c.g).F32(kColorStart + 8, c.b)
            .F32(kColorStart + 12, c.a).F32(kColorVar, 0).F32(kAlphaVar, 0);
        // The end colour equals the start colour and the variations are 0, so the particle has
        // exactly the colour given, with no drift and no chance.
        for (int i = 0; i < 4; ++i)
            r.F32(kColorEnd + 4 * i, i == 0 ? c.r : (i == 1 ? c.g : (i == 2 ? c.b : c.a)));
        ParticleEnv p(r);
        p.sprite.SetColor(c.spriteColour);
        p.engine->SetOpacity(c.opacity);
        p.engine->Fire();
        p.engine->Update(1.0f);
        ASSERT_EQ(p.engine->GetParticlesAlive(), 1);
        p.engine->Render();
        ASSERT_EQ(p.env.system->quads.size(), 1u);
        EXPECT_EQ(p.env.system->quads[0].v[0].col, c.drawn);
        // Drawing recolours the sprite for each particle. The sprite is lent and may serve others,
        // so it must get its colour back.
        EXPECT_EQ(p.sprite.GetColor(), c.spriteColour);
    }
}

TEST(ParticleEngine, RenderPlacesScalesAndSpins)
{
    ParticleRecord r = Fountain();
    // Equal start and end sizes, and no spin, leave a square that is upright and of known size.
    r.I32(kEmission, 1).F32(kSizeStart, 2).F32(kSizeEnd, 2).F32(kSpinStart, 0).F32(kSpinEnd, 0);
    ParticleEnv p(r);
    p.sprite.SetHotSpot(2, 2);
    p.engine->Fire();
    p.engine->Update(1.0f);
    const pr::ParticleEngine::Particle& q = p.engine->GetParticle(0);
    p.engine->SetScale(2);
    p.engine->SetTransposition(10, 20);
    p.engine->Render();
    ASSERT_EQ(p.env.system->quads.size(), 1u);
    // size 2 * scale 2 = 4 about the hot spot: corners 8 px from the centre.
    const hgeQuad& quad = p.env.system->quads[0];
    // The scale applies to the position as well as the size, and the shift is added after it,
    // unscaled: a particle at x 5 would have its centre at 5 * 2 + 10 = 20.
    EXPECT_NEAR(quad.v[0].x, q.x * 2 + 10 - 8, 1e-3);
    EXPECT_NEAR(quad.v[0].y, q.y * 2 + 20 - 8, 1e-3);
    EXPECT_NEAR(quad.v[2].x, q.x * 2 + 10 + 8, 1e-3);
}

TEST(ParticleEngine, ZeroLifeNeverStoresNonFiniteValues)
{
    ParticleRecord r = Fountain();
    // The changes per second are divided by the life, so a life of 0 would give infinity or not a
    // number, which would then spread into every later position and colour.
    r.F32(kLifeMin, 0).F32(kLifeMax, 0);
    ParticleEnv p(r);
    p.engine->Fire();
    p.engine->Update(0.1f);
    ASSERT_GT(p.engine->GetParticlesAlive(), 0);
    const pr::ParticleEngine::Particle& q = p.engine->GetParticle(0);
    EXPECT_TRUE(std::isfinite(q.sizeDelta) && std::isfinite(q.spinDelta) && std::isfinite(q.colorDelta[0]));
    p.engine->Render();
    p.engine->Update(0.1f);
    // Each update emits about 10. Those of the first are already past their life, so only the
    // second batch can remain.
    EXPECT_LE(p.engine->GetParticlesAlive(), 10);
}
