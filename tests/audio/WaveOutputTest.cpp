// The real output path end to end: the manager opens the default device, which
// OpenAL's wave driver turns into a file. Runs in a process of its own because
// OpenAL reads its driver choice once, at its first device.
#include "SoundFixtures.h"
#include "audio/AudioManager.h"
#include "support/LogCapture.h"
#include <gtest/gtest.h>
#include <sndfile.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace audiotest;

namespace {

TEST(WaveOutputTest, TheManagerPlaysThroughTheDefaultDevice)
{
    test::TempDir dir;
    const std::string wave = dir.file("mix.wav");
    dir.write("alsoft.conf", "[wave]\nfile=" + wave + "\n");
    setenv("ALSOFT_CONF", dir.file("alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    ASSERT_TRUE(writeTone(dir.file("tone.ogg"), Format::Ogg, 2.0, 441.0, 0.5));

    wf::AudioManager* manager = wf::AudioManager::Instance();
    {
        test::LogCapture log;
        ASSERT_TRUE(manager->Init());
        EXPECT_TRUE(log.contains("Audio device initialization successful."));
    }
    ASSERT_TRUE(manager->addMusic("theme", dir.file("tone.ogg")));
    manager->PlayMusic("theme", false);
    // The wave driver writes in real time; a few frames of a game.
    for (int i = 0; i < 25; ++i) {
        manager->Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(manager->GetMusic("theme")->IsPlaying());
    manager->RemoveAll();
    manager->Shutdown();

    SF_INFO info{};
    SNDFILE* file = sf_open(wave.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr);
    std::vector<float> mix(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, mix.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(info.channels, 2);
    EXPECT_GT(info.frames, info.samplerate / 4);
    float top = 0.0f;
    for (float s : mix)
        top = std::max(top, std::fabs(s));
    EXPECT_NEAR(top, 0.5f, 0.02f);
}

}  // namespace
