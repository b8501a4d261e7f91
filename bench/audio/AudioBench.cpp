// Audio figures: the main thread's CPU time per frame with 32 tracks playing and
// fading (8 of them streamed music), and the time to add a 10-second effect.
// Prints figures only; nothing passes or fails on time.
#include "SoundFixtures.h"
#include "audio/AudioManagerImpl.h"
#include <log4cplus/initializer.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace audiotest;

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void report(const char* what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double s : samples)
        sum += s;
    std::printf("%-44s mean %8.4f  median %8.4f  p99 %8.4f  max %8.4f ms\n", what, sum / samples.size(),
                samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back());
}

}  // namespace

int main()
{
    log4cplus::Initializer logging;
    // Plays nothing unless told otherwise, so the figure does not need a speaker.
    setenv("ALSOFT_DRIVERS", "null", 0);

    const std::string dir = std::filesystem::temp_directory_path() / ("veyl-audio-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string effect = dir + "/effect.wav";
    const std::string music = dir + "/music.ogg";
    writeTone(effect, Format::Wav, 2.0, 660.0, 0.2);
    writeTone(music, Format::Ogg, 20.0, 220.0, 0.2);
    const Format formats[] = {Format::Wav, Format::Ogg, Format::Mp3};
    for (Format f : formats)
        writeTone(dir + "/long." + formatName(f), f, 10.0, 440.0, 0.3);

    wf::AudioManagerImpl manager;
    if (!manager.Init()) {
        std::printf("no audio device\n");
        return 1;
    }

    // Adding (opening and decoding) a 10-second stereo 44.1 kHz effect.
    for (Format f : formats) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "long" + std::to_string(i);
            const double t0 = wallMs();
            manager.addSound(name, dir + "/long." + formatName(f));
            times.push_back(wallMs() - t0);
            manager.RemoveSound(name);
        }
        report((std::string("add a 10 s effect (") + formatName(f) + ")").c_str(), times);
    }

    // 24 buffered effects and 8 streamed tracks, all fading in and out in turn.
    std::vector<wf::AudioTrack*> tracks;
    for (int i = 0; i < 24; ++i)
        tracks.push_back(manager.addSound("effect" + std::to_string(i), effect));
    for (int i = 0; i < 8; ++i)
        tracks.push_back(manager.addMusic("music" + std::to_string(i), music));
    for (wf::AudioTrack* t : tracks) {
        t->SetRepeat(true);
        t->SetFadeInOut(true);
        t->SetVolume(0.03f);
        t->Play();
    }

    const float dt = 1.0f / 60.0f;
    std::vector<double> cpu, wall;
    for (int frame = 0; frame < 600; ++frame) {
        const double c0 = threadCpuMs(), w0 = wallMs();
        // Every half second a quarter of the tracks turns around, so fades never stop.
        if (frame % 30 == 0) {
            for (size_t i = (frame / 30) % 4; i < tracks.size(); i += 4) {
                if (tracks[i]->IsPlaying())
                    tracks[i]->Stop();
                else
                    tracks[i]->Play();
            }
        }
        manager.Update(dt);
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(wallMs() - w0);
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    report("frame, 32 tracks fading (main-thread CPU)", cpu);
    report("frame, 32 tracks fading (wall)", wall);

    manager.RemoveAll();
    manager.Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
