// Quad benchmark: N textured, alpha-blended 64x64 quads per frame at 1280x720
// through Gfx_RenderQuad, then the same quads from a raw GL program with one draw
// call (the machine's limit). The two take turns in short rounds, so load from
// elsewhere on the machine falls on both alike; the ratio printed is the median
// of the rounds' ratios, with their spread. Prints figures only.
//
//   quad_bench [--seconds S] [--rounds R] [--long S] [N ...]
//
// S: seconds measured per N and program (default 5), in R rounds (default 5);
// --long: a run of that many seconds at 10,000 quads watching the resident memory
// (default 20, 0 skips it).
#include "bench/support/BenchSupport.h"
#include "platform/display/RawQuads.h"
#include "system/HGE_Impl.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the engine and the raw program, so both cover the same number of pixels.
constexpr int kWidth = 1280, kHeight = 720, kQuad = 64;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The second field of statm is the resident set in pages. With 4096-byte pages each counts 4 KB,
// so 25,000 pages give 100,000 KB. A missing or unreadable file gives 0.
long ResidentKb()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The highest resident size since the process started, in KB on Linux. It does not fall when
// memory is freed, so it includes the raw program's share too.
long PeakKb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Gives x, y pairs from a linear congruential generator with a fixed seed, so each run of the
// benchmark draws the same picture and both programs share the positions. The unsigned product
// wraps by design.
std::vector<float> Corners(int n)
{
    std::vector<float> c(static_cast<size_t>(n) * 2);
    uint32_t s = 12345;
    for (float& v : c) {
        s = s * 214013u + 2531011u;
        // Takes 15 of the upper bits, as the low bits of such a generator repeat with short
        // periods. The first step gives s = 2644521496, whose upper half is 40352, masked to 7584.
        v = static_cast<float>((s >> 16) & 0x7FFF);
    }
    for (int i = 0; i < n; ++i) {
        // Keeps the whole quad on screen: x stays below 1216 and y below 656. The first x, 7584,
        // becomes 288. Clipped quads would cost less to fill and blur the comparison.
        c[i * 2] = std::fmod(c[i * 2], float(kWidth - kQuad));
        c[i * 2 + 1] = std::fmod(c[i * 2 + 1], float(kHeight - kQuad));
    }
    return c;
}

// Totals over every measured frame of one kind and one N.
struct Figures {
    int frames = 0;
    double seconds = 0;
    double submitNs = 0;  // engine: Gfx_RenderQuad calls; raw: fill, upload and draw call
    double deviceNs = 0;  // engine: inside the device's draw calls; raw: vertex fill alone
    double draws = 0;
    double cpuNs = 0;  // the main thread's CPU time over the whole frames
    // Gives 0 when nothing was measured, which main uses to leave out the ratio when the raw
    // program did not run.
    double Fps() const { return seconds > 0 ? frames / seconds : 0; }
    void Add(const Figures& o)
    {
        frames += o.frames;
        seconds += o.seconds;
        submitNs += o.submitNs;
        deviceNs += o.deviceNs;
        draws += o.draws;
        cpuNs += o.cpuNs;
    }
};

// Uses the first n pairs of corners, which must hold at least 2 * n floats. A smaller N therefore
// draws a subset of the quads of a larger one.
std::vector<hgeQuad> MakeQuads(HTEXTURE tex, const std::vector<float>& corners, int n)
{
    std::vector<hgeQuad> quads(n);
    for (int i = 0; i < n; ++i) {
        hgeQuad& q = quads[i];
        hgeQuadInit(q);
        q.tex = tex;
        q.blend = BLEND_DEFAULT;
        float x = corners[i * 2], y = corners[i * 2 + 1];
        // The corners go round the quad, with texture coordinates from 0 to 1 over 64 pixels, so
        // the 64x64 texture maps one texel to a pixel. White leaves its colours unchanged.
        q.v[0] = {x, y, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0};
        q.v[1] = {x + kQuad, y, 0.5f, 0xFFFFFFFF, 1, 0, 0, 0};
        q.v[2] = {x + kQuad, y + kQuad, 0.5f, 0xFFFFFFFF, 1, 1, 0, 0};
        q.v[3] = {x, y + kQuad, 0.5f, 0xFFFFFFFF, 0, 1, 0, 0};
    }
    return quads;
}

// Draws and presents one frame through the engine. A null f draws without recording, for warm-up.
void EngineFrame(HGE_Impl* hge, const std::vector<hgeQuad>& quads, Figures* f)
{
    uint64_t draws0 = hge->DebugDrawCalls();
    if (!hge->Gfx_BeginScene()) {
        std::fprintf(stderr, "quad_bench: %s\n", hge->System_GetErrorMessage());
        return;
    }
    hge->Gfx_Clear(0xFF000000);
    // The device time is read around the same loop as the clock. The batching figure is submit
    // minus device, so the two must cover the same span.
    uint64_t device0 = hge->DebugDeviceNs();
    auto t0 = Clock::now();
    for (const hgeQuad& q : quads)
        hge->Gfx_RenderQuad(&q);
    auto t1 = Clock::now();
    uint64_t device1 = hge->DebugDeviceNs();
    hge->Gfx_EndScene();
    if (f) {
        f->submitNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        f->deviceNs += double(device1 - device0);
        // Counted after Gfx_EndScene, so a last batch flushed there is included, although its time
        // is not part of submitNs.
        f->draws += double(hge->DebugDrawCalls() - draws0);
    }
}

// Warms up with two unrecorded frames, then draws until the time is over and at least three frames
// are done, so that slow sizes still give a figure. Results are added to f, which is not reset.
// Wall and CPU time span whole frames, unlike the submit time.
void RunEngine(HGE_Impl* hge, const std::vector<hgeQuad>& quads, double seconds, Figures& f)
{
    for (int i = 0; i < 2; ++i)
        EngineFrame(hge, quads, nullptr);
    auto start = Clock::now();
    double cpu0 = bench::ThreadCpuSeconds();
    int frames = 0;
    while (Seconds(Clock::now() - start) < seconds || frames < 3) {
        EngineFrame(hge, quads, &f);
        ++frames;
    }
    f.frames += frames;
    f.seconds += Seconds(Clock::now() - start);
    f.cpuNs += (bench::ThreadCpuSeconds() - cpu0) * 1e9;
}

// The counterpart of EngineFrame. It draws the quads in one call, so draws grows by exactly one,
// and presents through the same display as the engine. The fill time is a part of the submit time
// here.
void RawFrame(RawQuads& raw, IDisplay* display, const std::vector<float>& corners, int n, Figures* f)
{
    raw.Draw(corners.data(), n, kQuad);
    raw.FinishFrame();
    display->SwapBuffers();
    if (f) {
        f->submitNs += raw.LastSubmitNs();
        f->deviceNs += raw.LastFillNs();
        f->draws += 1;
    }
}

// Keeps the warm-up, the stopping rule and the clocks of RunEngine. A change to one must be made
// in the other, or the ratio no longer compares like with like.
void RunRaw(RawQuads& raw, IDisplay* display, const std::vector<float>& corners, int n, double seconds, Figures& f)
{
    for (int i = 0; i < 2; ++i)
        RawFrame(raw, display, corners, n, nullptr);
    auto start = Clock::now();
    double cpu0 = bench::ThreadCpuSeconds();
    int frames = 0;
    while (Seconds(Clock::now() - start) < seconds || frames < 3) {
        RawFrame(raw, display, corners, n, &f);
        ++frames;
    }
    f.frames += frames;
    f.seconds += Seconds(Clock::now() - start);
    f.cpuNs += (bench::ThreadCpuSeconds() - cpu0) * 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 5, longSeconds = 20;
    int rounds = 5;
    std::vector<int> counts;
    // Options need a following value; one standing last falls through to atoi, gives 0 and is
    // ignored. Rounds are raised to at least 1 because the time per program is divided by them.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--long") && i + 1 < argc)
            longSeconds = std::atof(argv[++i]);
        else if (std::atoi(argv[i]) > 0)
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty())
        counts = {1000, 10000, 50000};
    // Starts at 10,000 even if only smaller sizes are asked for, because the long run takes that
    // many quads from the same corners.
    int maxCount = 10000;
    for (int c : counts)
        maxCount = std::max(maxCount, c);

    // The window comes first: the raw program draws into it and swaps the engine's display.
    HGE_Impl* hge = bench::OpenWindow("quad_bench", kWidth, kHeight);
    if (!hge)
        return 1;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::printf("quad benchmark, %dx%d, %dx%d textured alpha-blended quads, video driver %s\n", kWidth, kHeight, kQuad,
                kQuad, driver ? driver : "(default)");

    // Both programs get the same disc pixels, so blending costs are alike. The copy writes 64 x 64
    // values back to back into the locked texture.
    std::vector<uint32_t> disc = bench::DiscPixels(kQuad);
    HTEXTURE tex = hge->Texture_Create(kQuad, kQuad);
    std::copy(disc.begin(), disc.end(), hge->Texture_Lock(tex, false));
    hge->Texture_Unlock(tex);
    std::vector<float> corners = Corners(maxCount);

    std::unique_ptr<RawQuads> raw = CreateRawQuads();
    if (!raw->Init(kWidth, kHeight, maxCount, reinterpret_cast<const uint8_t*>(disc.data()), kQuad)) {
        std::fprintf(stderr, "quad_bench: the raw GL program did not start\n");
        return 1;
    }

    // Engine and raw program take turns, the one that starts changing each round.
    const bool withRaw = !std::getenv("QUAD_BENCH_NO_RAW");
    std::vector<Figures> engine(counts.size()), limit(counts.size());
    std::vector<std::vector<double>> engineFps(counts.size()), rawFps(counts.size()), ratios(counts.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < counts.size(); ++i) {
            std::vector<hgeQuad> quads = MakeQuads(tex, corners, counts[i]);
            Figures e, l;
            // The engine goes first in rounds 0, 2, 4 and second in 1, 3, so neither always runs
            // on a machine the other has just warmed. With the defaults each turn lasts 5 / 5 = 1
            // second.
            if (r % 2 == 0)
                RunEngine(hge, quads, seconds / rounds, e);
            if (withRaw)
                RunRaw(*raw, hge->Display(), corners, counts[i], seconds / rounds, l);
            if (r % 2 == 1)
                RunEngine(hge, quads, seconds / rounds, e);
            engineFps[i].push_back(e.Fps());
            rawFps[i].push_back(l.Fps());
            // The ratio is taken within a round because load slows both alike: 300 against 600 fps
            // and 150 against 300 both give 0.5.
            if (l.Fps() > 0)
                ratios[i].push_back(e.Fps() / l.Fps());
            engine[i].Add(e);
            limit[i].Add(l);
        }
    // From here on only the engine draws, so the memory run below watches it alone.
    raw->Shutdown();

    std::printf("%d rounds of %.2f s per program and size; fps and ratio: median of the rounds [lowest, highest]\n",
                rounds, seconds / rounds);
    std::printf("%8s %10s %10s %21s %9s %9s %10s %10s %7s %11s %11s\n", "quads", "engine", "raw", "ratio",
                "engine", "raw", "submit", "batching", "flushes", "raw submit", "raw fill");
    std::printf("%8s %10s %10s %21s %9s %9s %10s %10s %7s %11s %11s\n", "", "fps", "fps", "", "CPU ms", "CPU ms",
                "ns/quad", "ns/quad", "/frame", "ns/quad", "ns/quad");
    for (size_t i = 0; i < counts.size(); ++i) {
        const Figures& e = engine[i];
        const Figures& l = limit[i];
        // Per-quad figures divide by the quads drawn over all rounds: 300 frames of 10,000 make
        // 3,000,000, so 0.6 s of submitting is 200 ns each. The max keeps the raw divisions
        // defined when no raw frame ran.
        double quads = double(e.frames) * counts[i], rawQuads = double(std::max(1, l.frames)) * counts[i];
        const bench::Spread ratio = bench::SpreadOf(ratios[i]);
        char ratioText[32];
        std::snprintf(ratioText, sizeof ratioText, "%.3f [%.3f, %.3f]", ratio.median, ratio.lowest, ratio.highest);
        std::printf("%8d %10.1f %10.1f %21s %9.2f %9.2f %10.1f %10.1f %7.1f %11.1f %11.1f\n", counts[i],
                    bench::SpreadOf(engineFps[i]).median, bench::SpreadOf(rawFps[i]).median, ratioText, e.cpuNs / e.frames / 1e6,
                    l.cpuNs / std::max(1, l.frames) / 1e6, e.submitNs / quads, (e.submitNs - e.deviceNs) / quads,
                    e.draws / e.frames, l.submitNs / rawQuads, l.deviceNs / rawQuads);
    }
    std::printf("CPU ms: the main thread's CPU time per frame; submit: time in Gfx_RenderQuad calls, the device's\n"
                "included; batching: the same without the time inside the device; flushes: the layer's batch\n"
                "flushes (runs of the same state join into one draw in the device); raw submit: vertex fill,\n"
                "upload and the one draw call.\n");

    // The first second lets buffers and driver caches reach their size before the starting value
    // is read, so that growth afterwards points to memory kept from frame to frame.
    if (longSeconds > 0) {
        std::vector<hgeQuad> quads = MakeQuads(tex, corners, 10000);
        Figures ignored;
        RunEngine(hge, quads, 1.0, ignored);
        long before = ResidentKb();
        RunEngine(hge, quads, longSeconds, ignored);
        long after = ResidentKb();
        std::printf("memory over %.0f s at 10,000 quads (%d frames): resident %ld KB after a warm-up second, "
                    "%ld KB at the end (%+ld KB)\n",
                    longSeconds, ignored.frames, before, after, after - before);
    }
    std::printf("peak resident memory: %ld KB\n", PeakKb());

    // The texture belongs to the engine, so it is freed before the engine is released.
    hge->Texture_Free(tex);
    hge->Release();
    return 0;
}
