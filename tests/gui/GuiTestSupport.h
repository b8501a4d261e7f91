#pragma once
// A stand-in application for the GUI: a cursor slot, a cursor registry, the
// mouse and mouse tracking, installed as the GUI host for the lifetime of a
// HostScope. Callbacks that record into a shared log; key-down events.
#include "foundation/Pointer.h"
#include "framework/InputEvent.h"
#include "framework/Invocation.h"
#include "render/Cursor.h"
#include "scene/gui/GUIHost.h"

#include <map>
#include <string>
#include <vector>

namespace guitest {

using Log = std::vector<std::string>;

class FakeHost : public wf::GUIHost {
public:
    wf::Cursor* GetCursor() override { return cursor.get(); }
    void SetCursor(wf::Cursor* c) override { cursor = c; }
    wf::Cursor* GetCursorByName(const ph::string& name) override
    {
        auto it = registry.find(name);
        return it == registry.end() ? nullptr : it->second.get();
    }
    ph::Vector<float> GetMousePos() override { return mouse; }
    void TrackMouse(PointCallback* m, PointCallback* e) override
    {
        if (tracking || !m)
            return;
        tracking = true;
        move = m;
        end = e;
        ph::Pointer<PointCallback> hold = move;
        hold->Invoke(mouse);
    }
    bool IsTrackingMouse() override { return tracking; }

    // The application's side of a drag.
    void MoveMouse(float x, float y)
    {
        mouse = ph::Vector<float>(x, y);
        if (tracking && move) {
            ph::Pointer<PointCallback> hold = move;
            hold->Invoke(mouse);
        }
    }
    void Release()
    {
        if (!tracking)
            return;
        ph::Pointer<PointCallback> hold = end;
        if (hold)
            hold->Invoke(mouse);
        tracking = false;
        move.reset();
        end.reset();
    }

    // A registered cursor of that name (the registry holds it).
    wf::Cursor* AddCursor(const std::string& name)
    {
        ph::Pointer<wf::Cursor> c(new wf::Cursor);
        c->Release();
        registry[name] = c;
        return c.get();
    }

    ph::Pointer<wf::Cursor> cursor;
    std::map<ph::string, ph::Pointer<wf::Cursor>> registry;
    ph::Vector<float> mouse;
    bool tracking = false;
    ph::Pointer<PointCallback> move, end;
};

class HostScope {
public:
    HostScope() { wf::SetGUIHost(&host); }
    ~HostScope()
    {
        wf::SetGUIHost(nullptr);
        host.move.reset();
        host.end.reset();
    }
    FakeHost host;
};

// Appends "<name> <object's name>" to the log when called.
template <class T>
class Recorder : public wf::InvocationArg<T*> {
public:
    Recorder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void Invoke(T* object) override { log_.push_back(name_ + " " + (object ? object->GetName() : "null")); }

private:
    Log& log_;
    std::string name_;
};

// A recorder with its creation reference handed to the pool: store it at once.
template <class T>
Recorder<T>* Record(Log& log, const std::string& name)
{
    return ph::Autorelease(new Recorder<T>(log, name));
}

// A key going down: the key code, the character it typed, modifier flags.
inline wf::InputEvent KeyDown(int key, int chr = 0, int flags = 0)
{
    return wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, key, chr, flags);
}

// A new engine object held by the returned pointer alone.
template <class T, class... A>
ph::Pointer<T> Make(A&&... args)
{
    ph::Pointer<T> p(new T(std::forward<A>(args)...));
    p->Release();
    return p;
}

}  // namespace guitest
