#include "game/core/ScreenStack.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "framework/application/Application.h"
#include "game/core/Screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace gf {

namespace {

// "0x<address>] {<name>} (refCount=<hex count>)", the screen part of the push
// and pop lines.
ph::string describe(const Screen* screen)
{
    if (!screen)
        return "0x" + ph::formatAddress(nullptr) + "] {} (refCount=0)";
    char count[16];
    std::snprintf(count, sizeof count, "%X", static_cast<unsigned>(screen->GetCount()));
    return "0x" + ph::formatAddress(screen) + "] {" + screen->GetName() + "} (refCount=" + count + ")";
}

}  // namespace

ScreenStack::ScreenStack(wf::Object* root) : root_(root)
{
    PH_LOG(2) << "++ created [0x" << ph::formatAddress(this) << "] {ScreenStack}";
}

ScreenStack::~ScreenStack()
{
    Clear();
    PH_LOG(2) << "-- deleted [0x" << ph::formatAddress(this) << "] {ScreenStack}";
}

void ScreenStack::UpdateKeyResponder()
{
    if (wf::Application* app = wf::GetApplication())
        app->UpdateKeyResponder();
}

void ScreenStack::Push(Screen* screen) { PushPause(screen, true); }

void ScreenStack::PushPause(Screen* screen, bool pausePrevious)
{
    if (!screen) {
        PH_LOG(0) << "ScreenStack: no screen to push";
        return;
    }
    // A leaving screen that shows another one (or itself again) would keep
    // Clear going for ever; whatever it pushed would go with the rest anyway.
    if (clearing_) {
        PH_LOG(1) << "ScreenStack: push of screen [" << describe(screen)
                  << " while the stack is being cleared is refused";
        return;
    }
    PH_LOG(2) << ">-- try push in stack(" << screens_.size() << ") screen [" << describe(screen);
    ph::Pointer<Screen> keep(screen);  // Load runs scripts that may drop the caller's reference
    if (!screen->IsLoaded()) {
        if (!screen->Load())
            return;
        screen->SetLoaded();
    }
    int32_t layer = 0;
    Screen* top = Top();
    if (top) {
        if (pausePrevious)
            top->Stop();
        // Scripts set z orders: the top layer has none above it.
        layer = top->GetZ() == INT32_MAX ? INT32_MAX : top->GetZ() + 1;
    }
    if (screen->GetZ() == 0 && layer != 0)
        screen->SetZ(layer);
    screen->TakeStand(this);
    screen->SetScreenStack(this);
    screens_.push_back(std::move(keep));
    stopsBelow_.push_back(top && pausePrevious);
    if (root_)
        root_->Add(screen);
    UpdateKeyResponder();
    PH_LOG(2) << "==> OK pushed (" << screens_.size() << ") screen [" << describe(screen);
}

Screen* ScreenStack::Top() const { return screens_.empty() ? nullptr : screens_.back().get(); }

void ScreenStack::EraseEntry(size_t index)
{
    ph::Pointer<Screen> screen = std::move(screens_[index]);
    screens_.erase(screens_.begin() + static_cast<std::ptrdiff_t>(index));
    stopsBelow_.erase(stopsBelow_.begin() + static_cast<std::ptrdiff_t>(index));
    screen->LeaveStand(this);
}

void ScreenStack::Pop(Screen* screen)
{
    if (!screen) {
        PH_LOG(1) << "ScreenStack: no screen to pop";
        return;
    }
    PH_LOG(2) << "--< pop from stack(" << screens_.size() << ") screen [" << describe(screen);
    ph::Pointer<Screen> keep(screen);
    if (Top() == screen) {
        EraseEntry(screens_.size() - 1);
        if (Screen* top = Top())
            top->Go();
        // The popped screen may stand lower: there it is stopped again when the
        // push above that entry stopped it.
        for (size_t i = screens_.size(); i-- > 0;) {
            if (screens_[i] != screen)
                continue;
            if (i + 1 < screens_.size() && stopsBelow_[i + 1])
                screen->Stop();
            break;
        }
    } else {
        for (size_t i = screens_.size(); i-- > 0;) {
            if (screens_[i] == screen)
                EraseEntry(i);
        }
    }
    screen->SetScreenStack(screen->StandingStack());
    PH_LOG(2) << "<== OK popped (" << screens_.size() << ") screen [0x" << ph::formatAddress(screen) << "]";
    UpdateKeyResponder();
    // The last reference may go with `keep`; through the pool, so a caller still
    // inside one of the screen's methods finishes first.
    if (keep->GetCount() == 1 && ph::AutoreleasePool::current())
        ph::Autorelease(keep.detach());
}

void ScreenStack::Pop()
{
    if (Screen* top = Top())
        Pop(top);
}

void ScreenStack::Clear()
{
    if (screens_.empty())
        return;
    ph::AutoreleasePool pool;  // removals from the root hand their reference to it
    const bool wasClearing = clearing_;  // Leave may clear again: the outer Clear still refuses pushes after it
    clearing_ = true;
    while (!screens_.empty()) {
        ph::Pointer<Screen> screen = screens_.back();
        screen->Leave();
        // Leave may have changed the stack; take out the last entry of this screen.
        for (size_t i = screens_.size(); i-- > 0;) {
            if (screens_[i] == screen) {
                EraseEntry(i);
                break;
            }
        }
        screen->SetScreenStack(screen->StandingStack());
        if (root_)
            root_->Remove(screen.get());
    }
    clearing_ = wasClearing;
    // A key responder left on a detached screen would dangle.
    UpdateKeyResponder();
}

void ScreenStack::stopAllScreens(bool stop)
{
    for (size_t i = 0; i < screens_.size(); ++i) {
        Screen* screen = screens_[i].get();
        if (stop)
            screen->Stop();
        else
            screen->Go();
    }
}

ph::Pointer<Screen> ScreenStack::FindScreen(const Predicate& predicate) const
{
    if (!predicate)
        return nullptr;
    // A copy: the predicate may run scripts that change the stack. Its entry
    // may be the last reference to the screen found.
    const std::vector<ph::Pointer<Screen>> snapshot = screens_;
    for (const ph::Pointer<Screen>& screen : snapshot) {
        if (predicate(screen.get()))
            return screen;
    }
    return nullptr;
}

}  // namespace gf
