#include "gamecore/stackmodel/StackModel.h"

#include <algorithm>
#include <climits>

namespace stackmodel {

StackModel::StackModel(int screens, Tally& tally) : screens_(static_cast<size_t>(screens)), tally_(tally) {}

void StackModel::note(int screen, const char* what)
{
    log_.push_back(std::string(1, static_cast<char>('a' + screen)) + " " + what);
}

std::vector<std::string> StackModel::TakeLog()
{
    std::vector<std::string> taken;
    taken.swap(log_);
    return taken;
}

std::vector<int> StackModel::RootChildren() const
{
    std::vector<int> children;
    for (int id : root_)
        if (id >= 0)
            children.push_back(id);
    return children;
}

bool StackModel::runHook(int screen, Hook hook)
{
    note(screen, HookName(hook));
    std::deque<Action>& armed = screens_[screen].armed[int(hook)];
    if (armed.empty())
        return true;
    const Action action = armed.front();
    armed.pop_front();
    if (action.act == Act::FailLoad) {
        tally_.refusedLoads += hook == Hook::Load;
        return hook != Hook::Load;
    }
    ++tally_.fromHook[int(hook)];
    Perform(action);
    return true;
}

bool StackModel::stands(int screen) const
{
    for (const Entry& e : entries_)
        if (e.screen == screen)
            return true;
    return false;
}

void StackModel::eraseEntry(size_t index) { entries_.erase(entries_.begin() + static_cast<long>(index)); }

void StackModel::addToRoot(int screen)
{
    if (std::find(root_.begin(), root_.end(), screen) == root_.end())
        root_.push_back(screen);
}

void StackModel::removeFromRoot(int screen)
{
    std::replace(root_.begin(), root_.end(), screen, -1);
}

void StackModel::Perform(const Action& a)
{
    ScreenState& s = screens_[a.screen];
    switch (a.act) {
    case Act::Push:
        push(a.screen, true);
        break;
    case Act::PushPause:
        push(a.screen, false);
        break;
    case Act::Pop:
        if (!entries_.empty())
            pop(entries_.back().screen);
        break;
    case Act::PopScreen:
        pop(a.screen);
        break;
    case Act::Unload:
        if (s.linked)
            pop(a.screen);
        break;
    case Act::Clear:
        clear();
        break;
    case Act::Enter:
        if (!s.entered) {
            s.entered = true;
            runHook(a.screen, Hook::Enter);
        }
        break;
    case Act::Leave:
        if (s.entered) {
            s.entered = false;
            runHook(a.screen, Hook::Leave);
        }
        break;
    case Act::FadeOut:
        fadeOut(a.screen);
        break;
    case Act::FadeIn:
    case Act::FailLoad:
        break;
    case Act::StopAll:
    case Act::ResumeAll:
        for (const Entry& e : entries_)
            screens_[e.screen].paused = a.act == Act::StopAll;
        break;
    }
}

// Loaded once; the top stopped when asked; one layer above the top; the pushed
// screen runs, whatever stopped, destroyed or faded it before.
void StackModel::push(int screen, bool pausePrevious)
{
    if (clearing_)
        return;
    if (!screens_[screen].loaded) {
        if (!runHook(screen, Hook::Load))
            return;
        screens_[screen].loaded = true;
    }
    ScreenState& s = screens_[screen];
    ++tally_.pushes;
    tally_.pushedWhileStanding += stands(screen);
    tally_.pushedWhileFading += s.fading;
    tally_.pushedWhileStopped += s.paused;
    tally_.pushedAfterDestroyed += s.dead;
    int layer = 0;
    const bool hasTop = !entries_.empty();
    if (hasTop) {
        ScreenState& top = screens_[entries_.back().screen];
        if (pausePrevious)
            top.paused = true;
        layer = top.z == INT_MAX ? INT_MAX : top.z + 1;
    }
    if (s.z == 0 && layer != 0)
        s.z = layer;
    s.fading = false;
    s.dead = false;
    s.paused = false;
    s.linked = true;
    entries_.push_back({screen, hasTop && pausePrevious});
    tally_.deepest = std::max(tally_.deepest, entries_.size());
    addToRoot(screen);
}

// The top entry alone, resuming the new top (and stopping the popped screen
// again where it stands lower under an entry that stopped it); any other
// screen loses every entry. The link stays while an entry stands.
void StackModel::pop(int screen)
{
    if (!entries_.empty() && entries_.back().screen == screen) {
        eraseEntry(entries_.size() - 1);
        if (!entries_.empty())
            screens_[entries_.back().screen].paused = false;
        for (size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i].screen != screen)
                continue;
            if (i + 1 < entries_.size() && entries_[i + 1].stopsBelow)
                screens_[screen].paused = true;
            break;
        }
    } else {
        for (size_t i = entries_.size(); i-- > 0;)
            if (entries_[i].screen == screen)
                eraseEntry(i);
    }
    screens_[screen].linked = stands(screen);
}

// Top first: Leave, then the entry goes, then the screen leaves the root.
// Pushes meanwhile are refused.
void StackModel::clear()
{
    if (entries_.empty())
        return;
    ++tally_.clears;
    const bool wasClearing = clearing_;
    clearing_ = true;
    while (!entries_.empty()) {
        const int screen = entries_.back().screen;
        Perform({Act::Leave, screen});
        for (size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i].screen == screen) {
                eraseEntry(i);
                break;
            }
        }
        screens_[screen].linked = stands(screen);
        removeFromRoot(screen);
    }
    clearing_ = wasClearing;
}

// Unload; then, for a screen that stands nowhere and is not fading out
// already, a fade that runs even when the screen was stopped.
void StackModel::fadeOut(int screen)
{
    Perform({Act::Unload, screen});
    ScreenState& s = screens_[screen];
    if (stands(screen) || s.fading)
        return;
    s.fading = true;
    s.fadeFrames = 0;
    s.paused = false;
}

// The screen's onUpdate, then (alive) its children: the fade's timer. A fade
// that ends destroys a screen that stands nowhere.
void StackModel::updateScreen(int screen)
{
    runHook(screen, Hook::Update);
    ScreenState& s = screens_[screen];
    if (s.dead || !s.fading)
        return;
    if (++s.fadeFrames < kFadeFrames)
        return;
    s.fading = false;
    if (stands(screen))
        return;
    s.dead = true;
    ++tally_.destroyedByFade;
    removeFromRoot(screen);
}

// Children added during the pass wait for the next frame; a removal leaves an
// empty slot until the pass ends. Drawing sorts by z, higher first and equal
// ones kept in order, and draws from the back.
void StackModel::Frame()
{
    ++tally_.frames;
    const size_t n = root_.size();
    for (size_t i = 0; i < n; ++i) {
        const int screen = root_[i];
        if (screen < 0)
            continue;
        if (screens_[screen].dead) {
            root_[i] = -1;
            continue;
        }
        if (screens_[screen].paused)
            continue;
        updateScreen(screen);
    }
    root_ = RootChildren();
    std::stable_sort(root_.begin(), root_.end(), [this](int a, int b) { return screens_[a].z > screens_[b].z; });
    for (size_t i = root_.size(); i-- > 0;)
        note(root_[i], "draw");
}

}  // namespace stackmodel
