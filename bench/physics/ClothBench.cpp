// What a cloth costs by grid size: the demo's settings (density 1, damping 0.5,
// springs of 8 Hz at ratio 0.3, length factor 1, top row welded, the demo's
// wind) over a picture of P x P pixels, run for F frames of D seconds (1/60). Printed per
// grid: the bodies, the build time, the median and slowest frame, the heap in
// use after the build and at its highest, and Box2D's proxy and contact counts.
// Each grid runs in a child process under an address-space cap of M MiB, so a
// grid that dies (or exceeds the cap) is reported and the rest still run.
//
//   cloth_bench [--frames F] [--dt D] [--picture P] [--cap M] [--grids 8,16,32]
//   cloth_bench --unchecked ...   also grids beyond the engine's bound
//
// The engine's bound comes from these figures: game/physics/PhysicsLimits.h.
#include "bench/support/BenchSupport.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/Pointer.h"
#include "PhysicsTestSupport.h"
#include "game/physics/PhysCloth.h"

#include <box2d/box2d.h>
#include <log4cplus/initializer.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

double heapMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// One grid, in this (child) process; prints one line.
void runGrid(int grid, int picture, int frames, float dt)
{
    ph::AutoreleasePool pool;
    const physics_test::Picture image(picture, picture);
    const double heap0 = heapMiB();
    const double b0 = bench::ThreadCpuSeconds();
    ph::Pointer<gf::PhysCloth> cloth(
        new gf::PhysCloth(image.get(), grid, grid, 1.0f, 0.5f, 8.0f, 0.3f, 1.0f, true));
    cloth->Release();
    const double buildMs = (bench::ThreadCpuSeconds() - b0) * 1e3;
    if (!cloth->GetWorld()) {
        std::printf("%5d x %-5d refused by the engine (see its log line)\n", grid, grid);
        return;
    }
    cloth->applyWind(1.0f, 0.0f, 2.0f, 0.5f, 1.0f);
    const double built = heapMiB() - heap0;
    double peak = built;
    std::vector<double> ms;
    ms.reserve(frames);
    for (int f = 0; f < frames; ++f) {
        ph::AutoreleasePool framePool;
        const double t0 = bench::ThreadCpuSeconds();
        cloth->update(dt);
        ms.push_back((bench::ThreadCpuSeconds() - t0) * 1e3);
        peak = std::max(peak, heapMiB() - heap0);
    }
    const bench::Spread s = bench::SpreadOf(ms);
    std::printf("%5d x %-5d %7d bodies  build %8.1f ms  frame median %9.2f ms  slowest %9.2f ms  heap %8.1f MiB"
                "  peak %8.1f MiB  proxies %d  contacts %d\n",
                grid, grid, grid * grid, buildMs, s.median, s.highest, built, peak,
                cloth->GetWorld()->GetProxyCount(), cloth->GetWorld()->GetContactCount());
}

std::vector<int> gridsFrom(const char* text)
{
    std::vector<int> grids;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        grids.push_back(std::atoi(item.c_str()));
    return grids;
}

std::string textOption(int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    const int frames = static_cast<int>(bench::OptionValue(argc, argv, "--frames", 600));
    const int picture = static_cast<int>(bench::OptionValue(argc, argv, "--picture", 128));
    const float dt = static_cast<float>(bench::OptionValue(argc, argv, "--dt", 1.0 / 60.0));
    const double capMiB = bench::OptionValue(argc, argv, "--cap", 4096);
    const std::vector<int> grids = gridsFrom(textOption(argc, argv, "--grids", "8,16,24,32,48,64").c_str());
    std::printf("cloth of the demo's settings over a %d x %d picture, %d frames of %.4f s, cap %.0f MiB\n", picture,
                picture, frames, dt, capMiB);
    for (int grid : grids) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            rlimit cap;
            cap.rlim_cur = cap.rlim_max = static_cast<rlim_t>(capMiB * 1024.0 * 1024.0);
            setrlimit(RLIMIT_AS, &cap);
            runGrid(grid, picture, frames, dt);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            std::printf("%5d x %-5d died of signal %d (%s)\n", grid, grid, WTERMSIG(status), strsignal(WTERMSIG(status)));
        else if (WEXITSTATUS(status) != 0)
            std::printf("%5d x %-5d ended with status %d\n", grid, grid, WEXITSTATUS(status));
    }
    return 0;
}
