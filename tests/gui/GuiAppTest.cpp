// The GUI inside a running application (real window under the offscreen
// driver, recorded input): the default host reaches the application's hover,
// clicks, cursor and mouse tracking, and the game's cursor lookup.
#include "foundation/AutoreleasePool.h"
#include "framework/application/Application.h"
#include "render/Cursor.h"
#include "scene/gui/GUIHost.h"
#include "scene/gui/ListView.h"
#include "scene/gui/ProgressBar.h"
#include "support/LogCapture.h"
#include "system/HGE.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The game application's registry, as the lookup sees it.
std::map<ph::string, ph::Pointer<wf::Cursor>> gCursors;
wf::Cursor* FindCursor(const ph::string& name)
{
    auto it = gCursors.find(name);
    return it == gCursors.end() ? nullptr : it->second.get();
}

struct Counter : wf::InvocationArg<wf::GUIControl*> {
    explicit Counter(Log& l) : log(l) {}
    void Invoke(wf::GUIControl* c) override { log.push_back(c->GetName()); }
    Log& log;
};

template <class T>
ph::Pointer<T> Make()
{
    ph::Pointer<T> p(new T);
    p->Release();
    return p;
}

struct AppRun {
    test::TempDir dir;
    std::unique_ptr<wf::Application> app{new wf::Application};

    bool Init(const std::string& replay, int frames)
    {
        app->GetSystem()->System_SetStateString(HGE_APPPATH, dir.path().c_str());
        wf::TestSwitches switches;
        switches.frames = frames;
        dir.write("input.txt", replay);
        switches.inputPath = dir.file("input.txt");
        app->SetTestSwitches(switches);
        return app->InitSystem();
    }
};

}  // namespace

TEST(GUIInApplication, ClickDragAndCursorThroughTheApplication)
{
    ASSERT_EQ(wf::GetGUIHost()->GetCursor(), nullptr);  // no application yet
    AppRun run;
    ASSERT_TRUE(run.Init("2 move 50 50\n"
                         "3 down left 50 50\n"
                         "3 up left 50 50\n"
                         "4 move 400 310\n"
                         "5 down left 400 310\n"
                         "6 move 300 310\n"
                         "7 up left 300 310\n"
                         "9 move 700 700\n",
                         11));
    ph::Pointer<wf::Cursor> arrow(new wf::Cursor), hand(new wf::Cursor);
    arrow->Release();
    hand->Release();
    gCursors["hand"] = hand;
    wf::SetCursorLookup(&FindCursor);
    run.app->SetCursor(arrow.get());

    Log log;
    auto list = Make<wf::ListView>();
    list->SetName("list");
    list->SetRect(0, 0, 100, 100);
    list->AddItem("a", 1);
    list->AddItem("b", 2);
    list->SetLineHeight(40);
    list->SetCursorName("hand");
    auto* click = new Counter(log);
    list->SetAction(click);
    click->Release();
    auto slider = Make<wf::Slider>();
    slider->SetName("slider");
    slider->SetRect(200, 300, 220, 20);
    slider->SetKnobSize(20);
    auto* moved = new Counter(log);
    slider->SetAction(moved);
    moved->Release();
    run.app->Add(list.get());
    run.app->Add(slider.get());

    wf::Cursor* seenOverList = nullptr;
    struct Watch : wf::Object {
        wf::Cursor** seen;
        bool update(float) override
        {
            wf::Application* app = wf::GetApplication();
            if (app->GetHoveredElement() && app->GetHoveredElement()->GetName() == "list")
                *seen = app->GetCursor();
            return true;
        }
    };
    auto watch = Make<Watch>();
    watch->seen = &seenOverList;
    run.app->Add(watch.get());

    run.app->Run();
    EXPECT_EQ(list->GetSelectedPos(), 1);  // y 50 over lines of 40
    EXPECT_EQ(seenOverList, hand.get());
    EXPECT_EQ(run.app->GetCursor(), arrow.get());  // restored on leaving
    // The press starts the drag and the first tracking call places the knob
    // under the mouse; the replayed button stays held, so the move drags the
    // knob on, and the release ends the drag there (the later move is not
    // the slider's).
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.45f);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(run.app->IsTrackingMouse());
    EXPECT_EQ(log, (Log{"list", "slider"}));

    wf::SetCursorLookup(nullptr);
    gCursors.clear();
}
