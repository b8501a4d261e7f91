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

class TaskScript : public test::ScriptTest {
protected:
    static void SetUpTestSuite()
    {
        lua_State* L = ScriptEngine::GetState();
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
    EXPECT_EQ(calls(), "find apple,true,find apple done,action level false,true 2");
    EXPECT_EQ(cap.count("I'm pear complette."), 1);
    EXPECT_EQ(cap.count("I'm level complette."), 1);
    EXPECT_EQ(cap.count("I'm apple complette."), 0);
}

TEST_F(TaskScript, MethodActionAndHookOverridesWithDefaultsForTheRest)
{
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
    run("root:GetSubtaskByName('leaf'):SetComplete(true)  rootDone = root.complete");
    EXPECT_TRUE(cap.contains("hook broke"));
    EXPECT_TRUE(cap.contains("action broke"));
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["rootDone"]));
}

TEST_F(TaskScript, TasksAreDispatchersAndMissesAreNil)
{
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

}  // namespace
