// The task tree's script interface on the process's Lua state.
#include "framework/lua/LuaHolder.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "game/core/lua/GameCoreBindings.h"
#include "game/tasks/Task.h"
#include "game/tasks/lua/TaskBindings.h"
#include "support/LogCapture.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hooks and actions written in Lua report through the global table calls, which the tests read
// back as one comma-separated string. The state belongs to the whole process, so what one test
// defines is still there for the next unless it is replaced or cleared.
class TaskScript : public test::ScriptTest {
protected:
    static void SetUpTestSuite()
    {
        lua_State* L = ScriptEngine::GetState();
        // Registered once, as the state outlives the single tests. luabind needs base classes
        // registered before derived ones, so the task bindings come after those for reference
        // counting and dispatching.
        RegisterRefCounterBindings(L);
        RegisterLogBindings(L);
        RegisterEventDispatcherBindings(L);
        RegisterEventBindings(L);
        RegisterTaskBindings(L);
    }

    void SetUp() override
    {
        UseState(ScriptEngine::GetState());
        chunkLogLevel = kKeepLogLevel;  // keeps an outer capture's threshold
        // Runs before each test, so calls starts as a new empty table and no notes carry over from
        // the test before.
        run(R"(
            calls = {}
            function note(s) calls[#calls + 1] = s end
            -- A scripted objective: its own completion hook, the engine's
            -- subtask rule.
            class 'FindTask' (Task)
            function FindTask:__init(name) Task.__init(self, name) self.label = "find " .. name end
            function FindTask:OnComplete() note(self.label .. " done") end
            -- Made the way scripts should: the holder (or an adopter) is the only owner.
            function NewTask(class, name) local t = class(name) t:Autorelease() return t end
        )");
    }
    void TearDown() override
    {
        // Lua's first full collection runs the finalizers of dead userdata and the next one frees
        // their memory, so a single pass would not clear the test's objects away.
        run("root = nil collectgarbage() collectgarbage()");
        ExpectBalancedStack();
    }


};

TEST_F(TaskScript, AdoptedScriptSubtasksCompleteTheirTree)
{
    run(R"(
        root = NewTask(Task, "level")
        function OnLevelComplete(task) note("action " .. task:GetName() .. " " .. tostring(task.complete)) end
        root:SetOnCompleteAction("OnLevelComplete")
        root:AddSubtask(NewTask(FindTask, "apple"))
        root:AddSubtask(NewTask(Task, "pear"))
    )");
    run("collectgarbage() collectgarbage()");  // only the tree keeps the subtasks now
    gf::Task* root = luabind::object_cast<gf::Task*>(luabind::globals(L)["root"]);
    ASSERT_EQ(root->GetSubtasksNumber(), 2u);
    // A count of 1 shows that the tree's reference is the only one left. The script below still
    // asks for apple's label, so its Lua fields have to survive the collection too.
    EXPECT_EQ(root->GetSubtaskByIndex(0)->GetCount(), 1);

    test::LogCapture cap(2);
    run(R"(
        local apple = root:GetSubtaskByName("apple")
        note(apple.label)
        note(tostring(apple:GetParentTask() == root))
        apple:SetComplete(true)
        root:GetSubtaskByIndex(1).complete = true
        note(tostring(root:IsTotalComplete()) .. " " .. root:GetSubtasksNumber())
    )");
    // Apple's completion brings only its own hook, since pear is still open. Writing pear's
    // complete property then finishes the level, whose action reads false because it runs before
    // the flag is set.
    EXPECT_EQ(calls(), "find apple,true,find apple done,action level false,true 2");
    EXPECT_EQ(cap.count("I'm pear complette."), 1);
    EXPECT_EQ(cap.count("I'm level complette."), 1);
    // FindTask's own OnComplete replaces the default that logs this line for the plain tasks.
    EXPECT_EQ(cap.count("I'm apple complette."), 0);
}

TEST_F(TaskScript, MethodActionAndHookOverridesWithDefaultsForTheRest)
{
    // The first "changes" comes from AddSubtask and the second from the leaf's completion. The
    // override does not call Task.OnSubtaskChanges, so the root stays open. The action is named
    // together with a table, and is called as a method of it.
    run(R"(
        class 'AllOrNothing' (Task)
        function AllOrNothing:__init(name) Task.__init(self, name) end
        function AllOrNothing:OnSubtaskChanges() note("changes") end
        function AllOrNothing:Evaluate() note("evaluate") end
        root = NewTask(AllOrNothing, "root")
        local listener = {}
        function listener:done(task) note("done " .. task:GetName()) end
        root:SetOnCompleteAction("done", listener)
        local leaf = NewTask(Task, "leaf")
        root:AddSubtask(leaf)
        leaf:SetComplete(true)
        note(tostring(root:IsComplete()))
        root:Evaluate()
        root:SetComplete(true)
    )");
    // The script's rule replaces the engine's: the root completes only when told.
    EXPECT_EQ(calls(), "changes,changes,false,evaluate,done root");
}

TEST_F(TaskScript, FailingHookIsLoggedAndTheTreeGoesOn)
{
    run(R"(
        class 'Fragile' (Task)
        function Fragile:__init(name) Task.__init(self, name) end
        function Fragile:OnComplete() error("hook broke") end
        root = NewTask(Task, "root")
        function failing(task) error("action broke") end
        local leaf = NewTask(Fragile, "leaf")
        leaf:SetOnCompleteAction("failing")
        root:AddSubtask(leaf)
    )");
    test::LogCapture cap(0);
    // The leaf's action fails first and its OnComplete last, with the root's rule between them.
    // Neither error may stop the cascade or this chunk, or rootDone would not be set to true.
    run("root:GetSubtaskByName('leaf'):SetComplete(true)  rootDone = root.complete");
    EXPECT_TRUE(cap.contains("hook broke"));
    EXPECT_TRUE(cap.contains("action broke"));
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["rootDone"]));
}

TEST_F(TaskScript, TasksAreDispatchersAndMissesAreNil)
{
    // Nobody listens on the root, so dispatchEvent returns false. The failed lookups must give
    // nil, not raise an error that would end the chunk.
    run(R"(
        root = NewTask(Task, "root")
        local nobody = Event("nobody") nobody:Autorelease()
        note(tostring(root:dispatchEvent(nobody)))
        note(tostring(root:GetSubtaskByIndex(0) == nil))
        note(tostring(root:GetSubtaskByName("x") == nil))
        note(tostring(root:GetParentTask() == nil))
        root:SetName("renamed")
        note(root:GetName())
    )");
    EXPECT_EQ(calls(), "false,true,true,true,renamed");
}

// Chains of tasks in which every `ruleEvery`-th task has a script rule of its
// own (0: none) that keeps the engine's rule and notes its depth; completing the
// leaf must complete the root. Each script rule runs inside the one below it.
TEST_F(TaskScript, CompletionReachesTheRootOfDeepChains)
{
    run(R"(
        class 'Noting' (Task)
        function Noting:__init(name) Task.__init(self, name) end
        function Noting:OnSubtaskChanges() ruled = ruled + 1 Task.OnSubtaskChanges(self) end
        function Noting:OnComplete() done = done + 1 end
        function chain(depth, ruleEvery)
            ruled, done = 0, 0
            root = NewTask(Task, "root")
            local top = root
            for i = 1, depth do
                local class = (ruleEvery > 0 and i % ruleEvery == 0) and Noting or Task
                local t = NewTask(class, "t" .. i)
                top:AddSubtask(t)
                top = t
            end
            leaf = top
            ruled = 0  -- each AddSubtask asked the new parent's rule too
        end
    )");
    struct Case {
        int depth, ruleEvery;
    };
    // In the third case 10000 / 200 gives 50 Noting tasks, but t10000 is the leaf, so ruled is 49
    // and done 50. The last case is one deeper than the limit for the same reason: without the
    // leaf's rule exactly the permitted number are nested.
    const Case cases[] = {{300, 0}, {10000, 0}, {10000, 200}, {gf::Task::kMaxNestedSubtaskRules + 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " deep, a script rule every " + std::to_string(c.ruleEvery));
        run("chain(" + std::to_string(c.depth) + ", " + std::to_string(c.ruleEvery) + ")");
        test::LogCapture cap(0);
        run("leaf:SetComplete(true)");
        EXPECT_EQ(cap.joined(), "");
        EXPECT_EQ(text("root.complete"), "true");
        const int rules = c.ruleEvery ? c.depth / c.ruleEvery : 0;
        const bool ruledLeaf = c.ruleEvery && c.depth % c.ruleEvery == 0;  // its rule is never asked
        EXPECT_EQ(number("ruled"), rules - ruledLeaf);
        EXPECT_EQ(number("done"), rules);
        run("root = nil leaf = nil collectgarbage()");
    }
}

// Beyond the nesting limit a script rule is not run, and the line says why.
TEST_F(TaskScript, ScriptRulesNestedBeyondTheLimitAreRefusedByName)
{
    run(R"(
        class 'Ruled' (Task)
        function Ruled:__init(name) Task.__init(self, name) end
        function Ruled:OnSubtaskChanges() Task.OnSubtaskChanges(self) end
        root = NewTask(Ruled, "root")
        local top = root
        for i = 1, 150 do
            local t = NewTask(Ruled, "t" .. i)
            top:AddSubtask(t)
            top = t
        end
        leaf = top
    )");
    test::LogCapture cap(0);
    run("leaf:SetComplete(true)");
    // The leaf is t150, so t149's rule runs first, t50's is the hundredth nested in it, and t49's
    // would be the 101st.
    EXPECT_TRUE(cap.contains("Task t49: its script's OnSubtaskChanges is not run: 100 script subtask rules already "
                             "run one inside another, the most there may be (kMaxNestedSubtaskRules"))
        << cap.joined();
    // One refusal ends the climb: t49 stays open, so no rule above it is asked. That leaves t2,
    // read below through the root, open too, while t149 is complete.
    EXPECT_EQ(cap.count("is not run"), 1);
    EXPECT_EQ(text("root.complete"), "false");
    EXPECT_EQ(text("root:GetSubtaskByIndex(0):GetSubtaskByIndex(0).complete"), "false");
    EXPECT_EQ(text("leaf:GetParentTask().complete"), "true");
    run("root = nil leaf = nil collectgarbage()");
}

}  // namespace
