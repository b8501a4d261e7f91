/*
 * Runs Lua scripts against the particle system bindings and checks the outcome from C++. SetUp
 * registers the bindings, creates the scene root and writes the effect file, all of which a script
 * needs before it can create a system. The scripts leave their findings in Lua globals that the
 * tests read back, and a system added to the root under a name can be fetched from C++ and
 * examined directly.
 */
#include "framework/lua/LuaHolder.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "render/ParticleEngine.h"
#include "render/Sprite.h"
#include "scene/Element.h"
#include "scene/lua/SceneBindings.h"
#include "scene/particles/ParticleSystem.h"
#include "scene/particles/lua/ParticleSystemBindings.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void registerBindings(lua_State* L)
{
    test::RegisterSceneBindings(L);
    RegisterParticleSystemBindings(L);
    RegisterGeometryBindings(L);
}

class ParticleScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        root = test::MakeScriptRoot(L);
        test::ParticleRecord record;
        record.I32(4, 100).F32(8, -1).F32(12, 5).F32(16, 5);  // endless, 100 a second
        env.dir.write("fx.psi", record.Bytes());
    }
    void TearDown() override
    {
        // Lua's name for the root is dropped first, so that the collection that follows can
        // reclaim its wrapper along with the script's other garbage.
        luabind::globals(L)["root"] = luabind::nil;
        ScriptEngine::DoString("collectgarbage()");
        ExpectBalancedStack();
    }
    wf::ParticleSystem* system() const
    {
        // The cast gives null for a child of another type as well, so the result is checked before
        // use.
        return dynamic_cast<wf::ParticleSystem*>(root->GetChildByName("ps", false));
    }

    test::RenderEnv env;
    ph::Pointer<wf::Element> root;
};

}  // namespace

TEST_F(ParticleScript, ScriptsMakePlaceAndMoveParticleSystems)
{
    run(R"(
        local anim = CreateAnimation("no-such-texture", 0, 0, 4, 4, 1, 0)
        local ps = CreateParticleSystem("fx.psi", anim)
        ps.name = "ps"
        root:Add(ps)
        same_sprite = ps:GetParticleSprite() == anim
        local r = ps:GetEmiterRect()
        empty = r.width + r.height + r.minX + r.minY
        r.size = Point(50, 60) -- a copy: the system keeps no rectangle
        after_copy = ps:GetEmiterRect().width
        ps:SetEmiterRect(1, 2, 3, 4, true)
        first = ps:GetEmiterRect()
        r.origin = Point(5, 6)
        ps:SetEmiterRect(r, false)
        second = ps:GetEmiterRect()
        ps:Fire()
    )");
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["same_sprite"]));
    EXPECT_EQ(number("empty"), 0);
    EXPECT_EQ(number("after_copy"), 0);
    // Each field gets its own decimal digit, 1 + 20 + 300 + 4000 = 4321, so one comparison catches
    // swapped fields.
    EXPECT_EQ(number("first.minX + first.minY * 10 + first.width * 100 + first.height * 1000"), 4321);
    // By now r has origin (5, 6) and size (50, 60): 5 + 60 + 5000 + 60000 = 65065.
    EXPECT_EQ(number("second.minX + second.minY * 10 + second.width * 100 + second.height * 1000"), 65065);
    wf::ParticleSystem* ps = system();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->IsElliptic());
    EXPECT_EQ(ps->GetCount(), 1);
    EXPECT_EQ(ps->GetParticleSprite()->GetCount(), 1);  // the pool let go of the animation

    {
        ph::AutoreleasePool pool;
        root->update(0.1f);
        root->update(0.1f);
    }
    ASSERT_GT(ps->GetEngine()->GetParticlesAlive(), 0);
    const float before = ps->GetEngine()->GetParticle(0).x;
    run("root:GetChildByName('ps', false):MoveTo(10, 20)");
    float x = 0, y = 0;
    ps->GetEngine()->GetPosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_FLOAT_EQ(ps->GetEngine()->GetParticle(0).x, before + 10);
}

TEST_F(ParticleScript, UnkeptSystemsDieWithThePoolAndANilPictureIsAccepted)
{
    ph::Pointer<wf::Element> probe(new wf::Element);
    // Drops the reference that came with new, leaving the pointer as the only owner, so the final
    // count of 1 is meaningful.
    probe->Release();
    luabind::globals(L)["probe"] = probe.get();
    run(R"(
        local ps = CreateParticleSystem("fx.psi", nil)
        ps:Add(probe)
        nil_sprite = ps:GetParticleSprite() == nil
    )");
    luabind::globals(L)["probe"] = luabind::nil;
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["nil_sprite"]));
    // Nothing kept the system after the script, so its end must have detached the probe and given
    // back its reference.
    EXPECT_EQ(probe->Parent(), nullptr);
    EXPECT_EQ(probe->GetCount(), 1);
}
