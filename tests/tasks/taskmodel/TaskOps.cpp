/*
 * Writes a list of ops as indented text, one line for each op, with tasks named as in the traces.
 */
#include "tasks/taskmodel/TaskOps.h"

namespace taskmodel {

std::string Describe(const std::vector<Op>& ops)
{
    // Indexed by the values of Kind and Effect, so both tables must keep the order of those enums:
    // Effect::Adopt is 4 and reads "adopts".
    static const char* const kinds[] = {"Task", "OwnRuleTask", "KeepsRuleTask"};
    static const char* const effects[] = {"notes", "removes itself", "completes", "reopens", "adopts"};
    std::string text;
    for (const Op& op : ops) {
        const std::string t = TaskName(op.task);
        switch (op.what) {
        case Op::New:
            text += "  new " + std::string(kinds[int(op.kind)]) + "\n";
            break;
        case Op::Chain:
            text += "  a chain of " + std::to_string(op.count) + " under " + t + "\n";
            break;
        case Op::Complete:
            text += "  " + t + ":SetComplete(true)\n";
            break;
        case Op::Reopen:
            text += "  " + t + ":SetComplete(false)\n";
            break;
        case Op::Add:
            text += "  " + t + ":AddSubtask(" + TaskName(op.other) + ")\n";
            break;
        case Op::Remove:
            text += "  " + t + ":RemoveSubtask(subtask " + std::to_string(op.other) + ")\n";
            break;
        case Op::SetAction:
            // The target is printed whatever the effect, so an action without one still names a
            // task, as in "t3's action notes t0".
            text += "  " + t + "'s action " + effects[int(op.effect)] + " " + TaskName(op.other) + "\n";
            break;
        case Op::ClearAction:
            text += "  " + t + " loses its action\n";
            break;
        }
    }
    return text;
}

}  // namespace taskmodel
