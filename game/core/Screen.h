#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "scene/Element.h"

#include <cstdint>
#include <vector>

namespace pr {
class Animation;
}

namespace wf {
class SpriteElement;
}

namespace gf {

class ScreenStack;

// One page of the game: an element subtree that a screen stack loads, stops and
// resumes. Owns its children like any element, its flags and its pending
// fade-out (an animator and a timer, also its children); the stacks it stands in
// and the passive element under the mouse are plain links. Loading, entering
// and leaving are left to derived classes.
class Screen : public wf::Element {
public:
    // Length of both fades, seconds.
    static constexpr float kFadeTime = 0.25f;

    explicit Screen(const ph::string& name);
    ~Screen() override;

    // Finds the passive element under the mouse, then updates the children.
    bool update(float dt) override;
    // True while a passive element lies under the point (searched again).
    bool HitTest(ph::Vector<float> point) override;
    // A stopped screen (covered by a push, or stopped by a script) takes no
    // input, nor does one on its way out (from FadeOut until a stack takes
    // it again).
    bool TakesInput() const override { return !leaving_ && !IsPaused(); }

    // A passive sprite child (ignores the mouse, passes input to the screen),
    // autoreleased: the child list keeps it. The angle is in degrees.
    virtual wf::SpriteElement* CreateObject(const ph::string& name, pr::Animation* animation, float x, float y,
                                            int32_t z, float angle, float sx, float sy);
    virtual wf::Element* GetElementUnderMouse();
    // Deep search by name; only elements are returned.
    virtual wf::Element* GetElementByName(const ph::string& name);
    virtual wf::Element* FindFirstElementByString(const ph::string& name);
    // True when the screen is ready to be pushed.
    virtual bool Load() = 0;
    // Pops the screen from its stack, when it has one.
    virtual void Unload();
    virtual bool Enter() = 0;
    virtual bool Leave() = 0;
    // Opacity 0 to 1 over kFadeTime.
    virtual void FadeIn();
    // Unload, then opacity 1 to 0 over kFadeTime and Destroy; runs even when
    // stopped. A screen that still stands on a stack after its Unload (one
    // pushed twice) does not fade; one already fading out goes on as it was.
    virtual void FadeOut();

    void SetScreenStack(ScreenStack* stack);
    ScreenStack* GetScreenStack();
    // GetScreenStack without its log line, for the engine's own checks.
    ScreenStack* ScreenStackLink() const { return stack_; }

    bool IsLoaded() const { return loaded_; }
    // Only ever set: a screen loads once in its life.
    void SetLoaded() { loaded_ = true; }
    bool IsEntered() const { return entered_; }
    // Between a FadeOut and its end (or the push that takes it back).
    bool IsFadingOut() const { return fadeOutTimer_.get() != nullptr; }
    // On some stack, once per entry.
    bool IsStanding() const { return !stands_.empty(); }

protected:
    // The search of update: the mouse position in design coordinates, or false
    // when there is no application to ask.
    static bool MousePosition(ph::Vector<float>& point);
    void RefreshElementUnderMouse();
    // The passive element under `point` becomes the element under the mouse.
    void SearchAt(ph::Vector<float> point);

    ScreenStack* stack_ = nullptr;
    // Counted: a script may remove the element (and drop its last reference)
    // between the search and its own question.
    ph::Pointer<wf::Element> elementUnderMouse_;
    bool loaded_ = false;
    bool entered_ = false;

private:
    friend class ScreenStack;

    // For the stack: a new entry of the screen runs (stopped, destroyed or
    // faded out no more, at the opacity its fade-out started from), and one
    // that goes.
    void TakeStand(ScreenStack* stack);
    void LeaveStand(ScreenStack* stack);
    // The stack of the latest entry that still holds the screen, or null.
    ScreenStack* StandingStack() const { return stands_.empty() ? nullptr : stands_.back(); }
    void CancelFadeOut();
    void EndFadeOut();

    // From FadeOut until the screen stands again: it takes no input.
    bool leaving_ = false;
    std::vector<ScreenStack*> stands_;  // one per entry, in the order pushed
    // The last fade-out's animator (kept once it ends) and its timer (until then).
    ph::Pointer<wf::Object> fadeOutAnimator_;
    ph::Pointer<wf::Object> fadeOutTimer_;
};

// Accepts what a screen reports under the mouse: a passive element (one that
// ignores the mouse itself), other than the screen, clearly visible (global
// opacity above 0.15) and hit at the point.
class TestPointPred : public wf::ElementHitTestPredicate {
public:
    TestPointPred(ph::Vector<float> point, Screen* screen) : ElementHitTestPredicate(point), screen(screen) {}
    bool operator()(wf::Element* element) override;

    Screen* screen;
};

}  // namespace gf
