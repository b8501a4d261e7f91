/*
 * Checks how completion travels through a tree of tasks and who keeps a task alive meanwhile.
 * RecordingTask writes its hook and action calls into a shared list, so a test can compare one
 * ordered log. The fixture creates such tasks and holds them by name; a test links them with
 * AddSubtask, clears the log where linking has already written to it, then completes a task and
 * compares. The last test leaves the fixture aside and uses its own small classes on a chain of
 * 100000 tasks.
 */
#include "game/tasks/Task.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/StringUtils.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A task whose hooks and action write into a shared log; the default hooks
// still run, so completion propagates as in the engine.
class RecordingTask : public gf::Task {
public:
    RecordingTask(Calls& calls, const std::string& name) : Task(name), calls_(calls)
    {
        ph::Pointer<Action> action(new Recorder(*this));
        // A new object starts with one reference and the pointer adds another. Release gives up
        // the first, leaving the pointer as owner until the task takes its own hold.
        action->Release();
        SetOnCompleteAction(action.get());
    }
    void OnSubtaskChanges() override
    {
        // Logged before the default hook runs, because that hook may complete this task and log
        // calls further up the tree.
        calls_.push_back(GetName() + " changes");
        Task::OnSubtaskChanges();
    }
    void OnComplete() override
    {
        calls_.push_back(GetName() + " complete");
        Task::OnComplete();
    }
    // Runs inside the action, after it is logged, so a test can change the tree in the middle of a
    // completion.
    std::function<void(Task*)> duringAction;

private:
    struct Recorder : Action {
        explicit Recorder(RecordingTask& task) : task_(task) {}
        void Invoke(Task* task) override
        {
            // The suffix appears only if the flag is already set while the action runs. The
            // expected logs lack it, which pins down that the action comes before the flag.
            task_.calls_.push_back(task->GetName() + " action" + (task->IsComplete() ? " (complete)" : ""));
            if (task_.duringAction)
                task_.duringAction(task);
        }
        // A plain reference: the task owns this action, and a counted pointer back would keep both
        // alive forever.
        RecordingTask& task_;
    };
    Calls& calls_;
};

class TaskTest : public ::testing::Test {
protected:
    // The map is the lasting owner, and the returned pointer is good while the entry or a parent
    // holds the task. Reusing a name drops the map's hold on the earlier task.
    RecordingTask* task(const std::string& name)
    {
        ph::Pointer<RecordingTask> t(new RecordingTask(calls, name));
        t->Release();
        tasks[name] = t;
        return t.get();
    }

    // Members are destroyed in reverse order, so the tasks go before the log they refer to and
    // before the pool.
    ph::AutoreleasePool pool;
    Calls calls;
    std::map<std::string, ph::Pointer<RecordingTask>> tasks;
};

TEST_F(TaskTest, CompletingALeafRunsEachCompletingAncestorBeforeTheLeafsOwnHook)
{
    RecordingTask* root = task("root");
    RecordingTask* mid = task("mid");
    RecordingTask* a = task("a");
    RecordingTask* b = task("b");
    root->AddSubtask(mid);
    mid->AddSubtask(a);
    mid->AddSubtask(b);
    calls.clear();

    // B is still open, so mid is told of the change but does not complete, and the climb ends
    // there.
    a->SetComplete(true);
    EXPECT_EQ(calls, (Calls{"a action", "mid changes", "a complete"}));
    EXPECT_FALSE(mid->IsComplete());

    calls.clear();
    // Now mid has no open subtask. Actions run on the way up to the root, and the OnComplete hooks
    // follow on the way back, root first and the leaf last.
    b->SetComplete(true);
    EXPECT_EQ(calls, (Calls{"b action", "mid changes", "mid action", "root changes", "root action",
                            "root complete", "mid complete", "b complete"}));
    EXPECT_TRUE(root->IsTotalComplete());
}

TEST_F(TaskTest, CompletionHappensOnceAndReopeningIsQuiet)
{
    RecordingTask* parent = task("parent");
    RecordingTask* leaf = task("leaf");
    parent->AddSubtask(leaf);
    leaf->SetComplete(true);
    EXPECT_TRUE(parent->IsComplete());
    calls.clear();
    leaf->SetComplete(true);
    EXPECT_TRUE(calls.empty());
    // Reopening clears only the leaf's own flag. The parent's flag stays set, but IsTotalComplete
    // also looks at the subtasks and turns false.
    leaf->SetComplete(false);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(parent->IsComplete());  // not told
    EXPECT_FALSE(parent->IsTotalComplete());
}

TEST_F(TaskTest, RootWithoutSubtasksNeverCompletesByItself)
{
    RecordingTask* root = task("root");
    // With no subtasks, IsSubtasksComplete is true of an empty set; the hook must not take that as
    // a reason to complete the task.
    root->OnSubtaskChanges();
    EXPECT_FALSE(root->IsComplete());
    EXPECT_TRUE(root->IsSubtasksComplete());
    root->SetComplete(true);
    EXPECT_TRUE(root->IsTotalComplete());
}

TEST_F(TaskTest, AddingSubtasksRecomputesTheParent)
{
    struct Case {
        bool parentComplete;
        bool childComplete;
        bool expected;
    };
    // The parent ends up as its only child is, so an unfinished child reopens a completed parent.
    const Case cases[] = {{true, false, false}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        ph::Pointer<gf::Task> parent(new gf::Task("p"));
        parent->Release();
        ph::Pointer<gf::Task> child(new gf::Task("c"));
        child->Release();
        parent->SetComplete(c.parentComplete);
        child->SetComplete(c.childComplete);
        parent->AddSubtask(child.get());
        EXPECT_EQ(parent->IsComplete(), c.expected) << c.parentComplete << c.childComplete;
    }
}

TEST_F(TaskTest, AddSubtaskMovesATaskHeldOnlyByItsOldParent)
{
    RecordingTask* oldParent = task("old");
    RecordingTask* newParent = task("new");
    {
        ph::AutoreleasePool inner;
        gf::Task* moved = new gf::Task("moved");
        oldParent->AddSubtask(moved);
        moved->Release();  // the old parent's entry is the only reference
        calls.clear();
        newParent->AddSubtask(moved);
        // The move must take the new parent's reference before the old one is lost, and leave
        // exactly one behind.
        EXPECT_EQ(moved->GetCount(), 1);
        EXPECT_EQ(moved->GetParentTask(), newParent);
    }
    // Only the new parent hears of the move.
    EXPECT_EQ(calls, Calls{"new changes"});
    EXPECT_EQ(oldParent->GetSubtasksNumber(), 0u);
    EXPECT_EQ(newParent->GetSubtaskByName("moved"), newParent->GetSubtaskByIndex(0));
    EXPECT_EQ(newParent->GetSubtaskByIndex(1), nullptr);
    EXPECT_EQ(newParent->GetSubtaskByName("none"), nullptr);
}

TEST_F(TaskTest, RefusedSubtasksChangeNothing)
{
    RecordingTask* root = task("root");
    RecordingTask* child = task("child");
    RecordingTask* grandchild = task("grandchild");
    root->AddSubtask(child);
    child->AddSubtask(grandchild);
    calls.clear();
    test::LogCapture cap(0);
    root->AddSubtask(nullptr);
    root->AddSubtask(root);
    root->AddSubtask(child);        // already there
    // Root is two levels above grandchild, so the check has to walk all the parents, not just the
    // nearest.
    grandchild->AddSubtask(root);   // would make a cycle
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(root->GetSubtasksNumber(), 1u);
    EXPECT_EQ(grandchild->GetSubtasksNumber(), 0u);
    EXPECT_EQ(root->GetParentTask(), nullptr);
    EXPECT_TRUE(cap.contains("is one of its parents"));
}

TEST_F(TaskTest, ActionThatTakesTheTaskOutOfItsTreeDoesNotFreeItMidway)
{
    RecordingTask* parent = task("parent");
    gf::Task* raw = nullptr;
    {
        RecordingTask* leaf = task("leaf");
        parent->AddSubtask(leaf);
        tasks.erase("leaf");  // the parent holds it alone
        raw = leaf;
        leaf->duringAction = [parent](gf::Task* t) { parent->RemoveSubtask(t); };
    }
    ph::AutoreleasePool inner;
    raw->SetComplete(true);  // would write to freed memory without its own hold
    EXPECT_EQ(parent->GetSubtasksNumber(), 0u);
}

TEST_F(TaskTest, ActionThatCompletesItsOwnTaskRunsOnce)
{
    RecordingTask* t = task("t");
    // The nested call comes while the flag is still unset, yet it must not start a second
    // completion.
    t->duringAction = [](gf::Task* self) { self->SetComplete(true); };
    t->SetComplete(true);
    EXPECT_EQ(calls, (Calls{"t action", "t complete"}));
    EXPECT_TRUE(t->IsComplete());
}

TEST_F(TaskTest, SubtasksOfADestroyedTaskBecomeRoots)
{
    RecordingTask* child = task("child");
    {
        ph::Pointer<gf::Task> parent(new gf::Task("parent"));
        parent->Release();
        parent->AddSubtask(child);
        EXPECT_EQ(child->GetParentTask(), parent.get());
    }
    // The fixture keeps the child alive, and its parent pointer must be cleared or it would point
    // at freed memory.
    EXPECT_EQ(child->GetParentTask(), nullptr);
}

TEST_F(TaskTest, DefaultOnCompleteAndLifetimeLines)
{
    test::LogCapture cap(2);
    const void* address = nullptr;
    {
        ph::Pointer<gf::Task> t(new gf::Task("apple"));
        t->Release();
        // Saved while the task lives, since the log lines are checked after it is gone.
        address = t.get();
        t->SetComplete(true);
    }
    const std::string tag = "Task [0x" + ph::formatAddress(address) + "] {apple}";
    EXPECT_EQ(cap.count("+++++ created " + tag), 1);
    EXPECT_EQ(cap.count("I'm apple complette."), 1);
    EXPECT_EQ(cap.count("----- deleted " + tag), 1);
}

// A chain far deeper than any stack of nested calls holds: completing its leaf
// completes every task up to the root (actions from the leaf up, OnComplete
// hooks from the root down), and releasing the root frees the whole chain.
// Plain tasks alternate with a derived class that keeps the engine's rule and
// notes its hooks.
TEST(TaskChain, CompletionClimbsAndTheChainIsFreedAtAnyDepth)
{
    // Static because classes local to a function cannot use its ordinary local variables. The
    // values outlast a run of body, so body resets them at its start.
    static std::vector<int> actions, completions;
    static int freed = 0;
    class Ordered : public gf::Task {
    public:
        Ordered(int index) : Task("t" + std::to_string(index)), index_(index) {}
        ~Ordered() override { ++freed; }
        SubtaskRule GetSubtaskRule() const override { return SubtaskRule::kDefault; }
        // Does not call the base hook, and the climb to the root must work all the same.
        void OnComplete() override { completions.push_back(index_); }

    private:
        int index_;
    };
    struct Noting : gf::Task::Action {
        explicit Noting(int index) : index(index) {}
        void Invoke(gf::Task*) override { actions.push_back(index); }
        int index;
    };
    auto body = [] {
        constexpr int kDepth = 100000;
        actions.clear();
        completions.clear();
        freed = 0;
        ph::AutoreleasePool pool;
        ph::Pointer<gf::Task> root;
        gf::Task* leaf = nullptr;
        for (int i = 0; i < kDepth; ++i) {
            // Odd indexes get the derived class, so 50000 of the 100000 tasks note their hooks and
            // count their destruction.
            gf::Task* task = i % 2 ? static_cast<gf::Task*>(new Ordered(i)) : new gf::Task("t" + std::to_string(i));
            ph::Pointer<gf::Task::Action> action(new Noting(i));
            action->Release();
            task->SetOnCompleteAction(action.get());
            if (leaf)
                leaf->AddSubtask(task);
            else
                root = task;
            // Given up only after the parent, or root for the first task, has taken its hold. From
            // then on each task is kept alive solely by the one above it.
            task->Release();
            leaf = task;
        }
        test::LogCapture quiet(1);  // not a line per task
        leaf->SetComplete(true);
        EXPECT_TRUE(root->IsTotalComplete());
        // The sizes are checked first so that the loops below cannot read past the end. The first
        // action noted is 99999, the leaf's; the first hook noted is 1, the topmost derived
        // task's.
        ASSERT_EQ(actions.size(), size_t(kDepth));
        ASSERT_EQ(completions.size(), size_t(kDepth / 2));
        for (int i = 0; i < kDepth; ++i)
            ASSERT_EQ(actions[size_t(i)], kDepth - 1 - i);
        for (int i = 0; i < kDepth / 2; ++i)
            ASSERT_EQ(completions[size_t(i)], 2 * i + 1);
        // Drops the only outside hold on the chain, so every task must go with it; leaf is not to
        // be used after this.
        root.reset();
        EXPECT_EQ(freed, kDepth / 2);
    };
    EXPECT_EQ(test::InChildThenHere(body, 120), "");
}

}  // namespace
