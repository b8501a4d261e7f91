/*
 * Turns mouse input on a sprite into events for its listeners, and swaps the cursor while the
 * mouse is over it. The input handlers go through Send; entering also stores the current cursor in
 * savedCursor_, which leaving puts back. The object keeps its particle systems in line with its
 * own layout on each successful transform refresh. It also works with its screen on renaming and
 * removal, and can move into another element or give its place to one.
 */
#include "game/objects/GameObject.h"

#include "audio/AudioManager.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/application/Application.h"
#include "game/core/Event.h"
#include "game/core/GFApp.h"
#include "game/objects/GameScreen.h"
#include "render/Cursor.h"
#include "render/Sprite.h"
#include "scene/particles/ParticleSystem.h"

#include <cmath>
#include <utility>

namespace gf {

const char* const GameObject::kLeftDown = "InputEvent.Mouse.LeftDown";
const char* const GameObject::kLeftUp = "InputEvent.Mouse.LeftUp";
const char* const GameObject::kRightDown = "InputEvent.Mouse.RightDown";
const char* const GameObject::kRightUp = "InputEvent.Mouse.RightUp";
const char* const GameObject::kMouseIn = "InputEvent.Mouse.In";
const char* const GameObject::kMouseOut = "InputEvent.Mouse.Out";

namespace {

// The "cursor_change" sound, looked up once and shared by every game object.
// Counted, so a bank emptied meanwhile leaves it valid; let go when the last
// game object goes, so it never outlives the audio device at shutdown.
int gLiveObjects = 0;
ph::Pointer<wf::AudioTrack> gCursorSound;

void playCursorChange()
{
    if (!gCursorSound)
        gCursorSound = wf::AudioManager::Instance()->GetSound("cursor_change");
    if (!gCursorSound)
        return;  // not loaded yet: asked again at the next change
    gCursorSound->Stop();
    gCursorSound->Play();
}

}  // namespace

GameObject::GameObject(const ph::string& name)
{
    SetName(name);
    ++gLiveObjects;
}

GameObject::~GameObject()
{
    if (--gLiveObjects == 0)
        gCursorSound.reset();
}

bool GameObject::UpdateTransform(int32_t frameId)
{
    if (!SpriteElement::UpdateTransform(frameId))
        return false;
    const float w = localBounds_.width();
    const float h = localBounds_.height();
    for (const ph::Pointer<wf::ParticleSystem>& system : particleSystems_) {
        system->SetPosition(center_);
        // A system with an all-zero rectangle keeps it. Any other is fitted around the centre:
        // bounds of 100 by 40 give a rectangle at -50, -20 of size 100 by 40.
        if (system->GetEmiterRect() != ph::Rect(0, 0, 0, 0))
            system->SetEmiterRect(-w / 2, -h / 2, w, h, true);
    }
    return true;
}

bool GameObject::HitTest(ph::Vector<float> point)
{
    // Below the limit the object is not hit, whatever its shape; at exactly the limit the base
    // test decides.
    if (GetGlobalOpacity() < kMinHitOpacity)
        return false;
    return SpriteElement::HitTest(point);
}

// Answers true whether or not a listener reacted, so the mouse handlers always report their input
// as handled.
bool GameObject::Send(const char* type)
{
    ph::Pointer<GameObject> keep(this);  // a listener may remove the object
    Event* event = new Event(type);
    dispatchEvent(event);
    // Gives up the creator's reference only after the dispatch, so the event is valid for every
    // listener it reaches.
    event->Release();
    return true;
}

bool GameObject::OnMouseLeftDown(const wf::InputEvent&) { return Send(kLeftDown); }
bool GameObject::OnMouseLeftUp(const wf::InputEvent&) { return Send(kLeftUp); }
bool GameObject::OnMouseRightDown(const wf::InputEvent&) { return Send(kRightDown); }
bool GameObject::OnMouseRightUp(const wf::InputEvent&) { return Send(kRightUp); }

bool GameObject::OnMouseIn(const wf::InputEvent&)
{
    // Send's own hold ends when it returns, and ShowCursor still uses the members after that.
    ph::Pointer<GameObject> keep(this);
    Send(kMouseIn);
    ShowCursor();
    return true;
}

bool GameObject::OnMouseOut(const wf::InputEvent&)
{
    ph::Pointer<GameObject> keep(this);
    Send(kMouseOut);
    RestoreCursor();
    return true;
}

void GameObject::ShowCursor()
{
    if (cursorName_.empty())
        return;
    GFApp* app = GFApp::GetGFApp();
    if (!app)
        return;
    // An unknown cursor name ends here, before savedCursor_ is touched, so the current cursor
    // stays.
    wf::Cursor* cursor = app->getCursorByName(cursorName_);
    if (!cursor)
        return;
    wf::Cursor* current = app->GetCursor();
    // Stored even when the wanted cursor is already showing; only the sound depends on a real
    // change.
    savedCursor_ = current;
    if (current != cursor)
        playCursorChange();
    app->SetCursor(cursor);
}

void GameObject::RestoreCursor()
{
    if (!savedCursor_)
        return;
    // The local keeps the cursor alive until SetCursor has taken it.
    ph::Pointer<wf::Cursor> saved = std::move(savedCursor_);
    if (wf::Application* app = wf::GetApplication())
        app->SetCursor(saved.get());
}

void GameObject::SetCursorName(const ph::string& name)
{
    cursorName_ = name;
    // Without a saved cursor there is no swap to redo, and the new name waits for the next entry.
    if (!savedCursor_)
        return;
    // Entered again for the new cursor; leaving must still go back to the
    // cursor from before the first entry.
    ph::Pointer<wf::Cursor> before = savedCursor_;
    ph::Vector<float> mouse;
    if (wf::Application* app = wf::GetApplication())
        mouse = app->GetMousePos();
    // Besides swapping the cursor, this sends the listeners another mouse-in event.
    OnMouseIn(wf::InputEvent(wf::InputEvent::kOther, mouse.x, mouse.y, -1, -1, 0, 0));
    // If an arrow was replaced by a hand and the new name means a lens, ShowCursor has just saved
    // the hand; the arrow goes back in its place.
    savedCursor_ = before;
}

void GameObject::SetName(const ph::string& name)
{
    // The screen is asked first and may refuse; the object then keeps its old name, so the two do
    // not disagree.
    if (screen_ && !screen_->RenameObject(this, name))
        return;
    SpriteElement::SetName(name);
}

void GameObject::RemoveFromScreen()
{
    ph::Pointer<GameObject> keep(this);
    // The lookup by name must give this very object, or another one of the same name would be
    // removed. If it does not, or the screen refuses, the object marks itself dead and leaves its
    // parent directly.
    if (screen_ && screen_->GetGameObjectByName(GetName()) == this && screen_->RemoveObject(GetName()))
        return;
    dead_ = true;
    if (parent_)
        parent_->Remove(this);
}

void GameObject::AddListener(const ph::string& type, const ph::string& method, wf::LuaRef target)
{
    EventListener* listener = new wf::ScriptNamedInvocationTargetArg<Event*>(method, std::move(target));
    addEventListener(type, listener);
    listener->Release();
}

wf::ParticleSystem* GameObject::AddParticleSystem(const ph::string& effect, const ph::string& textureName,
                                                  bool elliptic)
{
    // Held here so that the animation lasts until the other overload has built the system from it.
    ph::Pointer<pr::Animation> animation(new pr::Animation(textureName));
    animation->Release();
    return AddParticleSystem(effect, animation.get(), elliptic);
}

wf::ParticleSystem* GameObject::AddParticleSystem(const ph::string& effect, pr::Animation* animation, bool elliptic)
{
    wf::ParticleSystem* system = new wf::ParticleSystem(effect, animation);
    system->MoveTo(position_.x, position_.y);
    Add(system);
    // The size is only a start: being nonzero, it makes UpdateTransform stretch the rectangle to
    // the object's bounds.
    if (elliptic)
        system->SetEmiterRect(0, 0, 4, 4, true);
    system->Fire();
    system->SetPaused(false);
    particleSystems_.emplace_back(system);
    // The creator's reference goes to the autorelease pool while particleSystems_ keeps its own,
    // so the caller gets a pointer it must not release.
    return ph::Autorelease(system);
}

// Without an animation the stored bounds answer. With one, its size is read afresh and fractions
// are dropped, so a width of 64.7 counts as 64.
ph::Rect GameObject::GetBounds() const
{
    if (!animation_)
        return localBounds_;
    // As the transform refresh lays it out: whole pixels.
    return ph::Rect(0, 0, float(int64_t(animation_->GetWidth())), float(int64_t(animation_->GetHeight())));
}

wf::ParticleSystem* GameObject::GetParticleSystemByIndex(unsigned index) const
{
    return index < particleSystems_.size() ? particleSystems_[index].get() : nullptr;
}

void GameObject::AttachJumpTo(wf::Element* element)
{
    if (!element)
        return;
    // Walks from the element up to the root; meeting this object on the way means that adding it
    // would close a loop in the tree.
    for (const wf::Object* p = element; p; p = p->Parent()) {
        if (p == this) {
            PH_LOG(0) << "GameObject: '" << name_ << "' cannot jump into itself or one of its children";
            return;
        }
    }
    const ph::Vector<float> s(element->GetScaleX(), element->GetScaleY());
    if (s.x == 0 || s.y == 0) {
        // The relative scale would be infinite.
        PH_LOG(0) << "GameObject: '" << name_ << "' cannot jump into '" << element->GetName()
                  << "', which has a scale of 0";
        return;
    }
    const ph::Vector<float>& c = element->GetCenter();
    const ph::Vector<float>& p = element->GetPosition();
    const ph::Vector<float> origin(p.x - c.x * s.x, p.y - c.y * s.y);
    SetPosition(ph::Vector<float>(position_.x - origin.x, position_.y - origin.y));
    // Divides out the element's scale, which will apply again from above: 3 inside an element of
    // scale 2 becomes 1.5.
    SetScale(ph::Vector<float>(scale_.x / s.x, scale_.y / s.y));
    const float sign = s.x > 0 ? 1.0f : -1.0f;
    const float base = s.y > 0 ? 0.0f : float(M_PI);
    // Angles are in radians. With both scales positive this is the plain difference: 1.5 inside an
    // element at 0.5 becomes 1.
    SetAngle(base + sign * (angle_ - element->GetAngle()));
    element->Add(this);
}

void GameObject::ReplaceBy(wf::Element* element)
{
    if (!element || element == this)
        return;
    // Removal from the parent may drop the last other reference to this object.
    ph::Pointer<GameObject> keep(this);
    element->SetPosition(position_);
    element->SetCenter(center_);
    element->SetZ(z_);
    // An object without a parent only passes on its position, centre and z; the element is not
    // added anywhere.
    if (wf::Object* parent = parent_) {
        parent->Add(element);
        parent->Remove(this);
    }
}

}  // namespace gf
