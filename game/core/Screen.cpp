#include "game/core/Screen.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "framework/Invocation.h"
#include "framework/app/Timer.h"
#include "framework/application/Application.h"
#include "game/core/ScreenStack.h"
#include "scene/SpriteElement.h"
#include "scene/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gf {

Screen::Screen(const ph::string& name)
{
    SetName(name);
    PH_LOG(2) << "+++ created Screen [0x" << ph::formatAddress(this) << "] {" << name << "}";
}

Screen::~Screen()
{
    PH_LOG(2) << "--- deleted Screen [0x" << ph::formatAddress(this) << "] {" << GetName() << "}";
}

bool Screen::MousePosition(ph::Vector<float>& point)
{
    wf::Application* app = wf::GetApplication();
    if (!app)
        return false;
    point = app->GetMousePos();
    return true;
}

void Screen::RefreshElementUnderMouse()
{
    ph::Vector<float> point;
    if (!MousePosition(point)) {
        elementUnderMouse_.reset();
        return;
    }
    SearchAt(point);
}

void Screen::SearchAt(ph::Vector<float> point)
{
    TestPointPred predicate(point, this);
    elementUnderMouse_ = wf::FindElement(this, predicate);
}

bool Screen::update(float dt)
{
    RefreshElementUnderMouse();
    if (dead_)
        return false;
    UpdateChildren(dt);
    return !dead_;
}

bool Screen::HitTest(ph::Vector<float> point)
{
    // Searched again where the pointer is asked about: the input handled since
    // the update (a move, a push) is answered as the next update would.
    SearchAt(point);
    return elementUnderMouse_.get() != nullptr;
}

wf::SpriteElement* Screen::CreateObject(const ph::string& name, pr::Animation* animation, float x, float y,
                                        int32_t z, float angle, float sx, float sy)
{
    wf::SpriteElement* sprite = new wf::SpriteElement;
    sprite->SetName(name);
    sprite->SetAnimation(animation);
    sprite->SetPosition(ph::Vector<float>(x, y));
    sprite->SetZ(z);
    sprite->SetAngle(angle * float(M_PI) / 180.0f);
    sprite->SetScale(ph::Vector<float>(sx, sy));
    sprite->SetIgnoresMouse(true);
    Add(sprite);
    sprite->SetNextResponder(this);
    return ph::Autorelease(sprite);
}

wf::Element* Screen::GetElementUnderMouse() { return elementUnderMouse_.get(); }

wf::Element* Screen::GetElementByName(const ph::string& name)
{
    wf::Object* found = GetChildByName(name, true);
    return found ? found->AsElement() : nullptr;
}

wf::Element* Screen::FindFirstElementByString(const ph::string& name) { return GetElementByName(name); }

void Screen::Unload()
{
    if (stack_)
        stack_->Pop(this);
}

namespace {

// An opacity animator from `from` to `to` over the fade time, started as a
// child of the screen, which keeps it.
wf::Animator* startFade(Screen* screen, float from, float to)
{
    wf::Animator* animator = new wf::Animator;
    animator->SetKey(wf::kTraceOpacity, 0.0f, from);
    animator->SetKey(wf::kTraceOpacity, Screen::kFadeTime, to);
    screen->Add(animator);
    animator->Play();
    animator->Release();
    return animator;
}

}  // namespace

void Screen::FadeIn() { startFade(this, 0.0f, 1.0f); }

void Screen::FadeOut()
{
    ph::Pointer<Screen> keep(this);  // Unload may drop the stack's reference
    leaving_ = true;
    Unload();
    // Another entry still shows the screen: fading it out would leave it
    // invisible there, and destroying it would leave a dead screen on the stack.
    if (IsStanding()) {
        PH_LOG(2) << "Screen " << GetName() << " still stands on a stack: it does not fade out";
        leaving_ = false;
        return;
    }
    if (IsFadingOut())
        return;
    CancelFadeOut();  // the animator of an earlier one that ended
    fadeOutAnimator_ = startFade(this, 1.0f, 0.0f);
    ph::AutoreleasePool pool;  // the callback is made autoreleased
    wf::Timer* timer = new wf::Timer(kFadeTime, wf::MakeInvocation(this, &Screen::EndFadeOut));
    fadeOutTimer_ = timer;
    Add(timer);
    timer->Release();
    SetPaused(false);
}

void Screen::EndFadeOut()
{
    fadeOutTimer_.reset();  // the finished animator stays, for a push to take back
    if (IsStanding())
        return;
    Destroy();
}

void Screen::CancelFadeOut()
{
    if (!fadeOutAnimator_)
        return;
    if (fadeOutTimer_)
        Remove(fadeOutTimer_.get());
    Remove(fadeOutAnimator_.get());
    fadeOutTimer_.reset();
    fadeOutAnimator_.reset();
    SetOpacity(1.0f);  // where the fade started
}

void Screen::TakeStand(ScreenStack* stack)
{
    stands_.push_back(stack);
    leaving_ = false;
    CancelFadeOut();
    dead_ = false;
    Go();
}

void Screen::LeaveStand(ScreenStack* stack)
{
    auto found = std::find(stands_.rbegin(), stands_.rend(), stack);
    if (found != stands_.rend())
        stands_.erase(std::next(found).base());
}

void Screen::SetScreenStack(ScreenStack* stack)
{
    PH_LOG(1) << "clearing screen stack for " << GetName();
    stack_ = stack;
}

ScreenStack* Screen::GetScreenStack()
{
    PH_LOG(1) << "getting screen stack from " << GetName();
    return stack_;
}

bool TestPointPred::operator()(wf::Element* element)
{
    if (!element || element == screen)
        return false;
    if (!element->GetIgnoresMouse())
        return false;
    if (!(element->GetGlobalOpacity() > 0.15f))
        return false;
    return element->HitTest(point);
}

}  // namespace gf
