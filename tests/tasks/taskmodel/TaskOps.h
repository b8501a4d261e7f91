#pragma once
// The steps of the task tree's randomized test.
#include <string>
#include <vector>

namespace taskmodel {

// A task's class: a plain gf::Task; one with an OnSubtaskChanges of its own
// that notes its call and then applies the engine's rule; one derived from
// Task that keeps the engine's rule and says so.
enum class Kind { Plain, OwnRule, KeepsRule };

// What a task's on-complete action does after noting its call.
enum class Effect { None, RemoveSelf, Complete, Reopen, Adopt };

struct Op {
    enum What { New, Chain, Complete, Reopen, Add, Remove, SetAction, ClearAction } what = New;
    int task = 0;     // the task acted on (the parent for Add, Remove and Chain)
    int other = 0;    // Add: the subtask; Remove: the index; SetAction: the effect's target
    int count = 0;    // Chain: how many tasks
    unsigned pattern = 0;  // Chain: which kinds its tasks have (ChainKind)
    Kind kind = Kind::Plain;  // New
    Effect effect = Effect::None;
};

// The kind of the i-th task of a chain: mostly plain, a few of each other kind.
inline Kind ChainKind(unsigned pattern, int i)
{
    const unsigned h = (pattern ^ static_cast<unsigned>(i) * 2654435761u) * 2246822519u;
    const unsigned roll = (h >> 16) % 16;
    return roll == 0 ? Kind::OwnRule : roll == 1 ? Kind::KeepsRule : Kind::Plain;
}

std::string Describe(const std::vector<Op>& ops);
inline std::string TaskName(int id) { return "t" + std::to_string(id); }

}  // namespace taskmodel
