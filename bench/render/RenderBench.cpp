// Rendering benchmark at 1280x720 (run it under SDL_VIDEODRIVER=offscreen):
//   sprites    10,000 rotated pr::Sprite draws per frame
//   text       a screen of SystemFont text per frame
//   particles  20 emitters at full rate (500 particles each), updated and drawn
// Prints frames per second and the main thread's CPU nanoseconds per sprite, glyph
// and particle spent inside the rendering layer's calls: the system layer's
// batching and the driver's main-thread work on each flushed batch are included,
// llvmpipe's rasterizer threads, the frame's end and the present are not.
// Figures only; nothing passes or fails.
//
//   render_bench [--seconds S]
#include "bench/support/RenderScope.h"
#include "render/Font.h"
#include "render/ParticleEngine.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "system/HGE_Impl.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Figures {
    int frames = 0;
    double wall = 0;   // seconds for whole frames
    double work = 0;   // main-thread CPU seconds inside the measured calls
};

// Runs frames for `seconds`; `draw` is timed on its own, the frame around it as a whole.
Figures Run(pr::RenderContext& context, double seconds, const std::function<void()>& draw)
{
    Figures f;
    // A few frames first, so textures are uploaded and buffers sized.
    for (int i = 0; i < 5; ++i) {
        if (context.BeginFrame()) {
            draw();
            context.EndFrame();
        }
    }
    Clock::time_point start = Clock::now();
    while (Seconds(Clock::now() - start) < seconds) {
        if (!context.BeginFrame())
            continue;
        double t0 = ThreadCpuSeconds();
        draw();
        f.work += ThreadCpuSeconds() - t0;
        context.EndFrame();
        ++f.frames;
    }
    f.wall = Seconds(Clock::now() - start);
    return f;
}

void Report(const char* name, const Figures& f, double itemsPerFrame, const char* unit)
{
    double fps = f.frames / f.wall;
    double ns = f.frames ? f.work * 1e9 / (f.frames * itemsPerFrame) : 0;
    std::printf("%-10s %8.0f %-9s per frame  %7.1f fps  %7.1f ns CPU per %s\n", name, itemsPerFrame, unit, fps, ns,
                unit);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = bench::OptionValue(argc, argv, "--seconds", 3);
    bench::RenderScope scope("render_bench", kWidth, kHeight, VEYL_BIN_DIR);
    if (!scope.IsOpen())
        return 1;
    {
        pr::DX9Renderer* renderer = scope.renderer();
        pr::ResourceCache* cache = &scope.cache();
        pr::RenderContext& context = scope.context();

        pr::Texture* ball = renderer->CreateWhiteTexture(32, 32);
        std::printf("render_bench: %dx%d, %.0f s per figure\n", kWidth, kHeight, seconds);

        // Sprites: 10,000 through pr::Sprite, each its own object, as elements hold them.
        {
            const int n = 10000;
            std::vector<pr::Sprite*> sprites;
            for (int i = 0; i < n; ++i) {
                pr::Sprite* s = new pr::Sprite(ball, 0, 0, 32, 32);
                s->SetHotSpot(16, 16);
                s->SetColor(0x80000000u | (uint32_t(i * 2654435761u) & 0xFFFFFF));
                sprites.push_back(s);
            }
            float angle = 0;
            Figures f = Run(context, seconds, [&] {
                angle += 0.01f;
                for (int i = 0; i < n; ++i)
                    sprites[i]->RenderTransformed(float((i * 37) % kWidth), float((i * 53) % kHeight), angle + i,
                                                  1.0f);
            });
            Report("sprites", f, n, "sprite");
            for (pr::Sprite* s : sprites)
                s->Release();
        }

        // Text: lines of SystemFont down the whole screen.
        {
            pr::Font* font = cache->GetFont("SystemFont");
            if (font->IsEmpty()) {
                std::printf("text       skipped: no SystemFont under %sdata/fonts\n", VEYL_BIN_DIR);
            } else {
                std::string line;
                while (font->GetTextWidth(line.c_str()) < kWidth - 20)
                    line += "The quick brown fox jumps over the lazy dog. ";
                int lines = int(kHeight / font->GetLineHeight());
                int glyphs = 0;
                for (char c : line)
                    glyphs += c != 0;
                glyphs *= lines;
                Figures f = Run(context, seconds, [&] {
                    for (int i = 0; i < lines; ++i)
                        font->Render(10, i * font->GetLineHeight(), pr::Font::ALIGN_LEFT, line.c_str());
                });
                Report("text", f, glyphs, "glyph");
            }
        }

        // Particles: 20 endless emitters at full rate.
        {
            pr::Sprite dot(ball, 0, 0, 32, 32);
            dot.SetHotSpot(16, 16);
            dot.SetBlendMode(BLEND_COLORMUL | BLEND_ALPHAADD | BLEND_NOZWRITE);
            pr::ParticleEngineInfo info;
            info.emission = 1000;
            info.lifetime = -1;
            info.particleLifeMin = 1;
            info.particleLifeMax = 2;
            info.spread = 6.28f;
            info.speedMin = 50;
            info.speedMax = 150;
            info.gravityMin = info.gravityMax = 40;
            info.radialAccelMin = -20;
            info.radialAccelMax = 20;
            info.tangentialAccelMin = -10;
            info.tangentialAccelMax = 10;
            info.sizeStart = 0.5f;
            info.sizeEnd = 0.1f;
            info.spinStart = 1;
            info.spinEnd = 3;
            info.colorStart[0] = 1;
            info.colorStart[1] = 0.6f;
            info.colorStart[2] = 0.2f;
            info.colorStart[3] = 1;
            info.colorEnd[3] = 0;
            std::vector<std::unique_ptr<pr::ParticleEngine>> engines;
            for (int i = 0; i < 20; ++i) {
                engines.emplace_back(new pr::ParticleEngine(info, &dot));
                engines.back()->MoveTo(float(64 + (i % 5) * 288), float(120 + (i / 5) * 160), false);
                engines.back()->Fire();
            }
            for (int i = 0; i < 120; ++i)  // fill up to the 500-particle cap
                for (auto& e : engines)
                    e->Update(1.0f / 60);
            int alive = 0;
            for (auto& e : engines)
                alive += e->GetParticlesAlive();
            Figures f = Run(context, seconds, [&] {
                for (auto& e : engines) {
                    e->Update(1.0f / 60);
                    e->Render();
                }
            });
            Report("particles", f, alive, "particle");
        }

        ball->Release();
    }
    return 0;
}
