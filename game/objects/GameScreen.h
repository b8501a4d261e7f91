#pragma once
#include "foundation/Geometry.h"
#include "foundation/Pointer.h"
#include "foundation/String.h"
#include "game/core/ScriptedScreen.h"

#include <cstdint>
#include <map>
#include <vector>

namespace gf {

class Event;
class GameObject;
class Task;

// The scripted screen of a playable scene. Owns its game objects by name (one
// reference each), the scene's objective tree and the element new objects go
// under; turns the objects' mouse events into its hooks, which Lua level
// classes override (the engine versions are their defaults). The pressed
// object is only compared, never followed.
class GameScreen : public ScriptedScreen {
public:
    explicit GameScreen(const ph::string& name);
    ~GameScreen() override;

    // onUpdate, then the children; no search for a passive element.
    bool update(float dt) override;
    // Where no child takes the mouse, the screen does.
    bool HitTest(ph::Vector<float>) override { return true; }
    // A gf::GameObject that listens to itself through the screen; an existing
    // name gives the existing object untouched. Autoreleased.
    wf::SpriteElement* CreateObject(const ph::string& name, pr::Animation* animation, float x, float y, int32_t z,
                                    float angle, float sx, float sy) override;

    using ScriptedScreen::onLeftMouseDown;
    using ScriptedScreen::onRightMouseDown;
    virtual bool onGameObjectLeftDown(GameObject*) { return true; }
    virtual bool onGameObjectLeftUp(GameObject*) { return true; }
    virtual bool onGameObjectClick(GameObject*) { return true; }
    virtual bool onGameObjectRightUp(GameObject*) { return true; }
    virtual bool onGameObjectRightDown(GameObject*) { return true; }
    virtual bool onGameObjectMouseIn(GameObject*) { return true; }
    virtual bool onGameObjectMouseOut(GameObject*) { return true; }
    // Presses on the screen itself, with the point.
    virtual bool onLeftMouseDown(ph::Vector<float>) { return true; }
    virtual bool onRightMouseDown(ph::Vector<float>) { return true; }

    bool OnMouseLeftDown(const wf::InputEvent& event) override
    {
        return onLeftMouseDown(ph::Vector<float>(event.x, event.y));
    }
    bool OnMouseRightDown(const wf::InputEvent& event) override
    {
        return onRightMouseDown(ph::Vector<float>(event.x, event.y));
    }

    // Out of the map and the scene; false when no object has that name.
    bool RemoveObject(const ph::string& name);
    GameObject* GetGameObjectByName(const ph::string& name) const;
    // Files the object, one of this screen's, under `name` for a rename;
    // false (logged) when another object has that name.
    bool RenameObject(GameObject* object, const ph::string& name);
    // Up to three draws at random, skipping names that contain an exclusion;
    // the third draw is kept whatever it is. Null without objects.
    GameObject* GetRandomObject(const std::vector<ph::string>& exclusions);
    // Up to `count` different objects whose names contain no exclusion, from a
    // shuffled order that serves 100 calls (shared by every game screen).
    std::vector<GameObject*> GetRandomObjects(int count, const std::vector<ph::string>& exclusions);
    // As GetRandomObjects, with the objects' creation numbers, from an order of its own.
    std::vector<int> GetRandomObjectsIndices(int count, const std::vector<ph::string>& exclusions);
    // The object of that creation number, or null.
    GameObject* GetObjectAtIndex(int index) const;
    // Every object in name order.
    std::vector<GameObject*> GetAllObjects() const;
    size_t GetObjectCount() const { return objects_.size(); }

    Task* GetTask() const;
    void SetTask(Task* task);
    // New objects go under `root`, and every object moves under it now
    // (AttachJumpTo); the old root is destroyed. Null changes nothing.
    void SetObjectsRoot(wf::Element* root);
    wf::Element* GetObjectsRoot() const { return objectsRoot_.get(); }
    GameObject* GetPressedObject() const { return pressedObject_; }

private:
    class Listener;
    using Handler = void (GameScreen::*)(Event*);

    // The object the event comes from, when it is still this screen's under its name.
    GameObject* Source(Event* event) const;
    void HandleLeftDown(Event* event);
    void HandleLeftUp(Event* event);
    void HandleRightDown(Event* event);
    void HandleRightUp(Event* event);
    void HandleMouseIn(Event* event);
    void HandleMouseOut(Event* event);
    void Listen(GameObject* object, const char* type, Handler handler);
    // Objects in map order, for the random picks.
    void CollectObjects(std::vector<GameObject*>& out) const;

    ph::Pointer<Task> task_;
    std::map<ph::string, ph::Pointer<GameObject>> objects_;
    GameObject* pressedObject_ = nullptr;
    ph::Pointer<wf::Element> objectsRoot_;
    int objectCounter_ = 0;
    // Every listener this screen handed out; cut off from the screen when it
    // dies, since an object a script kept may outlive it.
    std::vector<ph::Pointer<Listener>> listeners_;
};

}  // namespace gf
