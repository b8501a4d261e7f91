// Frame figures of the whole application, headless: the run loop with its
// update, hover search, input, garbage collection, render pass and present, over
// an empty scene and over 10,000 sprite elements (64 x 64, one texture, still).
// Prints frames per second and the main thread's CPU time per frame; no pass or
// fail. Each scene runs in a child process of its own (the application, its Lua
// state and window are process-wide). Runs under whatever SDL_VIDEODRIVER says
// (offscreen by default).
#include "bench/support/BenchSupport.h"
#include "foundation/Log.h"
#include "framework/application/Application.h"
#include "render/Sprite.h"
#include "scene/SpriteElement.h"
#include "system/HGE.h"

#include <log4cplus/initializer.h>
#include <stb_image_write.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 300;

// Measures the run loop from its first frame to its last.
class BenchApp : public wf::Application {
public:
    BenchApp() { SetDesignSize(1280, 720); }
    void RunLoopStarted(wf::RunLoop*) override
    {
        wall0 = bench::WallSeconds();
        cpu0 = bench::ThreadCpuSeconds();
    }
    void RunLoopFinished(wf::RunLoop*) override
    {
        wall1 = bench::WallSeconds();
        cpu1 = bench::ThreadCpuSeconds();
    }
    double wall0 = 0, wall1 = 0, cpu0 = 0, cpu1 = 0;
};

// Runs in a child that ends with _exit: log4cplus belongs to the parent.
int runScene(const std::string& folder, int sprites)
{
    auto* app = new BenchApp;
    app->GetSystem()->System_SetStateString(HGE_APPPATH, folder.c_str());
    app->GetSystem()->System_SetStateString(HGE_INIFILE, nullptr);
    wf::TestSwitches switches;
    switches.frames = kFrames;
    switches.fixedDelta = 1.0f / 60.0f;
    app->SetTestSwitches(switches);
    if (!app->InitSystem()) {
        std::fprintf(stderr, "frame_bench: the application did not start\n");
        delete app;
        return 1;
    }
    for (int i = 0; i < sprites; ++i) {
        auto* element = new wf::SpriteElement;
        pr::Animation* picture = new pr::Animation("picture.png");
        element->SetAnimation(picture);
        picture->Release();
        element->SetXY(static_cast<float>((i * 37) % 1280), static_cast<float>((i * 53) % 720));
        app->Add(element);
        element->Release();
    }
    app->Run();
    const double wall = app->wall1 - app->wall0;
    const double cpu = app->cpu1 - app->cpu0;
    const int64_t frames = app->GetFrameCount();
    std::printf("%-22s %8.1f fps %10.3f ms CPU per frame (%lld frames)\n",
                sprites ? "10,000 sprite elements" : "empty scene", frames / wall, cpu * 1000.0 / frames,
                static_cast<long long>(frames));
    std::fflush(stdout);
    delete app;
    return 0;
}

}  // namespace

int main()
{
    log4cplus::Initializer logging;
    const std::string root = bench::HeadlessAppFolder("frame-bench");
    if (root.empty())
        return 1;
    std::vector<unsigned char> rgba(64 * 64 * 4, 200);
    stbi_write_png((root + "picture.png").c_str(), 64, 64, 4, rgba.data(), 64 * 4);

    std::printf("frame_bench: %d frames per scene, video driver %s\n", kFrames, getenv("SDL_VIDEODRIVER"));
    std::fflush(stdout);  // a child must not print it again
    int failures = 0;
    for (int sprites : {0, 10000}) {
        pid_t pid = fork();
        if (pid == 0)
            _exit(runScene(root, sprites));
        int status = 0;
        waitpid(pid, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::system(("rm -rf '" + root + "'").c_str());
    shutdownLogging();
    return failures ? 1 : 0;
}
