/*
 * Writes a list of stack operations as readable text, one indented line each. A frame is a bare
 * word, an action gives its name and screen, and an armed action also names the hook that will run
 * it. Names are looked up by enum value, so each table must keep its enum's order.
 */
#include "gamecore/stackmodel/StackOps.h"

namespace stackmodel {
namespace {

const char* actName(Act act)
{
    static const char* const names[] = {"Push",  "PushPause", "Pop",     "PopScreen", "Unload",    "Clear",   "Enter",
                                        "Leave", "FadeOut",   "FadeIn",  "StopAll",   "ResumeAll", "FailLoad"};
    return names[static_cast<int>(act)];
}

// Letters count from 'a', as in the model's log, so screen 2 is "c".
std::string screenName(int screen) { return std::string(1, static_cast<char>('a' + screen)); }

}  // namespace

const char* HookName(Hook hook)
{
    static const char* const names[] = {"Load", "onEnter", "onLeave", "onUpdate"};
    return names[static_cast<int>(hook)];
}

std::string Describe(const std::vector<Op>& ops)
{
    std::string text;
    for (const Op& op : ops) {
        if (op.kind == Op::Frame) {
            text += "  frame\n";
            continue;
        }
        std::string action = std::string(actName(op.action.act)) + " " + screenName(op.action.screen);
        if (op.kind == Op::Arm)
            text += "  " + screenName(op.armedScreen) + "'s next " + HookName(op.hook) + ": " + action + "\n";
        else
            text += "  " + action + "\n";
    }
    return text;
}

}  // namespace stackmodel
