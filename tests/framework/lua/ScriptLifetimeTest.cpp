#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/AutoreleasePool.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/ScriptCall.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ScriptLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = ScriptEngine::GetState();
        test::RegisterAll(L);
        collect();
        alive = test::Widget::alive;
        top = lua_gettop(L);
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), top); }

    void collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

    template <class T>
    T* get(const char* global)
    {
        return luabind::object_cast<T*>(luabind::globals(L)[global]);
    }

    lua_State* L = nullptr;
    int alive = 0;
    int top = 0;
};

// Constructed from a script: the creation reference plus the holder's.
TEST_F(ScriptLifetimeTest, ConstructedObjectsStartAtTwoAndLiveUntilReleased)
{
    test::Run("lt_w = Widget('a'); lt_count = lt_w:GetCount()");
    EXPECT_EQ(test::Number("lt_count"), 2);
    EXPECT_EQ(test::Widget::alive, alive + 1);

    test::Run("lt_w:Release(); lt_count = lt_w:GetCount()");
    EXPECT_EQ(test::Number("lt_count"), 1);
    test::Run("lt_w = nil");
    collect();
    EXPECT_EQ(test::Widget::alive, alive);
}

// A plain pointer from a factory is wrapped without a reference: the pool
// that the factory used decides its life, not the script value.
TEST_F(ScriptLifetimeTest, FactoryObjectsAreWrappedWithoutAReference)
{
    {
        ph::AutoreleasePool pool;
        test::Run("lt_f = CreateWidget('f'); lt_fcount = lt_f:GetCount()");
        EXPECT_EQ(test::Number("lt_fcount"), 1);
        EXPECT_EQ(test::Widget::alive, alive + 1);
    }
    EXPECT_EQ(test::Widget::alive, alive);
    test::Run("lt_f = nil");
    collect();  // collecting the stale wrapper releases nothing
    EXPECT_EQ(test::Widget::alive, alive);
}

TEST_F(ScriptLifetimeTest, AutoreleaseReturnsTheSameValueAndHandsOneReferenceToThePool)
{
    {
        ph::AutoreleasePool pool;
        test::Run("local w = Widget('r')\n"
                  "lt_same = tostring(rawequal(w, w:Autorelease()))\n"
                  "lt_rcount = w:GetCount()");
        EXPECT_EQ(test::String("lt_same"), "true");
        EXPECT_EQ(test::Number("lt_rcount"), 2);  // unchanged until the pool ends
    }
    collect();
    EXPECT_EQ(test::Widget::alive, alive);
}

// "Push" adopts: the script's holder gives its reference to the pool, so the
// object survives until the owner has retained it.
TEST_F(ScriptLifetimeTest, AdoptionHandsTheHolderReferenceOver)
{
    {
        ph::AutoreleasePool pool;
        test::Run("lt_owner = Owner(); lt_owner:Release()\n"
                  "lt_owner:Push(Widget('auto'):Autorelease())\n"
                  "lt_owner:Push(Widget('kept'))\n"
                  "lt_owner:Push(nil)");
    }
    collect();
    test::Owner* owner = get<test::Owner>("lt_owner");
    ASSERT_EQ(owner->widgets.size(), 3u);
    EXPECT_EQ(owner->widgets[0]->GetCount(), 1);  // the owner alone
    EXPECT_EQ(owner->widgets[1]->GetCount(), 2);  // the owner and the creation reference
    EXPECT_FALSE(owner->widgets[2]);
    owner->widgets[1]->Release();
    owner->widgets.clear();
    EXPECT_EQ(test::Widget::alive, alive);
    test::Run("lt_owner = nil");
    collect();
}

TEST_F(ScriptLifetimeTest, ScriptSubclassOverridesWithTheEngineDefaultAsFallback)
{
    test::Run("class 'LtWidget' (Widget)\n"
              "function LtWidget:__init(n) Widget.__init(self, n) end\n"
              "function LtWidget:OnUpdate(dt) self.total = (self.total or 0) + dt; return true end\n"
              "class 'LtPlain' (Widget)\n"
              "function LtPlain:__init(n) Widget.__init(self, n) end\n"
              "class 'LtRaising' (Widget)\n"
              "function LtRaising:__init(n) Widget.__init(self, n) end\n"
              "function LtRaising:OnUpdate(dt) error('update failed', 0) end\n"
              "class 'LtNumber' (Widget)\n"
              "function LtNumber:__init(n) Widget.__init(self, n) end\n"
              "function LtNumber:OnUpdate(dt) return 1 end\n"
              "lt_sub = LtWidget('s'); lt_plain = LtPlain('p'); lt_raise = LtRaising('r'); lt_num = LtNumber('n')\n"
              "for _, w in ipairs({lt_sub, lt_plain, lt_raise, lt_num}) do w:Release() end");

    test::Widget* sub = get<test::Widget>("lt_sub");
    EXPECT_TRUE(sub->OnUpdate(2));
    EXPECT_TRUE(sub->OnUpdate(0.5f));
    test::Run("lt_total = lt_sub.total");
    EXPECT_EQ(test::Number("lt_total"), 2.5);
    EXPECT_EQ(sub->Updates(), 0);  // the override ran, not the default

    test::Widget* plain = get<test::Widget>("lt_plain");
    EXPECT_TRUE(plain->OnUpdate(1));
    EXPECT_EQ(plain->Updates(), 1);

    {
        test::LogCapture cap(4);
        EXPECT_FALSE(get<test::Widget>("lt_raise")->OnUpdate(1));
        EXPECT_FALSE(get<test::Widget>("lt_num")->OnUpdate(1));
        ASSERT_EQ(cap.lines().size(), 2u) << cap.joined();
        EXPECT_EQ(cap.lines()[0].text, "script hook OnUpdate failed: update failed");
        EXPECT_EQ(cap.lines()[1].text, "script hook OnUpdate returned number, expected a boolean");
        EXPECT_EQ(cap.lines()[0].level, 0);
        EXPECT_EQ(cap.lines()[1].level, 0);
    }
    test::Run("lt_sub = nil; lt_plain = nil; lt_raise = nil; lt_num = nil");
    collect();
    EXPECT_EQ(test::Widget::alive, alive);
}

// An adopted script object keeps its Lua half alive through the engine's
// reference: its override still runs after every script variable is gone.
TEST_F(ScriptLifetimeTest, AdoptedSubclassKeepsItsLuaHalf)
{
    {
        ph::AutoreleasePool pool;
        test::Run("class 'LtKept' (Widget)\n"
                  "function LtKept:__init(n) Widget.__init(self, n) end\n"
                  "function LtKept:OnUpdate(dt) lt_kept_seen = self:GetName() .. dt; return true end\n"
                  "lt_owner3 = Owner(); lt_owner3:Release()\n"
                  "lt_owner3:Push(LtKept('kept'):Autorelease())");
    }
    collect();
    collect();
    test::Owner* owner = get<test::Owner>("lt_owner3");
    ASSERT_EQ(owner->widgets.size(), 1u);
    EXPECT_TRUE(owner->widgets[0]->OnUpdate(3));
    EXPECT_EQ(test::String("lt_kept_seen"), "kept3");
    EXPECT_EQ(owner->widgets[0]->GetCount(), 1);
    owner->widgets.clear();
    test::Run("lt_owner3 = nil");
    collect();
    EXPECT_EQ(test::Widget::alive, alive);
}

// Held by the engine without adoption, a script object loses its Lua half to
// the collector; its hook is then skipped with a log line, not an abort.
TEST_F(ScriptLifetimeTest, HookOfACollectedScriptObjectIsSkipped)
{
    test::Run("class 'LtLost' (Widget)\n"
              "function LtLost:__init(n) Widget.__init(self, n) end\n"
              "function LtLost:OnUpdate(dt) return true end\n"
              "lt_lost = LtLost('lost')");
    ph::Pointer<test::Widget> kept(get<test::Widget>("lt_lost"));
    kept->Release();  // the creation reference: now the engine alone keeps it
    test::Run("lt_lost = nil");
    collect();
    collect();
    ASSERT_EQ(kept->GetCount(), 1);

    test::LogCapture cap(4);
    EXPECT_FALSE(kept->OnUpdate(1));
    EXPECT_EQ(cap.count("script hook OnUpdate not called: the script object is gone"), 1) << cap.joined();
    EXPECT_EQ(cap.lines().size(), 1u) << cap.joined();
    kept.reset();
    EXPECT_EQ(test::Widget::alive, alive);
}

// A script subclass of an engine class whose __finalize raises, collected by
// the script's own collectgarbage(): the error is logged with its text rather
// than raised into the script, and the engine object goes with its Lua half.
TEST_F(ScriptLifetimeTest, AnInstanceWhoseFinalizerRaisesIsFreedWithItsEngineObject)
{
    test::Run("class 'LtFailing' (Widget)\n"
              "function LtFailing:__init(name) Widget.__init(self, name) end\n"
              "function LtFailing:__finalize() error('finalize boom', 0) end\n"
              "LtFailing('doomed'):Release()");  // the holder's reference is left
    EXPECT_EQ(test::Widget::alive, alive + 1);
    test::LogCapture cap(4);
    test::Run("lt_ok = tostring(pcall(collectgarbage))");
    EXPECT_EQ(test::String("lt_ok"), "true");
    EXPECT_EQ(cap.count("Lua garbage collection error:\nerror in __gc metamethod (finalize boom)"), 1) << cap.joined();
    EXPECT_EQ(test::Widget::alive, alive);
}

// Several finalizers raise in one collection of the engine's: each error is
// logged with its text, the finalizers after them still run, and the process
// goes on (in a child, since an unprotected collection aborts).
TEST_F(ScriptLifetimeTest, EveryFailingFinalizerOfOneCollectionIsLoggedAndTheRestRun)
{
    // The child runs the test again from its start rather than forking this
    // process, whose logging has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::Run("collectgarbage('stop')\n"
                      "for i = 1, 3 do setmetatable({}, {__gc = function() error('boom ' .. i, 0) end}) end\n"
                      "setmetatable({}, {__gc = function() lt_quiet_ran = true end})");
            test::LogCapture cap(4);
            ScriptEngine::CollectGarbage();
            bool ok = cap.count("Lua garbage collection error:\nerror in __gc metamethod (boom ") == 3;
            for (const char* text : {"(boom 1)", "(boom 2)", "(boom 3)"})
                ok = ok && cap.count(text) == 1;
            test::Run("lt_quiet = tostring(lt_quiet_ran)");
            std::_Exit(ok && test::String("lt_quiet") == "true" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
