#pragma once
#include "foundation/Pointer.h"
#include "foundation/RefCounter.h"

#include <functional>
#include <vector>

namespace wf {
class Object;
}

namespace gf {

class Screen;

// The screens of the game from bottom to top. Owns one reference per entry (a
// screen pushed twice stands twice, and keeps its link to the stack while any
// entry of it stands); pushed screens also become children of the root, which
// the stack does not own.
class ScreenStack : public ph::RefCounter {
public:
    using Predicate = std::function<bool(Screen*)>;

    explicit ScreenStack(wf::Object* root);
    ~ScreenStack() override;

    void Push(Screen* screen);
    // Loads the screen once in its life, stops the top screen when asked, lays
    // the screen one z step above it (the same step at the top z order) and
    // hands it the keyboard. The pushed screen runs: a stop, a destruction or a
    // fade-out it had before ends. A screen whose Load fails is not pushed, nor
    // one pushed while the stack is being cleared. Never calls Enter.
    void PushPause(Screen* screen, bool pausePrevious);
    Screen* Top() const;
    // Takes the screen out of the order (every entry of it when it is not the
    // top) and resumes the new top when the top went; a screen that still
    // stands lower is stopped again when the entry above it stopped it. The
    // screen stays in the scene tree.
    void Pop(Screen* screen);
    void Pop();
    // Every screen, top first, leaves and is detached from the root. Pushes
    // meanwhile (from a screen's Leave) are refused, so the stack ends empty.
    void Clear();
    wf::Object* GetRoot() const { return root_; }
    void stopAllScreens(bool stop);
    // The first screen from the bottom that the predicate accepts, or null.
    // Owned: the predicate may run scripts that take the screen off the stack.
    ph::Pointer<Screen> FindScreen(const Predicate& predicate) const;

    size_t GetSize() const { return screens_.size(); }
    Screen* GetScreenAt(size_t index) const { return index < screens_.size() ? screens_[index].get() : nullptr; }

private:
    // The application's key responder follows the top screen.
    static void UpdateKeyResponder();

    // Takes out entry `index` and the screen's stand for it.
    void EraseEntry(size_t index);

    std::vector<ph::Pointer<Screen>> screens_;
    // Per entry: whether its push stopped the entry below.
    std::vector<bool> stopsBelow_;
    wf::Object* root_;
    bool clearing_ = false;
};

}  // namespace gf
