/*
 * Runs each step of the randomized test on a real gf::ScreenStack and on a StackModel, and reports
 * in words where the two disagree. Apply performs an action, arms one on a screen's hook, or runs
 * a frame, on both sides. The hooks of the engine's screens add lines to log_ and may call back
 * into Perform, so one step can nest further stack changes inside itself. Afterwards compare sets
 * the log, the stack's order, the root's children and the state of the screens against the model,
 * and empties log_ for the next step.
 */
#include "gamecore/stackmodel/StackWorld.h"

#include "game/core/ScriptedScreen.h"

#include <deque>
#include <sstream>

namespace stackmodel {

// A screen whose hooks note that they ran and run the action armed on them.
class ArmedScreen : public gf::ScriptedScreen {
public:
    // The id becomes a one-letter name, 0 giving "a" and 4 giving "e"; compare subtracts 'a' to
    // get the id back.
    ArmedScreen(StackWorld& world, int id)
        : ScriptedScreen(std::string(1, static_cast<char>('a' + id))), world_(world), id_(id)
    {
    }

    bool Load() override { return run(Hook::Load); }
    bool onEnter() override { return run(Hook::Enter); }
    bool onLeave() override { return run(Hook::Leave); }
    bool onUpdate(float) override { return run(Hook::Update); }
    // Drawing is noted but does not go through run, so no action can be armed on it.
    void render() override { world_.Note(GetName() + " draw"); }

    // One queue per hook, indexed by the Hook value; each run of the hook takes at most one action
    // from the front.
    std::deque<Action> armed[kHooks];

private:
    bool run(Hook hook)
    {
        world_.Note(GetName() + " " + HookName(hook));
        std::deque<Action>& queue = armed[int(hook)];
        if (queue.empty())
            return true;
        // The action is copied and removed before it runs, because Perform can reach this same
        // hook again; left in the queue, it would run a second time.
        const Action action = queue.front();
        queue.pop_front();
        // On Load this makes the hook answer false; on another hook the action is used up and the
        // answer stays true.
        if (action.act == Act::FailLoad)
            return hook != Hook::Load;
        world_.Perform(action);
        return true;
    }

    StackWorld& world_;
    int id_;
};

StackWorld::StackWorld(Tally& tally) : model_(kScreens, tally)
{
    // A new object starts with a creation reference; releasing it once the pointer holds its own
    // leaves the pointer as the owner. The stack and the screens below follow the same pattern.
    root_ = new wf::Element;
    root_->Release();
    stack_ = new gf::ScreenStack(root_.get());
    stack_->Release();
    for (int i = 0; i < kScreens; ++i) {
        screens_.emplace_back(new ArmedScreen(*this, i));
        screens_.back()->Release();
    }
}

StackWorld::~StackWorld()
{
    ph::AutoreleasePool pool;
    // The queues are emptied first, so a hook that runs during the teardown performs nothing on a
    // stack or screen that is going away.
    for (ph::Pointer<ArmedScreen>& screen : screens_)
        for (std::deque<Action>& queue : screen->armed)
            queue.clear();
    stack_.reset();
    screens_.clear();
    root_.reset();
}

// The screen index must lie in 0 to kScreens - 1, even for acts that ignore the screen. The local
// pool ends with the call, also when a hook makes the call from inside another action.
void StackWorld::Perform(const Action& a)
{
    ph::AutoreleasePool pool;
    gf::Screen* screen = screens_[a.screen].get();
    switch (a.act) {
    case Act::Push:
        stack_->Push(screen);
        break;
    case Act::PushPause:
        stack_->PushPause(screen, false);
        break;
    case Act::Pop:
        stack_->Pop();
        break;
    case Act::PopScreen:
        stack_->Pop(screen);
        break;
    case Act::Unload:
        screen->Unload();
        break;
    case Act::Clear:
        stack_->Clear();
        break;
    case Act::Enter:
        screen->Enter();
        break;
    case Act::Leave:
        screen->Leave();
        break;
    case Act::FadeOut:
        screen->FadeOut();
        break;
    case Act::FadeIn:
        screen->FadeIn();
        break;
    case Act::StopAll:
        stack_->stopAllScreens(true);
        break;
    case Act::ResumeAll:
        stack_->stopAllScreens(false);
        break;
    case Act::FailLoad:
        break;
    }
}

std::string StackWorld::Apply(const Op& op)
{
    switch (op.kind) {
    case Op::Do:
        Perform(op.action);
        model_.Perform(op.action);
        break;
    case Op::Arm:
        screens_[op.armedScreen]->armed[int(op.hook)].push_back(op.action);
        model_.Arm(op.armedScreen, op.hook, op.action);
        break;
    case Op::Frame: {
        // The pool covers the engine's update and drawing; the model's single Frame call answers
        // for both.
        ph::AutoreleasePool pool;
        root_->update(kFrameTime);
        root_->renderTree(++frameId_);
        model_.Frame();
        break;
    }
    }
    return compare();
}

namespace {

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : ", ") + line;
    return "[" + text + "]";
}

// Writes ids as letters: {0, 2} becomes "[ac]".
std::string names(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids)
        text += static_cast<char>('a' + id);
    return "[" + text + "]";
}

}  // namespace

std::string StackWorld::compare()
{
    std::ostringstream out;
    const std::vector<std::string> expected = model_.TakeLog();
    if (log_ != expected)
        out << "hooks and drawing " << join(log_) << ", the model's " << join(expected) << "; ";
    log_.clear();

    std::vector<int> entries, modelEntries;
    // The cast holds because Perform pushes only screens from screens_, which are ArmedScreen
    // objects.
    for (size_t i = 0; i < stack_->GetSize(); ++i)
        entries.push_back(static_cast<ArmedScreen*>(stack_->GetScreenAt(i))->GetName()[0] - 'a');
    for (const StackModel::Entry& e : model_.Entries())
        modelEntries.push_back(e.screen);
    if (entries != modelEntries)
        out << "stack " << names(entries) << ", the model's " << names(modelEntries) << "; ";

    std::vector<int> children;
    for (size_t i = 0; i < root_->GetChildCount(); ++i)
        if (wf::Object* child = root_->GetChildAt(i))
            children.push_back(child->GetName()[0] - 'a');
    if (children != model_.RootChildren())
        out << "root's children " << names(children) << ", the model's " << names(model_.RootChildren()) << "; ";

    for (int i = 0; i < kScreens; ++i) {
        const ArmedScreen& s = *screens_[i];
        const ScreenState& m = model_.Screen(i);
        // Adds text only on a mismatch; the flags print as 1 or 0.
        const auto differs = [&](const char* what, bool engine, bool model) {
            if (engine != model)
                out << s.GetName() << " " << what << " " << engine << ", the model's " << model << "; ";
        };
        differs("linked", s.ScreenStackLink() == stack_.get(), m.linked);
        // The model has no second stack, so a link to another one always counts as a difference.
        differs("has a link elsewhere", s.ScreenStackLink() != nullptr && s.ScreenStackLink() != stack_.get(), false);
        differs("paused", s.IsPaused(), m.paused);
        differs("dead", s.IsDead(), m.dead);
        differs("loaded", s.IsLoaded(), m.loaded);
        differs("entered", s.IsEntered(), m.entered);
        differs("fading out", s.IsFadingOut(), m.fading);
        if (s.GetZ() != m.z)
            out << s.GetName() << " z " << s.GetZ() << ", the model's " << m.z << "; ";
    }
    return out.str();
}

}  // namespace stackmodel
