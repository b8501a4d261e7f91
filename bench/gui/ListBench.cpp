// A list view of 100,000 items at 1280x720 (run it under
// SDL_VIDEODRIVER=offscreen), on its own and inside a 400-pixel scroll view
// scrolled to its middle. Prints the main thread's CPU per steady frame (the
// list's transform update and draw, the frame's begin and end excluded).
// Figures only; nothing passes or fails.
//
//   list_bench [--frames N] [--items N]
#include "bench/support/RenderScope.h"
#include "foundation/AutoreleasePool.h"
#include "scene/gui/ListView.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

void Measure(pr::RenderContext& context, const char* name, wf::GUIControl& drawn, wf::ListView& list, int frames)
{
    int32_t frameId = 0;
    auto frame = [&] {
        double t = 0;
        if (context.BeginFrame()) {
            const double t0 = bench::ThreadCpuSeconds();
            drawn.renderTree(++frameId);
            t = bench::ThreadCpuSeconds() - t0;
            context.EndFrame();
        }
        return t;
    };
    frame();
    std::vector<double> steady;
    for (int i = 0; i < frames; ++i)
        steady.push_back(frame());
    const bench::Spread s = bench::SpreadOf(steady);
    std::printf("%-22s %7zu items  steady frame %8.3f ms (%.3f .. %.3f)\n", name, list.GetItemCount(),
                s.median * 1e3, s.lowest * 1e3, s.highest * 1e3);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = static_cast<int>(bench::OptionValue(argc, argv, "--frames", 20));
    const int items = static_cast<int>(bench::OptionValue(argc, argv, "--items", 100000));
    bench::RenderScope scope("list_bench", kWidth, kHeight, VEYL_BIN_DIR);
    if (!scope.IsOpen())
        return 1;
    std::printf("list_bench: %dx%d, SystemFont, %d steady frames each\n", kWidth, kHeight, frames);
    ph::AutoreleasePool pool;
    ph::Pointer<wf::ListView> list(new wf::ListView);
    list->Release();
    for (int i = 0; i < items; ++i)
        list->AddItem("Item " + std::to_string(i), i);
    list->SetAttribute(wf::kFontNameAttribute, ph::string("SystemFont"));
    list->SetRect(440, 100, 400, 0);
    list->SetSelectedPos(items / 2);
    list->update(0);
    Measure(scope.context(), "alone", *list, *list, frames);

    ph::Pointer<wf::ScrollView> view(new wf::ScrollView);
    view->Release();
    view->SetRect(440, 100, 400, 400);
    view->SetScrollStep(list->GetLineHeight());
    view->SetContentView(list.get());
    view->update(0);
    view->ScrollTo(list->GetRect().height() / 2);
    Measure(scope.context(), "in a scroll view", *view, *list, frames);
    return 0;
}
