/*
 * Keeps a screen's objects in a map keyed by name and passes their mouse events on to the screen's
 * hooks. An event goes from the object's dispatcher to a Listener, then to a Handle method, which
 * asks Source whether the object's name is still filed here, takes a reference and calls the hook.
 * Hooks can remove objects or let go of the screen itself, so references are taken before calling
 * out and state is checked again afterwards. The random pickers work on a snapshot of the map in
 * name order, and two of them walk shuffled orders that outlive the call.
 */
#include "game/objects/GameScreen.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "framework/Invocation.h"
#include "game/core/Event.h"
#include "game/objects/GameObject.h"
#include "game/tasks/Task.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gf {

// One of the six listeners a screen puts on each of its objects: calls a
// handler of the screen until the screen cuts it off.
class GameScreen::Listener : public wf::InvocationArg<Event*> {
public:
    // The link to the screen is plain because the screen holds its listeners: a counted one would
    // make a cycle and neither would be freed.
    Listener(GameScreen* screen, Handler handler) : screen_(screen), handler_(handler) {}

    ph::RefCounter* GetTarget() override { return screen_; }
    void Invoke(Event* event) override
    {
        // A disarmed listener may still be called by an object that outlived the screen; the event
        // is then dropped.
        if (!screen_)
            return;
        ph::Pointer<wf::InvocationArg<Event*>> self(this);  // the hook may drop the object and its listeners
        ph::Pointer<GameScreen> screen(screen_);
        (screen.get()->*handler_)(event);
    }
    void Disarm() { screen_ = nullptr; }

private:
    GameScreen* screen_;
    Handler handler_;
};

namespace {

// Matches parts of names, case by case: the exclusion "box" rules out both "box1" and "toolbox".
bool isExcluded(const ph::string& name, const std::vector<ph::string>& exclusions)
{
    for (const ph::string& part : exclusions) {
        if (name.find(part) != ph::string::npos)
            return true;
    }
    return false;
}

// A shuffled order of map positions that serves 100 calls while the number of
// objects stays the same. One per random operation, for the whole process.
struct RandomOrder {
    std::vector<size_t> order;
    size_t count = 0;
    int uses = 0;

    void Prepare(size_t n)
    {
        // Counts the calls the order can still serve: the call that shuffles is the first and
        // leaves 99, so calls 2 to 100 come through here. A changed number of objects shuffles
        // early, because the positions must run from 0 to n - 1 exactly. Swapping one object for
        // another leaves the order usable, as it holds positions and not objects.
        if (uses > 0 && n == count) {
            --uses;
            return;
        }
        ph::Random& random = ph::crtRandom();
        order.resize(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = i;
        // Shuffles from the back: for n = 4, k runs 4, 3, 2, and each step swaps a random one of
        // the first k entries into slot k - 1, which later steps leave alone. The identity order
        // just above ensures that each position occurs once.
        for (size_t k = n; k >= 2; --k)
            std::swap(order[size_t(random.Next()) % k], order[k - 1]);
        count = n;
        uses = 99;
    }
};

RandomOrder gObjectsOrder;
RandomOrder gIndicesOrder;

// Up to `count` entries of `all` that are not excluded, walking `order` once
// from a random start; `store` takes each.
template <class Store>
void pickRandom(RandomOrder& state, const std::vector<GameObject*>& all, int count,
                const std::vector<ph::string>& exclusions, Store store)
{
    const size_t n = all.size();
    if (n == 0 || count <= 0)
        return;
    state.Prepare(n);
    // A new start on each call varies the picks while the order stays the same. With n = 5 and
    // start = 3 the walk visits slots 3, 4, 0, 1, 2, so no object is stored twice, and fewer than
    // `count` come back when the exclusions leave too few.
    const size_t start = size_t(ph::crtRandom().Next()) % n;
    int stored = 0;
    for (size_t i = 0; i < n && stored < count; ++i) {
        GameObject* object = all[state.order[(start + i) % n]];
        if (isExcluded(object->GetName(), exclusions))
            continue;
        store(object);
        ++stored;
    }
}

}  // namespace

GameScreen::GameScreen(const ph::string& name) : ScriptedScreen(name) {}

GameScreen::~GameScreen()
{
    // Scripts may hold objects beyond this point, so each one loses its listeners and its link to
    // the screen while the map still reaches it.
    for (auto& entry : objects_) {
        entry.second->removeAllEventListeners();
        entry.second->SetScreen(nullptr);
    }
    for (ph::Pointer<Listener>& listener : listeners_)
        listener->Disarm();
    listeners_.clear();
    pressedObject_ = nullptr;
    objectsRoot_.reset();
    objects_.clear();
    task_.reset();
}

bool GameScreen::update(float dt)
{
    ph::Pointer<GameScreen> keep(this);  // the hook may detach the screen
    onUpdate(dt);
    // The hook can end the screen, and then its children are not updated. The flag is read again
    // after them, since their update can end it too.
    if (dead_)
        return false;
    UpdateChildren(dt);
    return !dead_;
}

void GameScreen::Listen(GameObject* object, const char* type, Handler handler)
{
    // Starts with one reference of its own, given up at the end, which leaves those of listeners_
    // and the object's dispatcher. When the object goes, the count falls to 1, and that is what
    // the sweep in CreateObject looks for.
    Listener* listener = new Listener(this, handler);
    listeners_.emplace_back(listener);
    object->addEventListener(type, listener);
    listener->Release();
}

wf::SpriteElement* GameScreen::CreateObject(const ph::string& name, pr::Animation* animation, float x, float y,
                                            int32_t z, float angle, float sx, float sy)
{
    auto found = objects_.find(name);
    if (found != objects_.end())
        return found->second.get();

    // Listeners of objects that are gone are held by this list alone.
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](const ph::Pointer<Listener>& l) { return l->GetCount() == 1; }),
                     listeners_.end());

    GameObject* object = new GameObject(name);
    object->SetScreen(this);
    object->SetAnimation(animation);
    object->SetPosition(ph::Vector<float>(x, y));
    object->SetZ(z);
    // The angle arrives in degrees and is stored in radians: 90 becomes about 1.571.
    object->SetAngle(angle * float(M_PI) / 180.0f);
    object->SetScale(ph::Vector<float>(sx, sy));
    // The map takes its own reference here; the one from creation goes to the autorelease pool on
    // return.
    objects_[name] = object;
    // Creation numbers are not handed out again: with objects 0 to 4, removing number 2 and
    // creating another gives 5, and GetObjectAtIndex(2) then returns null.
    object->SetIndex(objectCounter_++);
    Listen(object, GameObject::kLeftDown, &GameScreen::HandleLeftDown);
    Listen(object, GameObject::kRightDown, &GameScreen::HandleRightDown);
    Listen(object, GameObject::kLeftUp, &GameScreen::HandleLeftUp);
    Listen(object, GameObject::kRightUp, &GameScreen::HandleRightUp);
    Listen(object, GameObject::kMouseIn, &GameScreen::HandleMouseIn);
    Listen(object, GameObject::kMouseOut, &GameScreen::HandleMouseOut);
    if (objectsRoot_)
        objectsRoot_->Add(object);
    else
        Add(object);
    return ph::Autorelease(object);
}

GameObject* GameScreen::Source(Event* event) const
{
    if (!event)
        return nullptr;
    // Null for an origin that is not a GameObject or whose name has left the map; the handlers
    // then do nothing.
    GameObject* object = dynamic_cast<GameObject*>(event->GetOrigin());
    if (!object || objects_.find(object->GetName()) == objects_.end())
        return nullptr;
    return object;
}

void GameScreen::HandleLeftDown(Event* event)
{
    GameObject* object = Source(event);
    if (!object)
        return;
    // The hook may remove the object, and its screen link is read after the hook returns, so it
    // must stay alive until then.
    ph::Pointer<GameObject> keep(object);
    onGameObjectLeftDown(object);
    // An object the hook removed is not remembered: it may be freed, and its
    // address reused by the next object.
    pressedObject_ = object->GetScreen() == this ? object : nullptr;
}

void GameScreen::HandleLeftUp(Event* event)
{
    GameObject* object = Source(event);
    if (!object)
        return;
    ph::Pointer<GameObject> keep(object);
    const bool click = pressedObject_ == object;  // decided before the hook can remove it
    onGameObjectLeftUp(object);
    if (click)
        onGameObjectClick(object);
    // A release on any of the screen's objects ends the press: down on A, up on B, up on A gives
    // no click.
    pressedObject_ = nullptr;
}

// This handler and the three after it leave pressedObject_ alone, so a right press between left
// down and left up does not spoil the click. The hook's answer is ignored.
void GameScreen::HandleRightDown(Event* event)
{
    if (GameObject* object = Source(event)) {
        ph::Pointer<GameObject> keep(object);
        onGameObjectRightDown(object);
    }
}

void GameScreen::HandleRightUp(Event* event)
{
    if (GameObject* object = Source(event)) {
        ph::Pointer<GameObject> keep(object);
        onGameObjectRightUp(object);
    }
}

void GameScreen::HandleMouseIn(Event* event)
{
    if (GameObject* object = Source(event)) {
        ph::Pointer<GameObject> keep(object);
        onGameObjectMouseIn(object);
    }
}

void GameScreen::HandleMouseOut(Event* event)
{
    if (GameObject* object = Source(event)) {
        ph::Pointer<GameObject> keep(object);
        onGameObjectMouseOut(object);
    }
}

bool GameScreen::RemoveObject(const ph::string& name)
{
    auto found = objects_.find(name);
    if (found == objects_.end())
        return false;
    GameObject* object = found->second.get();
    // The map may hold the last reference, so another is taken before the erase. Autorelease gives
    // it up later, which keeps the object usable for the calls below and for a handler further up
    // the stack.
    object->AddRef();
    objects_.erase(found);
    ph::Autorelease(object);
    if (pressedObject_ == object)
        pressedObject_ = nullptr;
    // Not this screen's any more: a later RemoveFromScreen must not remove a
    // new object of the same name, nor reach a screen that may be gone.
    object->SetScreen(nullptr);
    object->RemoveFromScreen();
    return true;
}

GameObject* GameScreen::GetGameObjectByName(const ph::string& name) const
{
    auto found = objects_.find(name);
    return found == objects_.end() ? nullptr : found->second.get();
}

// Must run while the object still carries its old name, which is the key its entry is found by.
// True means the rename may go ahead, also when nothing had to be re-filed.
bool GameScreen::RenameObject(GameObject* object, const ph::string& name)
{
    const ph::string& old = object->GetName();
    if (name == old)
        return true;
    if (objects_.count(name)) {
        PH_LOG(0) << "GameScreen " << name_ << ": object " << old << " cannot be renamed " << name
                  << ": another object of the screen has that name";
        return false;
    }
    // The entry under the old name may belong to a different object, which must keep its place.
    auto found = objects_.find(old);
    if (found == objects_.end() || found->second.get() != object)
        return true;
    // Moved out before the erase, so the map's reference passes to the new key and the object is
    // held throughout.
    ph::Pointer<GameObject> entry = std::move(found->second);
    objects_.erase(found);
    objects_.emplace(name, std::move(entry));
    return true;
}

void GameScreen::CollectObjects(std::vector<GameObject*>& out) const
{
    out.clear();
    out.reserve(objects_.size());
    for (const auto& entry : objects_)
        out.push_back(entry.second.get());
}

GameObject* GameScreen::GetRandomObject(const std::vector<ph::string>& exclusions)
{
    if (objects_.empty())
        return nullptr;
    std::vector<GameObject*> all;
    CollectObjects(all);
    GameObject* drawn = nullptr;
    for (int draw = 0; draw < 3; ++draw) {
        // Draws are independent and may repeat. With one of four objects excluded, it is still
        // returned about once in 64 calls, when all three draws hit it.
        drawn = all[size_t(ph::crtRandom().Next()) % all.size()];
        if (!isExcluded(drawn->GetName(), exclusions))
            break;
    }
    return drawn;
}

std::vector<GameObject*> GameScreen::GetRandomObjects(int count, const std::vector<ph::string>& exclusions)
{
    std::vector<GameObject*> all, picked;
    CollectObjects(all);
    // Both pickers keep separate orders, so neither uses up the other's calls. Screens with 5 and
    // 8 objects calling in turn shuffle each time, because the count differs from the last call's.
    pickRandom(gObjectsOrder, all, count, exclusions, [&](GameObject* o) { picked.push_back(o); });
    return picked;
}

std::vector<int> GameScreen::GetRandomObjectsIndices(int count, const std::vector<ph::string>& exclusions)
{
    std::vector<GameObject*> all;
    std::vector<int> picked;
    CollectObjects(all);
    pickRandom(gIndicesOrder, all, count, exclusions, [&](GameObject* o) { picked.push_back(o->GetIndex()); });
    return picked;
}

GameObject* GameScreen::GetObjectAtIndex(int index) const
{
    // A linear search, as the map is sorted by name and not by number.
    for (const auto& entry : objects_) {
        if (entry.second->GetIndex() == index)
            return entry.second.get();
    }
    return nullptr;
}

std::vector<GameObject*> GameScreen::GetAllObjects() const
{
    std::vector<GameObject*> all;
    CollectObjects(all);
    return all;
}

Task* GameScreen::GetTask() const { return task_.get(); }

void GameScreen::SetTask(Task* task) { task_ = task; }

void GameScreen::SetObjectsRoot(wf::Element* root)
{
    if (!root || root == objectsRoot_.get())
        return;
    if (root == this) {
        // The screen would hold itself and never be freed.
        PH_LOG(0) << "GameScreen: '" << name_ << "' cannot be its own objects root";
        return;
    }
    // Held through the moves, since objectsRoot_ takes its reference only in the last step. Every
    // object is moved before the old root is destroyed, so none is still under it then.
    ph::Pointer<wf::Element> keep(root);
    Add(root);
    for (auto& entry : objects_)
        entry.second->AttachJumpTo(root);
    if (objectsRoot_)
        objectsRoot_->Destroy();
    objectsRoot_ = root;
}

}  // namespace gf
