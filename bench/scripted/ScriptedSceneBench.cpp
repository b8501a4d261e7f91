// A scripted scene against the plain program: N sprite elements (64 x 64, one
// alpha-blended picture) made by a Lua script, which moves and turns each one
// every frame (two bound calls per sprite) from a timer, drawn by the whole
// application (run loop, hover search, garbage collection, render pass); and a
// plain GL program drawing the same quads at the same places straight into the
// window. The two run in turns in child processes of their own, several rounds;
// printed: each one's median frames per second and the median of the rounds'
// ratios with the lowest and highest. Figures only; no pass or fail.
//
//   scripted_scene_bench [--sprites N] [--frames F] [--rounds R]
//
// Runs under whatever SDL_VIDEODRIVER says (offscreen by default).
#include "app/lua/EntryBindings.h"
#include "bench/support/BenchSupport.h"
#include "foundation/Log.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Application.h"
#include "platform/display/RawQuads.h"
#include "system/HGE_Impl.h"

#include <log4cplus/initializer.h>
#include <stb_image_write.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720, kSide = 64;
constexpr int kWarmFrames = 30;

struct Run {
    double fps = 0;
    double cpuMsPerFrame = 0;  // the main thread's
};

// Where sprite i (from 1) is in frame f (from 1), as the script computes it.
void place(int i, int f, float* x, float* y, float* angle)
{
    *x = static_cast<float>((i * 37 + f) % kWidth);
    *y = static_cast<float>((i * 53 + f / 2) % kHeight);
    *angle = static_cast<float>(i + f) * 0.01f;
}

std::string script(int sprites)
{
    // The timer fires once per frame, from the first frame on.
    return "local N = " + std::to_string(sprites) + R"lua(
local app = GetApplication()
local picture = CreateAnimationByTextureName("picture.png")
local sprites = {}
for i = 1, N do
    local s = CreateSprite()
    s:SetAnimation(picture)
    s:AttachTo(app)
    sprites[i] = s
end
local frame = 0
local tick = CreateTimer(0, function()
    frame = frame + 1
    local half = math.floor(frame / 2)
    for i = 1, N do
        local s = sprites[i]
        s:SetXY((i * 37 + frame) % 1280, (i * 53 + half) % 720)
        s:SetAngle((i + frame) * 0.01)
    end
end)
tick.cyclic = true
tick:AttachTo(app)
)lua";
}

// Times the run loop from the end of the warm-up to its last frame.
class BenchApp : public wf::Application {
public:
    BenchApp() { SetDesignSize(kWidth, kHeight); }
    void UpdateFrame(wf::RunLoop* loop, float dt) override
    {
        if (GetFrameCount() == kWarmFrames) {
            wall0 = bench::WallSeconds();
            cpu0 = bench::ThreadCpuSeconds();
        }
        wf::Application::UpdateFrame(loop, dt);
    }
    void RunLoopFinished(wf::RunLoop*) override
    {
        wall1 = bench::WallSeconds();
        cpu1 = bench::ThreadCpuSeconds();
    }
    double wall0 = 0, wall1 = 0, cpu0 = 0, cpu1 = 0;
};

// In a child process: the scripted scene. Writes "fps cpu-ms" to `out`.
int runScripted(const std::string& folder, int sprites, int frames, FILE* out)
{
    RegisterGameBindings(ScriptEngine::GetState().GetLuaState());
    auto* app = new BenchApp;
    app->GetSystem()->System_SetStateString(HGE_APPPATH, folder.c_str());
    app->SetAppFolder(folder);
    wf::TestSwitches switches;
    switches.frames = kWarmFrames + frames;
    switches.fixedDelta = 1.0f / 60.0f;
    app->SetTestSwitches(switches);
    if (!app->InitSystem()) {
        std::fprintf(stderr, "scripted_scene_bench: the application did not start\n");
        delete app;
        return 1;
    }
    app->GetSystem()->System_SetStateInt(HGE_FPS, HGEFPS_UNLIMITED);
    if (!ScriptEngine::DoString(script(sprites).c_str())) {
        std::fprintf(stderr, "scripted_scene_bench: the scene script failed (see Log.log)\n");
        delete app;
        return 1;
    }
    app->Run();
    const int measured = static_cast<int>(app->GetFrameCount()) - kWarmFrames;
    const double wall = app->wall1 - app->wall0;
    std::fprintf(out, "%f %f\n", measured / wall, (app->cpu1 - app->cpu0) * 1000.0 / measured);
    delete app;
    return 0;
}

// In a child process: the plain program, the same quads straight into the window.
int runPlain(int sprites, int frames, FILE* out)
{
    HGE_Impl* hge = bench::OpenWindow("scripted_scene_bench", kWidth, kHeight);
    if (!hge)
        return 1;
    std::vector<uint32_t> disc = bench::DiscPixels(kSide);
    std::unique_ptr<RawQuads> raw = CreateRawQuads();
    if (!raw->Init(kWidth, kHeight, sprites, reinterpret_cast<const uint8_t*>(disc.data()), kSide)) {
        std::fprintf(stderr, "scripted_scene_bench: the plain program did not start\n");
        hge->Release();
        return 1;
    }
    std::vector<float> centres(static_cast<size_t>(sprites) * 2), angles(sprites);
    double wall0 = 0, cpu0 = 0;
    for (int f = 1; f <= kWarmFrames + frames; ++f) {
        if (f == kWarmFrames + 1) {
            wall0 = bench::WallSeconds();
            cpu0 = bench::ThreadCpuSeconds();
        }
        for (int i = 1; i <= sprites; ++i)
            place(i, f, &centres[(i - 1) * 2], &centres[(i - 1) * 2 + 1], &angles[i - 1]);
        raw->DrawTurned(centres.data(), angles.data(), sprites, static_cast<float>(kSide));
        raw->FinishFrame();
        hge->Display()->SwapBuffers();
    }
    const double wall = bench::WallSeconds() - wall0, cpu = bench::ThreadCpuSeconds() - cpu0;
    std::fprintf(out, "%f %f\n", frames / wall, cpu * 1000.0 / frames);
    raw->Shutdown();
    hge->Release();
    return 0;
}

// Runs one program in a child process and reads its figures back.
bool measure(bool scripted, const std::string& folder, int sprites, int frames, Run* run)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        int code = scripted ? runScripted(folder, sprites, frames, out) : runPlain(sprites, frames, out);
        std::fclose(out);
        _exit(code);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    bool ok = std::fscanf(in, "%lf %lf", &run->fps, &run->cpuMsPerFrame) == 2;
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int sprites = 1000, frames = 300, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sprites"))
            sprites = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(10, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    log4cplus::Initializer logging;
    const std::string root = bench::HeadlessAppFolder("scripted-bench");
    if (root.empty())
        return 1;
    std::vector<uint32_t> disc = bench::DiscPixels(kSide);
    std::vector<unsigned char> rgba(disc.size() * 4);
    for (size_t i = 0; i < disc.size(); ++i) {
        rgba[i * 4] = static_cast<unsigned char>(disc[i] >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(disc[i] >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(disc[i]);
        rgba[i * 4 + 3] = static_cast<unsigned char>(disc[i] >> 24);
    }
    stbi_write_png((root + "picture.png").c_str(), kSide, kSide, 4, rgba.data(), kSide * 4);
    // Windowed at the design size, as the game ships; saves stay in the folder.
    if (FILE* ini = std::fopen((root + "app.ini").c_str(), "w")) {
        std::fputs("[SYSTEM]\nWindowed=1\n", ini);
        std::fclose(ini);
    }
    setenv("XDG_DATA_HOME", (root + "xdg").c_str(), 1);

    std::printf("scripted_scene_bench: %d sprites, %d frames after %d of warm-up, %d rounds, video driver %s\n",
                sprites, frames, kWarmFrames, rounds, getenv("SDL_VIDEODRIVER"));
    std::vector<double> scriptedFps, plainFps, ratios, scriptedCpu, plainCpu;
    int failures = 0;
    for (int r = 0; r < rounds; ++r) {
        Run scripted, plain;
        // The one that starts changes each round.
        bool ok = true;
        for (int k = 0; k < 2; ++k) {
            bool scriptedTurn = (k == 0) == (r % 2 == 0);
            ok = measure(scriptedTurn, root, sprites, frames, scriptedTurn ? &scripted : &plain) && ok;
        }
        if (!ok) {
            ++failures;
            continue;
        }
        std::printf("round %d: scripted %.1f fps (%.2f ms CPU a frame), plain %.1f fps (%.2f ms), ratio %.3f\n", r + 1,
                    scripted.fps, scripted.cpuMsPerFrame, plain.fps, plain.cpuMsPerFrame, scripted.fps / plain.fps);
        std::fflush(stdout);
        scriptedFps.push_back(scripted.fps);
        plainFps.push_back(plain.fps);
        scriptedCpu.push_back(scripted.cpuMsPerFrame);
        plainCpu.push_back(plain.cpuMsPerFrame);
        ratios.push_back(scripted.fps / plain.fps);
    }
    if (!ratios.empty()) {
        const bench::Spread ratio = bench::SpreadOf(ratios);
        std::printf("median: scripted %.1f fps (%.2f ms CPU a frame), plain %.1f fps (%.2f ms), ratio %.3f [%.3f, %.3f]\n",
                    bench::SpreadOf(scriptedFps).median, bench::SpreadOf(scriptedCpu).median,
                    bench::SpreadOf(plainFps).median, bench::SpreadOf(plainCpu).median, ratio.median, ratio.lowest,
                    ratio.highest);
    }
    std::system(("rm -rf '" + root + "'").c_str());
    shutdownLogging();
    return failures ? 1 : 0;
}
