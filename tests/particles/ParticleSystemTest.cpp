/*
 * Runs particle systems as elements of a small tree and checks when they fire, emit, draw and
 * leave it. A test writes an effect record to a file, adds a system that reads it, and steps
 * frames of one update and one drawing pass. Results are read from the system's engine and from
 * the quads the render environment records, which pile up until a test clears them. Both random
 * generators get fixed seeds, so a run is repeatable.
 */
#include "scene/particles/ParticleSystem.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Random.h"
#include "render/ParticleEngine.h"
#include "render/Sprite.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Offsets of the 128-byte effect record.
enum {
    // Values are four bytes wide. Each colour is four floats in a row, so the start colour covers
    // bytes 88 to 103 and the end colour 104 to 119.
    kEmission = 4, kLifetime = 8, kLifeMin = 12, kLifeMax = 16, kSpeedMin = 32, kSpeedMax = 36,
    kSizeStart = 64, kSizeEnd = 68, kColorStart = 88, kColorEnd = 104,
};

// A still effect: particles stay where they are born, opaque white, size 1.
test::ParticleRecord effect(int32_t emission, float lifetime, float particleLife)
{
    test::ParticleRecord r;
    // Equal minimum and maximum life give each particle the same life span, so the tests can count
    // deaths by frame.
    r.I32(kEmission, emission).F32(kLifetime, lifetime).F32(kLifeMin, particleLife).F32(kLifeMax, particleLife)
        .F32(kSizeStart, 1).F32(kSizeEnd, 1);
    for (int c = 0; c < 4; ++c)
        r.F32(kColorStart + 4 * c, 1).F32(kColorEnd + 4 * c, 1);
    return r;
}

class ParticleSystemTest : public ::testing::Test {
protected:
    // Also called again by the tests that loop over cases, to get an empty root and freshly seeded
    // generators for each case.
    void SetUp() override
    {
        env.system->Random_Seed(7);
        // The emitter rectangle draws from this generator. The rectangle test repeats the sequence
        // with its own generator, so both must use seed 11.
        ph::crtRandom().Seed(11);
        root = new wf::Element;
        // The pointer holds its own reference, so the one from creation is given up here.
        root->Release();
        picture = new pr::Animation(nullptr, 1, 0, 0, 0, 4, 4);
        picture->Release();
    }
    // The generator is shared beyond this fixture; reseeding keeps this test's sequence from
    // reaching later ones.
    void TearDown() override { ph::crtRandom().Seed(1); }

    // Each call overwrites the same file. The tree holds the only lasting reference to the result,
    // so the returned pointer is good only while the system is in the tree, unless the caller
    // keeps a reference.
    wf::ParticleSystem* add(const test::ParticleRecord& record, pr::Animation* sprite)
    {
        env.dir.write("fx.psi", record.Bytes());
        auto* system = new wf::ParticleSystem("fx.psi", sprite);
        root->Add(system);
        system->Release();
        return system;
    }
    // One frame: the update pass, then the drawing pass.
    void frame(float dt)
    {
        ph::AutoreleasePool framePool;
        root->update(dt);
        // Each drawing pass gets a new number.
        ++frameId;
        root->renderTree(frameId);
    }
    // Looks at root's direct children only and compares addresses, without touching the object
    // itself.
    bool inTree(const wf::Object* object) const
    {
        for (size_t i = 0; i < root->GetChildCount(); ++i)
            if (root->GetChildAt(i) == object)
                return true;
        return false;
    }
    // The position held by the engine, which can differ from the element's own until the system is
    // drawn.
    ph::Vector<float> emitter(const wf::ParticleSystem* system) const
    {
        ph::Vector<float> p;
        system->GetEngine()->GetPosition(&p.x, &p.y);
        return p;
    }

    // Members are destroyed from the bottom up: the picture and the tree go before the pool, and
    // the render environment goes last.
    test::RenderEnv env;
    ph::AutoreleasePool pool;
    ph::Pointer<wf::Element> root;
    ph::Pointer<pr::Animation> picture;
    int32_t frameId = 0;
};

}  // namespace

TEST_F(ParticleSystemTest, FiresOnItsFirstUpdateAndEmitsFromTheNext)
{
    wf::ParticleSystem* system = add(effect(100, -1, 5), picture.get());
    EXPECT_EQ(system->GetEngine()->GetAge(), pr::ParticleEngine::kStopped);
    EXPECT_EQ(system->GetParticleSprite(), picture.get());
    EXPECT_EQ(picture->GetCount(), 2);  // ours and the system's
    // The first update only starts the effect, so no particle exists yet and nothing is drawn.
    frame(0.1f);
    EXPECT_EQ(system->GetFlags() & wf::ParticleSystem::kFired, uint32_t(wf::ParticleSystem::kFired));
    EXPECT_EQ(system->GetEngine()->GetAge(), pr::ParticleEngine::kEndless);
    EXPECT_EQ(system->GetEngine()->GetParticlesAlive(), 0);
    EXPECT_TRUE(env.system->quads.empty());
    frame(0.1f);
    // 100 particles a second for 0.1 s make 10. They live 5 s, so all are still there, and each
    // draws one quad.
    EXPECT_EQ(system->GetEngine()->GetParticlesAlive(), 10);
    EXPECT_EQ(env.system->quads.size(), 10u);
    // An endless effect never leaves by itself.
    for (int i = 0; i < 50; ++i)
        frame(0.1f);
    EXPECT_TRUE(inTree(system));
}

TEST_F(ParticleSystemTest, LeavesTheTreeWhenAFiniteEffectHasRunOut)
{
    struct Case {
        const char* name;
        bool writeFile;
        int frames;  // updates until it is gone
    };
    // Fired in update 1; emits in updates 2 and 3 and stops in update 4 (age
    // 0.3); particles live 0.25 s, so the last ones die in update 6. An effect
    // that cannot be read has lifetime 0: it stops in its first engine update.
    for (const Case c : {Case{"finite effect", true, 6}, Case{"missing file", false, 2}}) {
        SetUp();
        wf::ParticleSystem* system = nullptr;
        if (c.writeFile) {
            system = add(effect(50, 0.3f, 0.25f), picture.get());
        } else {
            system = new wf::ParticleSystem("no-such-effect.psi", picture.get());
            root->Add(system);
            system->Release();
        }
        // Keeps the system alive after the tree lets go of it, because the loop and the checks
        // below still ask its engine.
        ph::Pointer<wf::ParticleSystem> watch(system);
        int frames = 0;
        int mostAlive = 0;
        // The limit of 100 ends the test with a wrong count instead of hanging if the system never
        // leaves.
        while (inTree(system) && frames < 100) {
            frame(0.1f);
            ++frames;
            mostAlive = std::max(mostAlive, system->GetEngine()->GetParticlesAlive());
            // Removed in the very pass that finds it finished.
            EXPECT_EQ(inTree(system), !system->GetEngine()->IsFinished()) << c.name << " update " << frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_TRUE(system->GetEngine()->IsFinished()) << c.name;
        // The readable effect must have shown particles at some point, the missing one none at
        // all.
        EXPECT_EQ(mostAlive > 0, c.writeFile) << c.name;
        EXPECT_EQ(system->Parent(), nullptr) << c.name;
    }
}

TEST_F(ParticleSystemTest, EmitterRectangleIsZeroUntilSetAndComesBackByValue)
{
    wf::ParticleSystem* system = add(effect(10, -1, 1), picture.get());
    EXPECT_EQ(system->GetEmiterRect(), ph::Rect(0, 0, 0, 0));
    system->SetEmiterRect(1, 2, 3, 4, true);
    EXPECT_EQ(system->GetEmiterRect(), ph::Rect(1, 2, 3, 4));
    EXPECT_TRUE(system->IsElliptic());
    system->SetEmiterRect(ph::Rect(5, 6, 7, 8), false);
    EXPECT_EQ(system->GetEmiterRect(), ph::Rect(5, 6, 7, 8));
    EXPECT_FALSE(system->IsElliptic());
    // The shared zero rectangle must stay unchanged after the setters have run.
    EXPECT_EQ(ph::zeroRect, ph::Rect(0, 0, 0, 0));
}

TEST_F(ParticleSystemTest, EmitterSitsAtTheScaledScreenPosition)
{
    auto* parent = new wf::Element;
    parent->SetXY(40, 20);
    root->Add(parent);
    parent->Release();
    env.dir.write("fx.psi", effect(10, -1, 1).Bytes());
    auto* system = new wf::ParticleSystem("fx.psi", picture.get());
    parent->Add(system);
    system->Release();
    system->SetXY(60, 30);       // on the screen: (100, 50)
    system->SetScaleXY(2, 1);    // only its own scale counts, the larger one
    frame(0.1f);
    // The screen position (100, 50) times the larger own scale 2 gives (200, 100).
    EXPECT_EQ(emitter(system), ph::Vector<float>(200, 100));
    parent->SetScale(3.0f);
    parent->SetXY(0, 0);
    frame(0.1f);
    // The parent at (0, 0) with scale 3 puts the system at (180, 90) on the screen, and its own
    // scale 2 doubles that. The parent's scale enters through the position alone.
    EXPECT_EQ(emitter(system), ph::Vector<float>(360, 180));
}

TEST_F(ParticleSystemTest, EmitterRectanglePicksOneOfAHundredPlaces)
{
    struct Case {
        const char* name;
        ph::Rect rect;
        bool elliptic;
    };
    const Case cases[] = {
        {"line", ph::Rect(0, 0, 100, 0), false},
        {"box", ph::Rect(-10, 5, 40, 20), false},
        {"ellipse", ph::Rect(0, 0, 100, 50), true},
    };
    const ph::Vector<float> origin(300, 200);
    for (const Case& c : cases) {
        // Seeds the shared generator with 11 again, so each case starts in step with its new
        // mirror.
        SetUp();
        wf::ParticleSystem* system = add(effect(10, -1, 1), picture.get());
        system->SetXY(origin.x, origin.y);
        system->SetEmiterRect(c.rect, c.elliptic);
        frame(0.1f);  // fires: no offset yet
        EXPECT_EQ(emitter(system), origin) << c.name;
        // Predicts the emitter's draws. It must take as many numbers per frame, in the same order,
        // as the system does, or all later frames disagree.
        ph::Random mirror(11);
        const float w = c.rect.width(), h = c.rect.height();
        const float cx = c.rect.minX() + w / 2, cy = c.rect.minY() + h / 2;
        for (int i = 0; i < 50; ++i) {
            frame(0.1f);
            ph::Vector<float> want;
            if (c.elliptic) {
                // One draw picks one of 100 angles. For the ellipse, a draw of 25 is a quarter
                // turn: the sine is 1 and the cosine 0, so the place is (300 + 50 - 50, 200 + 25),
                // or (300, 225).
                const float a = float(mirror.Next() % 100) / 100 * 6.2831855f;
                want = ph::Vector<float>(origin.x + cx - w / 2 * std::sin(a), origin.y + cy - h / 2 * std::cos(a));
            } else {
                // Two draws, x before y. Each lies in 0 to 99, so the factor 1 - r / 100 runs from
                // 1 down to 0.01. On the line of width 100, a draw of 0 gives offset 100 and a
                // draw of 99 gives offset 1.
                const float r1 = float(mirror.Next() % 100), r2 = float(mirror.Next() % 100);
                want = ph::Vector<float>(origin.x + c.rect.minX() + w * (1 - r1 / 100),
                                         origin.y + c.rect.minY() + h * (1 - r2 / 100));
            }
            const ph::Vector<float> got = emitter(system);
            EXPECT_NEAR(got.x, want.x, 1e-3) << c.name << " frame " << i;
            EXPECT_NEAR(got.y, want.y, 1e-3) << c.name << " frame " << i;
            // The factor never reaches 0, so the left edge is excluded while the right edge can be
            // hit.
            if (!c.elliptic) {
                EXPECT_GT(got.x, origin.x + c.rect.minX()) << c.name;
                EXPECT_LE(got.x, origin.x + c.rect.maxX()) << c.name;
            }
        }
    }
}

TEST_F(ParticleSystemTest, ParticlesDrawWithTheGlobalOpacity)
{
    // Set on the root and not on the system, so the particles have to take it from their
    // ancestors.
    root->SetOpacity(0.5f);
    wf::ParticleSystem* system = add(effect(100, -1, 5), picture.get());
    frame(0.1f);
    frame(0.1f);
    // With no quads the loop below would pass without checking anything.
    ASSERT_FALSE(env.system->quads.empty());
    // The top byte of the colour is alpha: 0.5 of 255 is 127.5, cut to 127.
    for (const hgeQuad& q : env.system->quads)
        EXPECT_EQ(q.v[0].col >> 24, 127u);
    EXPECT_FLOAT_EQ(system->GetEngine()->GetOpacity(), 1);  // restored after drawing
}

TEST_F(ParticleSystemTest, PausedFreezesButDrawsAndHiddenStandsStill)
{
    wf::ParticleSystem* system = add(effect(100, -1, 5), picture.get());
    frame(0.1f);
    frame(0.1f);
    const int alive = system->GetEngine()->GetParticlesAlive();
    // Pausing stops the simulation only: the count stays the same, and the frame draws one quad
    // for each living particle.
    system->Stop();
    env.system->quads.clear();
    frame(0.1f);
    EXPECT_EQ(system->GetEngine()->GetParticlesAlive(), alive);
    EXPECT_EQ(env.system->quads.size(), size_t(alive));

    // Resumed before hiding, so the unchanged count below is due to the hiding and not to the
    // pause.
    system->Go();
    system->Hide();
    system->SetXY(500, 500);
    env.system->quads.clear();
    frame(0.1f);
    EXPECT_EQ(system->GetEngine()->GetParticlesAlive(), alive);
    EXPECT_TRUE(env.system->quads.empty());
    EXPECT_EQ(emitter(system), ph::Vector<float>(0, 0));  // not drawn: the emitter stays
}

TEST_F(ParticleSystemTest, MoveToShiftsEmitterAndParticlesUntilTheNextDraw)
{
    wf::ParticleSystem* system = add(effect(100, -1, 5), picture.get());
    frame(0.1f);
    frame(0.1f);
    // A copy, because MoveTo changes the particle inside the engine and the old position is needed
    // for comparison.
    const pr::ParticleEngine::Particle first = system->GetEngine()->GetParticle(0);
    system->MoveTo(30, 40);
    EXPECT_EQ(emitter(system), ph::Vector<float>(30, 40));
    EXPECT_FLOAT_EQ(system->GetEngine()->GetParticle(0).x, first.x + 30);
    EXPECT_FLOAT_EQ(system->GetEngine()->GetParticle(0).y, first.y + 40);
    // Zero time emits and ages nothing. The drawing pass alone puts the emitter back at the
    // element's own position, (0, 0).
    frame(0.0f);
    EXPECT_EQ(emitter(system), ph::Vector<float>(0, 0));
}

TEST_F(ParticleSystemTest, WithoutAnAnimationNothingIsDrawn)
{
    // Without a picture the simulation still runs, but there is nothing to draw or to hit.
    wf::ParticleSystem* system = add(effect(100, -1, 5), nullptr);
    frame(0.1f);
    frame(0.1f);
    EXPECT_GT(system->GetEngine()->GetParticlesAlive(), 0);
    EXPECT_TRUE(env.system->quads.empty());
    EXPECT_EQ(system->GetParticleSprite(), nullptr);
    EXPECT_FALSE(system->HitTest(ph::Vector<float>(0, 0)));
}
