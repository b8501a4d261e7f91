// The audio manager and its tracks. Most cases run over a recording device whose
// streams note every call, so fades and volumes are checked exactly; a few run
// over a loopback device and read the rendered samples.
#include "RecordingDevice.h"
#include "SoundFixtures.h"
#include "audio/AudioManagerImpl.h"
#include "foundation/FileSystem.h"
#include "support/LogCapture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>

using namespace audiotest;

namespace {

// Drives the audio manager through its public calls and its per-frame Update, then checks what
// reached the streams behind the tracks. Most cases share this fixture: a tone is written, tracks
// are added from it, and each stream is found by the order in which its track was added. Volume
// changes and fades move on as Update is called, so a case sets something up, runs some frames and
// then reads the stream. The cases after the fixture's own build their managers themselves, over
// no device or over a loopback device that really mixes.
class AudioManagerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so stream numbering starts at 0 again every
    // time. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(writeTone(dir.file("tone.wav"), Format::Wav, 0.1));
        device = std::make_shared<RecordingDevice>();
        ASSERT_TRUE(manager.InitWithDevice(device));
    }

    // The stream behind the n-th track added.
    std::shared_ptr<RecordingStream> stream(size_t n) { return device->streams.at(n).lock(); }

    // Runs `seconds` of frames of `dt` through the manager.
    void run(float seconds, float dt = 1.0f / 60.0f)
    {
        // The small margin absorbs float drift in the summed steps. One second at 1/60 must give
        // 60 updates, not a 61st because the sum ended a hair below 1.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            manager.Update(dt);
    }

    // Members are destroyed in reverse order, so the manager goes first, while the device pointer
    // and the folder still exist.
    test::TempDir dir;
    std::shared_ptr<RecordingDevice> device;
    wf::AudioManagerImpl manager;
};

TEST_F(AudioManagerTest, EachBankOpensItsKindOfSound)
{
    // The four adds make streams 0 to 3 in this order, which is how the list of flags below is
    // read: music alone is streamed.
    EXPECT_TRUE(manager.addSound("s", dir.file("tone.wav")));
    EXPECT_TRUE(manager.addMusic("m", dir.file("tone.wav")));
    EXPECT_TRUE(manager.addVoice("v", dir.file("tone.wav")));
    EXPECT_TRUE(manager.addAmbient("a", dir.file("tone.wav")));
    EXPECT_EQ(device->streamed, (std::vector<bool>{false, true, false, false}));
    // Music repeats from the start; the others until told.
    EXPECT_TRUE(manager.GetMusic("m")->GetRepeat());
    // The repeat setting has already reached the stream although the track was never played.
    EXPECT_TRUE(stream(1)->repeat);
    EXPECT_FALSE(manager.GetSound("s")->GetRepeat());
    // Each bank is its own namespace.
    EXPECT_EQ(manager.GetSound("m"), nullptr);
    // The name is taken, so the path that does not exist is not used and the existing track comes
    // back.
    EXPECT_EQ(manager.GetVoice("v"), manager.addVoice("v", "elsewhere.wav"));
}

TEST_F(AudioManagerTest, AddingANameTwiceKeepsTheFirstTrack)
{
    wf::AudioTrack* first = manager.addSound("click", dir.file("tone.wav"));
    ASSERT_TRUE(first);
    // Opening the missing file would give null. Getting the first track back, with still one
    // stream on the device, shows that the name is looked up before any file is opened.
    EXPECT_EQ(manager.addSound("click", dir.file("missing.wav")), first);
    EXPECT_EQ(device->streams.size(), 1u);
    // The result is the number of tracks removed, so removing the same name again gives 0 and is
    // no error.
    EXPECT_EQ(manager.RemoveSound("click"), 1);
    EXPECT_EQ(manager.RemoveSound("click"), 0);
    EXPECT_EQ(manager.GetSound("click"), nullptr);
}

TEST_F(AudioManagerTest, MissingOrBrokenFilesGiveNoTrack)
{
    // The file starts with the Ogg page marker, so it gets past a check of its first bytes and has
    // to fail later, in the decoding.
    dir.write("broken.ogg", "OggS but nothing after it");
    test::LogCapture log;
    EXPECT_EQ(manager.addSound("a", dir.file("missing.wav")), nullptr);
    EXPECT_EQ(manager.addMusic("b", dir.file("broken.ogg")), nullptr);
    // A failed add must not leave its name behind in the bank.
    EXPECT_EQ(manager.GetSound("a"), nullptr);
    EXPECT_EQ(manager.GetMusic("b"), nullptr);
    EXPECT_TRUE(log.contains("missing.wav"));
    EXPECT_TRUE(log.contains("broken.ogg"));
}

TEST_F(AudioManagerTest, PathsStartAtTheFileSystemRootAndAreReadTheWindowsWay)
{
    std::filesystem::create_directory(dir.file("Sounds"));
    ASSERT_TRUE(writeTone(dir.file("Sounds/Click.wav"), Format::Wav, 0.1));
    ph::FileSystem* files = ph::FileSystem::instance();
    // The file system object is shared by the whole process, so the old root is kept and put back
    // at the end. The checks in between are EXPECTs because a failing ASSERT would return before
    // the root is restored.
    const ph::string root = files->root();
    files->setRoot(dir.path());
    // Both the folder and the file differ in case from what is on disk, and the separator is a
    // backslash; the lookup has to bridge all three.
    EXPECT_TRUE(manager.addSound("click", "sounds\\CLICK.WAV"));
    EXPECT_TRUE(manager.addSound("tone", "tone.wav"));
    files->setRoot(root);
}

TEST_F(AudioManagerTest, TrackVolumeTimesBankVolumeReachesTheStream)
{
    wf::AudioTrack* track = manager.addVoice("line", dir.file("tone.wav"));
    track->SetVolume(0.5f);
    manager.SetVoiceVolume(0.5f);
    // Play sends the product at once, 0.5 * 0.5 = 0.25, without waiting for a frame.
    track->Play();
    EXPECT_FLOAT_EQ(stream(0)->volume, 0.25f);
    manager.SetVoiceVolume(1.0f);
    EXPECT_FLOAT_EQ(stream(0)->volume, 0.25f);  // not before the next frame
    // Update picks up the new bank volume: 0.5 * 1.0 = 0.5.
    manager.Update(0.016f);
    EXPECT_FLOAT_EQ(stream(0)->volume, 0.5f);
    // Other banks' volumes do not touch it.
    manager.SetSoundVolume(0.0f);
    manager.Update(0.016f);
    EXPECT_FLOAT_EQ(stream(0)->volume, 0.5f);
}

TEST_F(AudioManagerTest, UnchangedVolumesCostNoCallIntoTheStream)
{
    wf::AudioTrack* track = manager.addSound("s", dir.file("tone.wav"));
    track->Play();
    // Counted after Play, which may set the volume itself. The sixty updates that follow must add
    // no call, as the product of the volumes stays the same.
    const int calls = stream(0)->volumeCalls;
    run(1.0f);
    EXPECT_EQ(stream(0)->volumeCalls, calls);
}

TEST_F(AudioManagerTest, VolumesAreClamped)
{
    const struct {
        // NaN compares false with everything and so slips through a plain min/max clamp; it has to
        // come out as 0.
        float in, out;
    } cases[] = {{0.3f, 0.3f}, {2.0f, 1.0f}, {-0.5f, 0.0f}, {std::nanf(""), 0.0f}, {-INFINITY, 0.0f}};
    wf::AudioTrack* track = manager.addSound("s", dir.file("tone.wav"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        manager.SetMusicVolume(c.in);
        manager.SetSoundVolume(c.in);
        manager.SetVoiceVolume(c.in);
        manager.SetAmbientVolume(c.in);
        track->SetVolume(c.in);
        EXPECT_EQ(manager.GetMusicVolume(), c.out);
        EXPECT_EQ(manager.GetSoundVolume(), c.out);
        EXPECT_EQ(manager.GetVoiceVolume(), c.out);
        EXPECT_EQ(manager.GetAmbientVolume(), c.out);
        EXPECT_EQ(track->GetVolume(), c.out);
    }
}

// The level depends on the time passed, not on the number of frames. At a volume of 0.8, steps of
// 0.25 s give 0.2, 0.4, 0.6 and 0.8, while a single step of 1.2 s lands on 0.8 without
// overshooting.
TEST_F(AudioManagerTest, FadeInRisesLinearlyOverOneSecondAtAnyFrameRate)
{
    const struct {
        const char* name;
        float dt;
    } rates[] = {{"60 fps", 1.0f / 60.0f}, {"4 fps", 0.25f}, {"one long frame", 1.2f}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.name);
        wf::AudioManagerImpl m;
        auto dev = std::make_shared<RecordingDevice>();
        m.InitWithDevice(dev);
        wf::AudioTrack* track = m.addAmbient("wind", dir.file("tone.wav"));
        track->SetVolume(0.8f);
        track->SetFadeInOut(true);
        track->Play();
        auto s = dev->streams[0].lock();
        // Silent from the moment of Play, before any update, so that no full-volume sound is heard
        // ahead of the fade.
        EXPECT_EQ(s->volume, 0.0f);
        float t = 0.0f;
        while (t < 1.5f) {
            m.Update(rate.dt);
            t += rate.dt;
            // The tolerance counts a sum of steps that ends just below one second as a finished
            // fade.
            const float expected = t >= 1.0f - 1e-5f ? 0.8f : 0.8f * t;
            EXPECT_NEAR(s->volume, expected, 1e-4f) << "at " << t;
        }
    }
}

TEST_F(AudioManagerTest, FadeOutEndsStoppedAndRewound)
{
    wf::AudioTrack* track = manager.addMusic("theme", dir.file("tone.wav"));
    track->SetFadeInOut(true);
    track->Play();
    run(1.0f);
    // A place other than 0, so that the rewind at the end can be told from a stream that never
    // moved.
    stream(0)->position = 5000;
    track->Stop();
    EXPECT_TRUE(track->IsPlaying());  // still audible while it fades
    run(0.5f);
    // The tolerance of 0.02 is a little more than one frame's step of 1/60.
    EXPECT_NEAR(stream(0)->volume, 0.5f, 0.02f);
    run(0.5f + 1.0f / 60.0f);  // sixty float steps of 1/60 leave a hair of the second
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(stream(0)->position, 0);
    EXPECT_FALSE(stream(0)->repeat);
}

TEST_F(AudioManagerTest, StopWithoutFadeStopsAtOnceAndRewinds)
{
    wf::AudioTrack* track = manager.addSound("s", dir.file("tone.wav"));
    // Sounds do not repeat by default, so it is turned on here to show that Stop clears it on the
    // stream.
    track->SetRepeat(true);
    track->Play();
    stream(0)->position = 700;
    track->Stop();
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(stream(0)->position, 0);
    EXPECT_FALSE(stream(0)->repeat);
}

TEST_F(AudioManagerTest, PauseThenPlayContinuesAndStopLeavesAPausedTrackAlone)
{
    wf::AudioTrack* track = manager.addVoice("line", dir.file("tone.wav"));
    track->Play();
    stream(0)->position = 1234;
    // The track notes the position itself when it pauses. Play later puts 1234 back even though
    // the stream has moved to 99 meanwhile.
    track->Pause();
    EXPECT_FALSE(track->IsPlaying());
    stream(0)->position = 99;  // whatever the stream does meanwhile
    // Stop on a paused track must not rewind it, or the place to continue from would be lost.
    track->Stop();
    EXPECT_EQ(stream(0)->resets, 0);
    track->Play();
    EXPECT_TRUE(track->IsPlaying());
    EXPECT_EQ(stream(0)->position, 1234);
}

TEST_F(AudioManagerTest, PositionIsInSecondsOfTheSourceRate)
{
    wf::AudioTrack* track = manager.addSound("s", dir.file("tone.wav"));  // 44100 Hz
    // 88200 frames / 44100 frames per second = 2 seconds.
    stream(0)->position = 88200;
    EXPECT_FLOAT_EQ(track->GetPosition(), 2.0f);
}

TEST_F(AudioManagerTest, PauseAllStopsExactlyThePlayingTracksAndResumeAllRestartsThem)
{
    manager.addSound("a", dir.file("tone.wav"))->Play();
    manager.addMusic("b", dir.file("tone.wav"))->Play();
    // Added but not played: ResumeAll must restart what PauseAll stopped, and this track was not
    // among it.
    manager.addVoice("c", dir.file("tone.wav"));
    manager.addAmbient("d", dir.file("tone.wav"))->Play();
    stream(0)->position = 10;
    stream(1)->position = 20;

    manager.PauseAll();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(stream(i)->playing) << i;
    EXPECT_EQ(stream(0)->position, 10);
    EXPECT_EQ(stream(1)->position, 20);

    manager.ResumeAll();
    EXPECT_TRUE(stream(0)->playing);
    EXPECT_TRUE(stream(1)->playing);
    EXPECT_FALSE(stream(2)->playing);
    EXPECT_TRUE(stream(3)->playing);
    EXPECT_EQ(stream(0)->position, 10);

    manager.ResumeAll();  // nothing left suspended
    // Two plays: the first Play and the first ResumeAll. The second ResumeAll finds nothing to
    // restart.
    EXPECT_EQ(stream(0)->plays, 2);
}

TEST_F(AudioManagerTest, PlayMusicCrossFadesAndRestartsTheSameTrack)
{
    wf::AudioTrack* a = manager.addMusic("a", dir.file("tone.wav"));
    wf::AudioTrack* b = manager.addMusic("b", dir.file("tone.wav"));
    manager.PlayMusic("b", false);
    run(2.0f);
    EXPECT_EQ(manager.GetCurrentMusic(), b);

    // The old music fades out while the new one fades in, so half a second later both stand near
    // 0.5.
    manager.PlayMusic("a", true);
    EXPECT_EQ(manager.GetCurrentMusic(), a);
    EXPECT_EQ(stream(0)->volume, 0.0f);
    run(0.5f);
    EXPECT_NEAR(stream(0)->volume, 0.5f, 0.02f);
    EXPECT_NEAR(stream(1)->volume, 0.5f, 0.02f);
    // Brings the total to 1.05 s, past the one-second fade, so that rounding in the steps cannot
    // leave it unfinished.
    run(0.55f);
    EXPECT_FLOAT_EQ(stream(0)->volume, 1.0f);
    EXPECT_FALSE(b->IsPlaying());

    // The same music again without fade starts over at once, at full volume.
    stream(0)->position = 30000;
    manager.PlayMusic("a", false);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_EQ(stream(0)->position, 0);
    EXPECT_FLOAT_EQ(stream(0)->volume, 1.0f);

    // Unknown names change nothing.
    manager.PlayMusic("nothing", true);
    EXPECT_EQ(manager.GetCurrentMusic(), a);
}

TEST_F(AudioManagerTest, PlayWithoutFadeCancelsAFadeOutStillRunning)
{
    wf::AudioTrack* a = manager.addMusic("a", dir.file("tone.wav"));
    a->SetFadeInOut(true);
    a->Play();
    run(1.0f);
    a->Stop();  // fading out
    run(0.3f);
    manager.PlayMusic("a", false);
    // Longer than what is left of the fade-out. Had PlayMusic not cancelled it, the track would be
    // stopped by now.
    run(2.0f);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_FLOAT_EQ(stream(0)->volume, 1.0f);
}

TEST_F(AudioManagerTest, RemovingAPlayingTrackEndsItUnlessSomeoneHoldsIt)
{
    manager.addSound("gone", dir.file("tone.wav"))->Play();
    // The pointer shares ownership with the bank, so this track outlives its removal and keeps
    // playing until the pointer is reset.
    ph::Pointer<wf::AudioTrack> kept = manager.addSound("kept", dir.file("tone.wav"));
    kept->Play();
    manager.RemoveSound("gone");
    manager.RemoveSound("kept");
    // The device holds its streams weakly, so an expired entry proves that the track and its
    // stream are really gone.
    EXPECT_TRUE(device->streams[0].expired());
    EXPECT_TRUE(kept->IsPlaying());
    kept.reset();
    EXPECT_TRUE(device->streams[1].expired());
}

TEST_F(AudioManagerTest, UpdateWalksBanksInOrderAndNamesInOrder)
{
    // Added out of order; each Update sets every stream once (bank volumes 0.5).
    const struct {
        wf::AudioTrack* (wf::AudioManagerImpl::*add)(const ph::string&, const ph::string&);
        const char* name;
    } adds[] = {{&wf::AudioManagerImpl::addAmbient, "b"}, {&wf::AudioManagerImpl::addVoice, "v"},
                {&wf::AudioManagerImpl::addAmbient, "a"}, {&wf::AudioManagerImpl::addMusic, "m"},
                {&wf::AudioManagerImpl::addSound, "s"}};
    for (const auto& add : adds)
        (manager.*add.add)(add.name, dir.file("tone.wav"))->Play();
    // Ids follow the order of adding: 0 is ambient b, 1 voice v, 2 ambient a, 3 music m and 4
    // sound s.
    for (size_t i = 0; i < 5; ++i)
        stream(i)->id = static_cast<int>(i);
    for (auto set : {&wf::AudioManager::SetSoundVolume, &wf::AudioManager::SetMusicVolume,
                     &wf::AudioManager::SetVoiceVolume, &wf::AudioManager::SetAmbientVolume})
        (manager.*set)(0.5f);
    std::vector<int> order;
    // Attached after the plays, so that the list holds just the calls made by the one Update
    // below. The changed bank volumes are what make that Update call each stream.
    for (size_t i = 0; i < 5; ++i)
        stream(i)->order = &order;
    manager.Update(0.01f);
    // sound s, music m, voice v, ambient a, ambient b
    EXPECT_EQ(order, (std::vector<int>{4, 3, 1, 2, 0}));
}

TEST(AudioManagerSilentTest, WithoutADeviceEverythingIsQuietAndNothingFails)
{
    test::TempDir dir;
    ASSERT_TRUE(writeTone(dir.file("tone.wav"), Format::Wav, 0.1));
    wf::AudioManagerImpl manager;
    std::vector<std::string> told;
    // Set before the manager is initialised, since the handler is called from within that call.
    manager.SetNoDeviceHandler(
        [&](const ph::string& caption, const ph::string& text) { told = {caption, text}; });
    test::LogCapture log;
    EXPECT_FALSE(manager.InitWithDevice(nullptr));
    EXPECT_EQ(log.count("Audio device initialization failed."), 1);
    EXPECT_EQ(log.lines().at(0).level, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"WARNING", "NO_SOUND_CARD"}));

    // The file is there and readable, so null comes from the lack of a device alone.
    EXPECT_EQ(manager.addSound("s", dir.file("tone.wav")), nullptr);
    EXPECT_EQ(manager.addMusic("m", dir.file("tone.wav")), nullptr);
    EXPECT_EQ(manager.GetSound("s"), nullptr);
    // These calls have no result to check; the test is that they return normally with no device
    // and no tracks.
    manager.PlayMusic("m", true);
    manager.Update(0.016f);
    manager.PauseAll();
    manager.ResumeAll();
    manager.RemoveAll();
    manager.Shutdown();
}

TEST(AudioManagerSilentTest, ShutdownLeavesHeldTracksSafeAndQuiet)
{
    test::TempDir dir;
    ASSERT_TRUE(writeTone(dir.file("tone.wav"), Format::Wav, 0.5));
    wf::AudioManagerImpl manager;
    ASSERT_TRUE(manager.InitWithDevice(snd::OpenLoopbackDevice(44100)));
    ph::Pointer<wf::AudioTrack> sound = manager.addSound("s", dir.file("tone.wav"));
    ph::Pointer<wf::AudioTrack> music = manager.addMusic("m", dir.file("tone.wav"));
    ASSERT_TRUE(sound && music);
    sound->Play();
    manager.PlayMusic("m", true);
    // The held pointers keep both tracks alive past the shutdown, one playing plainly and one in
    // the middle of a fade-in.
    manager.Shutdown();
    EXPECT_FALSE(manager.HasDevice());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    music->Play();
    sound->Stop();
    EXPECT_EQ(manager.addSound("t", dir.file("tone.wav")), nullptr);
}

// Loading holds no voice of the output: hundreds of sounds load in every bank,
// and music and voices keep playing among more effects than there are voices.
TEST(AudioManagerLoopbackTest, HundredsOfSoundsLoadAndMusicKeepsItsVoice)
{
    test::TempDir dir;
    ASSERT_TRUE(writeTone(dir.file("short.wav"), Format::Wav, 1.0));
    wf::AudioManagerImpl manager;
    snd::DevicePtr device = snd::OpenLoopbackDevice(44100);
    ASSERT_TRUE(manager.InitWithDevice(device));
    // More effects than voices, whatever the limit of the device is.
    const int effects = device->getVoiceLimit() + 100;
    ASSERT_GT(effects, 100);
    for (int i = 0; i < effects; ++i)
        ASSERT_NE(manager.addSound("effect" + std::to_string(i), dir.file("short.wav")), nullptr) << "sound " << i;
    wf::AudioTrack* line = manager.addVoice("line", dir.file("short.wav"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(manager.addAmbient("wind", dir.file("short.wav")), nullptr);
    ASSERT_NE(manager.addMusic("theme", dir.file("short.wav")), nullptr);

    // Music and voice start first, which makes them the oldest sounds. Age alone would make them
    // give way first, so their survival shows that they rank above effects.
    manager.PlayMusic("theme", false);
    line->Play();
    for (int i = 0; i < effects; ++i)
        manager.GetSound("effect" + std::to_string(i))->Play();
    EXPECT_TRUE(manager.GetMusic("theme")->IsPlaying());
    EXPECT_TRUE(line->IsPlaying());
    // Among effects the newest wins: the last one plays and the first has lost its voice. Nothing
    // is rendered in between, so none of them can have ended by itself.
    EXPECT_TRUE(manager.GetSound("effect" + std::to_string(effects - 1))->IsPlaying());
    EXPECT_FALSE(manager.GetSound("effect0")->IsPlaying());
    manager.Shutdown();
}

// Over a real mix: the bank and track volumes and a fade show in the samples.
TEST(AudioManagerLoopbackTest, BankVolumeAndFadeShowInTheMix)
{
    test::TempDir dir;
    // A constant signal makes each rendered sample equal to 0.5 times the gain, so volumes can be
    // read straight from the mix. The whole test renders about 1.5 of its 3 seconds and never
    // meets the end.
    ASSERT_TRUE(writeSound(dir.file("dc.wav"), Format::Wav, 44100, 2, 44100 * 3,
                           [](int64_t, int) { return 16384; }));  // 0.5 on both sides
    wf::AudioManagerImpl manager;
    snd::DevicePtr device = snd::OpenLoopbackDevice(44100);
    ASSERT_TRUE(manager.InitWithDevice(device));
    // Room for 0.1 s in stereo, which is the longest frame the lambda below may be given.
    std::vector<float> out(2 * 4410);
    auto frame = [&](float dt) {  // one game frame of dt seconds, rendered
        manager.Update(dt);
        device->waitForStreams();
        device->render(out.data(), static_cast<int>(dt * 44100));
        // The last left sample, index 8818 for 0.1 s. OpenAL ramps a gain change over the start of
        // a mix, so the end is where it has settled.
        return out[2 * (static_cast<int>(dt * 44100) - 1)];
    };

    wf::AudioTrack* track = manager.addAmbient("hum", dir.file("dc.wav"));
    ASSERT_TRUE(track);
    track->SetVolume(0.5f);
    manager.SetAmbientVolume(0.5f);
    track->Play();
    // One frame is thrown away to let the new gain settle before the exact comparison: 0.5 * (0.5
    // * 0.5) = 0.125.
    frame(0.1f);
    EXPECT_FLOAT_EQ(frame(0.1f), 0.5f * 0.25f);

    manager.SetAmbientVolume(1.0f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(frame(0.1f), 0.5f * 0.5f);

    // Fading out over one second: the level falls with the time left.
    track->SetFadeInOut(true);
    track->Stop();
    float last = 1.0f;
    // Nine frames leave about a tenth of the fade, so the level is still falling at each of them.
    // The next frame completes the second and stops the track.
    for (int i = 0; i < 9; ++i) {
        const float level = frame(0.1f);
        EXPECT_LT(level, last);
        last = level;
    }
    frame(0.1f);
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(frame(0.1f), 0.0f);
    manager.Shutdown();
}

}  // namespace
