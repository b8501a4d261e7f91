// A SimpleLabel showing a very long text at 1280x720 (run it under
// SDL_VIDEODRIVER=offscreen): a 10 MB text of many lines, and a 4 MiB text of
// one line (a value from a string table). Prints, for each, the main thread's
// CPU per steady frame (the label's transform update and draw, the frame's
// begin and end excluded) and the CPU of the frame after a change of its text.
// Figures only; nothing passes or fails.
//
//   label_bench [--frames N]
#include "app/widgets/SimpleLabel.h"
#include "bench/support/RenderScope.h"
#include "foundation/AutoreleasePool.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::string ManyLines(size_t bytes)
{
    const std::string line = "The quick brown fox jumps over the lazy dog, again and again and again.\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// Steady frames: the median CPU of one; then the frame after a new text.
void Measure(pr::RenderContext& context, const char* name, const std::string& text, int frames)
{
    ph::AutoreleasePool pool;
    ph::Pointer<SimpleLabel> label(new SimpleLabel("bench"));
    label->Release();
    label->SetXY(20, 20);
    label->SetText(text);
    int32_t frameId = 0;
    auto frame = [&] {
        double t = 0;
        if (context.BeginFrame()) {
            const double t0 = bench::ThreadCpuSeconds();
            label->UpdateTransform(++frameId);
            label->render();
            t = bench::ThreadCpuSeconds() - t0;
            context.EndFrame();
        }
        return t;
    };
    const double first = frame();
    std::vector<double> steady;
    for (int i = 0; i < frames; ++i)
        steady.push_back(frame());
    label->SetText(text + "!");
    const double changed = frame();
    const bench::Spread s = bench::SpreadOf(steady);
    std::printf("%-12s %9zu bytes  first frame %8.2f ms  steady frame %8.3f ms (%.3f .. %.3f)  after SetText %8.2f ms\n",
                name, text.size(), first * 1e3, s.median * 1e3, s.lowest * 1e3, s.highest * 1e3, changed * 1e3);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = static_cast<int>(bench::OptionValue(argc, argv, "--frames", 20));
    bench::RenderScope scope("label_bench", kWidth, kHeight, VEYL_BIN_DIR);
    if (!scope.IsOpen())
        return 1;
    std::printf("label_bench: %dx%d, SystemFont, %d steady frames each\n", kWidth, kHeight, frames);
    Measure(scope.context(), "short", "A short caption", frames);
    Measure(scope.context(), "10 MB lines", ManyLines(10u << 20), frames);
    Measure(scope.context(), "4 MiB line", std::string(4u << 20, 'x'), frames);
    return 0;
}
