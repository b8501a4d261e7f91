#pragma once
#include "foundation/Geometry.h"
#include "foundation/String.h"
#include "framework/Invocation.h"

namespace wf {

class Cursor;

// What the GUI elements need of the running application: its current cursor,
// the game's cursors by name, the mouse in design coordinates and mouse
// tracking (keys come to the controls themselves, Element::TakeKey). The
// default host asks the application object (and the cursor lookup that the
// game application installs); tests install their own.
class GUIHost {
public:
    using PointCallback = InvocationArg<ph::Vector<float>>;

    virtual ~GUIHost() = default;

    virtual Cursor* GetCursor() = 0;
    virtual void SetCursor(Cursor* cursor) = 0;
    // The game application's cursor of that name, or null.
    virtual Cursor* GetCursorByName(const ph::string& name) = 0;
    virtual ph::Vector<float> GetMousePos() = 0;
    // Ignored while tracking; otherwise calls move at once.
    virtual void TrackMouse(PointCallback* move, PointCallback* end) = 0;
    virtual bool IsTrackingMouse() = 0;
};

// The installed host, else the one over the application object.
GUIHost* GetGUIHost();
// Not owned; null goes back to the application's host.
void SetGUIHost(GUIHost* host);

// The game application's cursor registry (getCursorByName), installed by the
// game application; null (the default) finds no cursor.
using CursorLookup = Cursor* (*)(const ph::string& name);
void SetCursorLookup(CursorLookup lookup);

}  // namespace wf
