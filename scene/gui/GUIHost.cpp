/*
 * Routes what the GUI asks about cursors and the mouse to an installed host, or to a built-in one
 * that forwards to the application object. Nothing is cached: the host, the application and the
 * cursor lookup are fetched anew for each request, so installing or removing one takes effect at
 * the next.
 */
#include "scene/gui/GUIHost.h"

#include "framework/application/Application.h"
#include "render/Cursor.h"

namespace wf {
namespace {

CursorLookup gCursorLookup = nullptr;

// Everything through the application object; without one the GUI sees no
// cursor and the mouse at (0, 0).
class ApplicationHost : public GUIHost {
public:
    Cursor* GetCursor() override
    {
        Application* app = GetApplication();
        return app ? app->GetCursor() : nullptr;
    }
    void SetCursor(Cursor* cursor) override
    {
        if (Application* app = GetApplication())
            app->SetCursor(cursor);
    }
    Cursor* GetCursorByName(const ph::string& name) override
    {
        return gCursorLookup ? gCursorLookup(name) : nullptr;
    }
    ph::Vector<float> GetMousePos() override
    {
        Application* app = GetApplication();
        return app ? app->GetMousePos() : ph::Vector<float>();
    }
    void TrackMouse(PointCallback* move, PointCallback* end) override
    {
        if (Application* app = GetApplication())
            app->TrackMouse(move, end);
    }
    bool IsTrackingMouse() override
    {
        Application* app = GetApplication();
        return app && app->IsTrackingMouse();
    }
};

ApplicationHost gApplicationHost;
GUIHost* gHost = nullptr;

}  // namespace

GUIHost* GetGUIHost()
{
    return gHost ? gHost : &gApplicationHost;
}

void SetGUIHost(GUIHost* host)
{
    // Only the pointer is kept, so the host has to outlive its installation: pass null before
    // destroying it.
    gHost = host;
}

void SetCursorLookup(CursorLookup lookup)
{
    gCursorLookup = lookup;
}

}  // namespace wf
