#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"
#include "foundation/String.h"
#include "framework/Invocation.h"
#include "game/core/EventDispatcher.h"

#include <vector>

namespace gf {

// A node of a scene's objective tree. Owns its direct subtasks (one reference
// each), its on-complete action and its listeners; the parent link is plain and
// cleared when the parent dies. A task whose subtasks are all complete
// completes itself (OnSubtaskChanges), which may complete its parent in turn:
// up a chain of any depth, since the engine's rule runs in a loop rather than
// one call inside the next. Only a task with a rule of its own is asked
// through OnSubtaskChanges, and those calls nest; a script's rules at most
// kMaxNestedSubtaskRules deep. Lua classes derive from it and override the
// three hooks.
class Task : public ph::RefCounter, public EventDispatcher {
public:
    using Action = wf::InvocationArg<Task*>;

    // Which OnSubtaskChanges a task has: the engine's, one of its C++ class, or
    // a script's.
    enum class SubtaskRule { kDefault, kOwn, kScript };
    // Script rules running inside one another: each completes its task, whose
    // parent's rule then runs inside it. They share Lua's C stack, about 200
    // calls deep (luaconf.h's LUAI_MAXCCALLS), and the engine's own calls into
    // Lua need room beside them.
    static constexpr int kMaxNestedSubtaskRules = 100;

    explicit Task(const ph::string& name);
    ~Task() override;

    // Nothing by default; scripts decide when a task is done.
    virtual void Evaluate() {}
    // By default completes or reopens the task from its subtasks (quietly when
    // reopening); nothing without subtasks.
    virtual void OnSubtaskChanges();
    // kDefault for a plain Task, whose rule the tree applies itself; a derived
    // class's rule is taken as its own (a class that keeps the engine's may
    // answer kDefault).
    virtual SubtaskRule GetSubtaskRule() const;
    // By default logs that the task is complete.
    virtual void OnComplete();

    const ph::string& GetName() const { return name_; }
    void SetName(const ph::string& name) { name_ = name; }
    // true: the action (the task still reads incomplete), the flag, the parent's
    // OnSubtaskChanges, then OnComplete. false: only the flag.
    void SetComplete(bool flag);
    bool IsComplete() const { return complete_; }
    bool IsSubtasksComplete() const;
    bool IsTotalComplete() const { return complete_ && IsSubtasksComplete(); }

    // Moves the task here from its old parent (which is not told), then
    // OnSubtaskChanges. Null, this task, a task already here or an ancestor of
    // this task (the tree would become a cycle) are refused.
    void AddSubtask(Task* task);
    void RemoveSubtask(Task* task);
    Task* GetParentTask() const { return parent_; }
    unsigned GetSubtasksNumber() const { return unsigned(subtasks_.size()); }
    Task* GetSubtaskByIndex(unsigned index) const;
    // Direct subtasks only, first match.
    Task* GetSubtaskByName(const ph::string& name) const;

    // Calls the Lua global function of that name with the task.
    void SetOnCompleteAction(const ph::string& functionName);
    // Any callback (retained); null clears the action.
    void SetOnCompleteAction(Action* action);
    Action* GetOnCompleteAction() const { return onCompleteAction_.get(); }

protected:
    // Applies a completion value as SetComplete does, for OnSubtaskChanges.
    void ApplyComplete(bool flag) { SetComplete(flag); }

private:
    // The action and the flag, unless the task is already complete or its
    // action is running (or completed it); false when it did not complete here.
    bool completeItself();
    // The task's rule after a subtask changed, by its kind.
    void runSubtaskRule(SubtaskRule rule);
    void runScriptSubtaskRule();

    ph::string name_;
    bool complete_ = false;
    bool completing_ = false;  // the on-complete action is running
    std::vector<ph::Pointer<Task>> subtasks_;
    Task* parent_ = nullptr;
    ph::Pointer<Action> onCompleteAction_;
};

}  // namespace gf
