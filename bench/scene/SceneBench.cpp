// Scene figures: 1,000 and 10,000 sprite elements of 64 x 64 in a tree of depth 3,
// each moved and turned every frame, updated and drawn through the system layer;
// beside it, a raw program drawing the same quads straight into the batcher.
// The two take turns in rounds; printed: the medians of the rounds' frames per
// second and CPU nanoseconds per element, and of their fps ratios with the
// lowest and highest. No pass or fail.
// Below each element count: the share of the scene's frames that ran on the core
// of the frame before, and the median CPU per element of those and of the others.
// A software rasterizer's threads take every core at each present and can push
// the main thread to another one, where the scene is not in the caches: the
// split shows how much of the figure that costs on the machine at hand.
//
//   scene_bench [--seconds S] [--rounds R]
//   scene_bench --frames F
//
// S: seconds per element count and program (default 6), in R rounds (default 5).
// --frames runs only the 1,000-element scene for F frames, for an instruction
// profiler: valgrind --tool=callgrind --toggle-collect='*sceneWork*' scene_bench --frames 200
// counts the scene's own work (sprites moved, tree updated and drawn) and not the
// frame's flush and present.
// Runs under whatever SDL_VIDEODRIVER says (offscreen by default; under Xvfb:
// xvfb-run -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 ./scene_bench).
#include "bench/support/BenchSupport.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "render/RenderContext.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "scene/SpriteElement.h"
#include "system/HGE.h"

#include <log4cplus/initializer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <sched.h>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
double cpuNow() { return bench::ThreadCpuSeconds() * 1e9; }

struct Figures {
    double fps;
    double cpuNsPerElement;  // update plus render, before the frame is presented
    // The same per frame, split by whether the frame ran on the core of the one before.
    std::vector<double> stayedNs, movedNs;
};

// Where element i sits in frame f.
void place(int i, int f, float* x, float* y, float* angle)
{
    *x = static_cast<float>((i * 37 + f) % kWidth);
    *y = static_cast<float>((i * 53 + f / 2) % kHeight);
    *angle = static_cast<float>(i + f) * 0.01f;
}

// The timed part of a scene frame before the drawing: the script's moves and the
// tree's update. Kept out of line so a profiler can count it alone.
__attribute__((noinline)) void sceneWorkUpdate(wf::Element* root, const std::vector<wf::SpriteElement*>& sprites,
                                                int frame)
{
    for (size_t i = 0; i < sprites.size(); ++i) {
        float x, y, a;
        place(static_cast<int>(i), frame, &x, &y, &a);
        sprites[i]->SetXY(x, y);
        sprites[i]->SetAngle(a);
    }
    root->update(0.016f);
}

// The timed part of a scene frame inside the open frame: the tree's render pass.
__attribute__((noinline)) void sceneWorkRender(wf::Element* root, int32_t frameId)
{
    root->renderTree(frameId);
}

// Runs for `seconds`, or for `frameLimit` frames when that is above 0.
Figures runScene(pr::Animation* picture, int count, double seconds, int frameLimit = 0)
{
    ph::Pointer<wf::Element> root(new wf::Element);
    root->Release();
    std::vector<wf::SpriteElement*> sprites;
    sprites.reserve(count);
    // Depth 3: ten groups of ten subgroups, the sprites spread over the subgroups.
    std::vector<wf::Element*> leaves;
    for (int g = 0; g < 10; ++g) {
        auto* group = new wf::Element;
        root->Add(group);
        group->Release();
        for (int s = 0; s < 10; ++s) {
            auto* sub = new wf::Element;
            group->Add(sub);
            sub->Release();
            leaves.push_back(sub);
        }
    }
    for (int i = 0; i < count; ++i) {
        auto* sprite = new wf::SpriteElement;
        sprite->SetAnimation(picture);
        leaves[i % leaves.size()]->Add(sprite);
        sprite->Release();
        sprites.push_back(sprite);
    }
    pr::RenderContext* context = pr::RenderContext::Instance();
    Figures figures{};
    figures.stayedNs.reserve(4096);
    figures.movedNs.reserve(4096);
    int lastCore = -1;
    int frames = 0;
    double cpu = 0;
    const double start = bench::WallSeconds();
    while (frameLimit > 0 ? frames < frameLimit : bench::WallSeconds() - start < seconds) {
        ph::AutoreleasePool pool;
        const double c0 = cpuNow();
        sceneWorkUpdate(root.get(), sprites, frames);
        double c1 = cpuNow();
        if (!context->BeginFrame())
            break;
        const double c2 = cpuNow();
        sceneWorkRender(root.get(), context->GetFrameNumber());
        const double frameCpu = (c1 - c0) + (cpuNow() - c2);
        cpu += frameCpu;
        const int core = sched_getcpu();
        if (lastCore >= 0)
            (core == lastCore ? figures.stayedNs : figures.movedNs).push_back(frameCpu / count);
        lastCore = core;
        context->EndFrame();  // flushes the batch and presents
        ++frames;
    }
    const double wall = bench::WallSeconds() - start;
    figures.fps = frames / wall;
    figures.cpuNsPerElement = frames ? cpu / frames / count : 0;
    return figures;
}

Figures runRaw(pr::Animation* picture, int count, double seconds)
{
    HGE* hge = hgeCreate();
    hgeQuad quad = picture->GetQuad();
    const float w = picture->GetWidth(), h = picture->GetHeight();
    int frames = 0;
    double cpu = 0;
    const double start = bench::WallSeconds();
    while (bench::WallSeconds() - start < seconds) {
        if (!hge->Gfx_BeginScene())
            break;
        hge->Gfx_Clear(0xFF000000);
        const double c0 = cpuNow();
        for (int i = 0; i < count; ++i) {
            float x, y, a;
            place(i, frames, &x, &y, &a);
            const float c = std::cos(a), s = std::sin(a);
            const float xs[4] = {-w / 2, w / 2, w / 2, -w / 2}, ys[4] = {-h / 2, -h / 2, h / 2, h / 2};
            for (int v = 0; v < 4; ++v) {
                quad.v[v].x = xs[v] * c - ys[v] * s + x;
                quad.v[v].y = xs[v] * s + ys[v] * c + y;
            }
            hge->Gfx_RenderQuad(&quad);
        }
        cpu += cpuNow() - c0;
        hge->Gfx_EndScene();
        ++frames;
    }
    const double wall = bench::WallSeconds() - start;
    hge->Release();
    return {frames / wall, frames ? cpu / frames / count : 0, {}, {}};
}

// "86% of the scene's frames on the core of the one before: median 71.7 ns/elem; the others: 127.4"
void printCoreSplit(const std::vector<double>& stayed, const std::vector<double>& moved)
{
    const size_t all = stayed.size() + moved.size();
    if (all == 0)
        return;
    std::printf("%9s  %.0f%% of the scene's frames on the core of the one before: median %.1f ns/elem;"
                " the others: %.1f\n",
                "", 100.0 * static_cast<double>(stayed.size()) / static_cast<double>(all),
                bench::SpreadOf(stayed).median, bench::SpreadOf(moved).median);
}

// The two programs in turns at each element count, and the medians of the rounds.
void printRounds(pr::Animation* picture, double seconds, int rounds)
{
    std::printf("video driver: %s, %d rounds of %.1f s per element count and program; medians of the rounds\n",
                getenv("SDL_VIDEODRIVER"), rounds, seconds / rounds);
    std::printf("%9s  %10s  %10s  %14s  %12s  %21s\n", "elements", "scene fps", "raw fps", "scene ns/elem",
                "raw ns/elem", "fps ratio");
    for (int count : {1000, 10000}) {
        std::vector<double> sceneFps, rawFps, sceneNs, rawNs, ratios, stayed, moved;
        for (int r = 0; r < rounds; ++r) {
            Figures scene{}, raw{};
            // The one that starts changes each round.
            if (r % 2 == 0)
                scene = runScene(picture, count, seconds / rounds);
            raw = runRaw(picture, count, seconds / rounds);
            if (r % 2 == 1)
                scene = runScene(picture, count, seconds / rounds);
            sceneFps.push_back(scene.fps);
            rawFps.push_back(raw.fps);
            sceneNs.push_back(scene.cpuNsPerElement);
            stayed.insert(stayed.end(), scene.stayedNs.begin(), scene.stayedNs.end());
            moved.insert(moved.end(), scene.movedNs.begin(), scene.movedNs.end());
            rawNs.push_back(raw.cpuNsPerElement);
            if (raw.fps > 0)
                ratios.push_back(scene.fps / raw.fps);
        }
        const bench::Spread ratio = bench::SpreadOf(ratios);
        char ratioText[40];
        std::snprintf(ratioText, sizeof ratioText, "%.2f [%.2f, %.2f]", ratio.median, ratio.lowest, ratio.highest);
        std::printf("%9d  %10.1f  %10.1f  %14.1f  %12.1f  %21s\n", count, bench::SpreadOf(sceneFps).median,
                    bench::SpreadOf(rawFps).median, bench::SpreadOf(sceneNs).median,
                    bench::SpreadOf(rawNs).median, ratioText);
        printCoreSplit(stayed, moved);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 6;
    int rounds = 5;
    int profileFrames = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--frames"))
            profileFrames = std::max(1, std::atoi(argv[i + 1]));
    }
    log4cplus::Initializer logging;
    setenv("SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "offscreen", 1);
    HGE* hge = bench::OpenWindow("scene_bench", kWidth, kHeight);
    if (!hge)
        return 1;
    {
        pr::RenderContext context;
        ph::Pointer<pr::DX9Texture> texture(new pr::DX9Texture(64, 64));
        texture->Release();
        pr::IntRect all;
        if (auto* p = reinterpret_cast<uint32_t*>(texture->Lock(all, pr::LOCK_WRITE))) {
            for (int i = 0; i < texture->GetWidth() * texture->GetHeight(); ++i)
                p[i] = 0x80FFFFFFu ^ static_cast<uint32_t>(i * 2654435761u & 0x00FFFFFFu);
            texture->Unlock();
        }
        ph::Pointer<pr::Animation> picture(new pr::Animation(texture.get(), 1, 0, 0, 0, 64, 64));
        picture->Release();
        if (profileFrames > 0) {
            const Figures scene = runScene(picture.get(), 1000, 0, profileFrames);
            std::printf("%d frames of 1000 elements: %.1f CPU ns per element\n", profileFrames, scene.cpuNsPerElement);
            printCoreSplit(scene.stayedNs, scene.movedNs);
        } else {
            printRounds(picture.get(), seconds, rounds);
        }
    }
    hge->Release();
    return 0;
}
