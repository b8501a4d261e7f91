// The audio-device layer rendered offline through a loopback device: every check
// reads the mixed samples, so nothing depends on sound hardware or timing.
#include "SoundFixtures.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/OpenALDevice.h"
#include "support/LogCapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <sys/stat.h>

using namespace audiotest;

namespace {

constexpr int kRate = 44100;

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = snd::OpenLoopbackDevice(kRate);
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        if (device)
            device->close();
    }

    snd::OutputStreamPtr open(const std::string& path, bool streamed)
    {
        snd::SampleSourcePtr source = snd::OpenSampleSource(path);
        if (!source)
            return nullptr;
        snd::OutputStreamPtr sound = device->openSound(source, streamed);
        device->waitForStreams();
        return sound;
    }

    // Renders `frames` stereo frames in slices short enough that a streamed
    // queue never runs dry, letting the streaming thread top up between them.
    std::vector<float> render(int frames, int slice = 4096)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        for (int done = 0; done < frames; done += slice) {
            device->waitForStreams();
            EXPECT_TRUE(device->render(out.data() + 2 * done, std::min(slice, frames - done)));
        }
        return out;
    }

    test::TempDir dir;
    snd::DevicePtr device;
};

struct Mode {
    const char* name;
    bool streamed;
};
const Mode kModes[] = {{"buffered", false}, {"streamed", true}};

class BothModes : public LoopbackTest, public ::testing::WithParamInterface<Mode> {};

TEST(SampleSourceTest, OpensEachFormatByContent)
{
    test::TempDir dir;
    // Names that say nothing: the content decides.
    for (Format format : {Format::Wav, Format::Aiff, Format::Ogg, Format::Mp3}) {
        SCOPED_TRACE(formatName(format));
        const std::string path = dir.file(std::string("sound_") + formatName(format) + ".dat");
        ASSERT_TRUE(writeTone(path, format, 1.0, 441.0, 0.5, 22050, 1));
        snd::SampleSourcePtr source = snd::OpenSampleSource(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->getChannels(), 1);
        EXPECT_EQ(source->getSampleRate(), 22050);
        EXPECT_NEAR(static_cast<double>(source->getLength()), 22050.0, 1200.0);
        std::vector<int16_t> pcm(4096);
        EXPECT_EQ(source->read(pcm.data(), 4096), 4096);
        int peakValue = 0;
        for (int16_t s : pcm)
            peakValue = std::max(peakValue, std::abs(static_cast<int>(s)));
        EXPECT_NEAR(peakValue, 16384, 2500);
    }
}

TEST(SampleSourceTest, MissingOrBrokenFilesGiveNoSourceAndALogLine)
{
    test::TempDir dir;
    dir.write("noise.wav", std::string("RIFF\x10\0\0\0WAVEfmt garbage that is no sound", 40));
    dir.write("empty.ogg", "");
    ASSERT_EQ(::mkdir(dir.file("folder.wav").c_str(), 0700), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"missing.wav", "file not found"}, {"noise.wav", ""}, {"empty.ogg", ""},
                 {"folder.wav", "not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        EXPECT_FALSE(snd::OpenSampleSource(dir.file(c.name)));
        EXPECT_EQ(log.count("\"" + dir.file(c.name) + "\": " + c.reason), 1) << log.joined();
    }
}

TEST_P(BothModes, ToneAtAVolume)
{
    ASSERT_TRUE(writeTone(dir.file("tone.wav"), Format::Wav, 1.0, 441.0, 0.5));
    auto sound = open(dir.file("tone.wav"), GetParam().streamed);
    ASSERT_TRUE(sound);
    sound->play();
    std::vector<float> full = render(8192);
    EXPECT_NEAR(peak(full, 4096, 8192), 0.5f, 0.002f);

    // OpenAL ramps a gain change over part of a mix; judge the settled part.
    sound->setVolume(0.25f);
    std::vector<float> quiet = render(8192);
    EXPECT_NEAR(peak(quiet, 4096, 8192), 0.125f, 0.002f);
    EXPECT_FLOAT_EQ(sound->getVolume(), 0.25f);
}

TEST_P(BothModes, AnEndedSoundStopsAndRewindsUnlessItRepeats)
{
    ASSERT_TRUE(writeRamp(dir.file("short.wav"), 3000));
    auto sound = open(dir.file("short.wav"), GetParam().streamed);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->getLength(), 3000);

    sound->play();
    std::vector<float> once = render(6000);
    EXPECT_EQ(rampFrame(once[2 * 2999]), 2999);
    EXPECT_EQ(peak(once, 3000, 6000), 0.0f);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_EQ(sound->getPosition(), 0);

    // It starts from the top again, and with repeat it goes round without a gap.
    sound->setRepeat(true);
    sound->play();
    std::vector<float> looped = render(9500);
    for (int64_t i = 0; i < 9500; ++i)
        ASSERT_EQ(rampFrame(looped[2 * i]), i % 3000) << "frame " << i;
    EXPECT_TRUE(sound->isPlaying());
}

TEST_P(BothModes, RepeatTurnedOnNearTheEndStillLoopsWithoutAGap)
{
    // Shorter than a streamed queue: its end is decoded and queued at once.
    ASSERT_TRUE(writeRamp(dir.file("short.wav"), 20000));
    auto sound = open(dir.file("short.wav"), GetParam().streamed);
    ASSERT_TRUE(sound);
    sound->play();
    std::vector<float> first = render(15000);
    sound->setRepeat(true);
    std::vector<float> rest = render(30000);
    for (int64_t i = 0; i < 30000; ++i)
        ASSERT_EQ(rampFrame(rest[2 * i]), (15000 + i) % 20000) << "frame " << i;
    EXPECT_TRUE(sound->isPlaying());
}

TEST_P(BothModes, StopKeepsThePlaceAndResetRewinds)
{
    ASSERT_TRUE(writeRamp(dir.file("ramp.wav"), 30000));
    auto sound = open(dir.file("ramp.wav"), GetParam().streamed);
    ASSERT_TRUE(sound);
    sound->play();
    render(5000);
    sound->stop();
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_EQ(sound->getPosition(), 5000);
    EXPECT_EQ(peak(render(2000), 0, 2000), 0.0f);

    sound->play();
    std::vector<float> more = render(1000);
    EXPECT_EQ(rampFrame(more[0]), 5000);
    EXPECT_EQ(rampFrame(more[2 * 999]), 5999);

    // Rewinding leaves a playing sound playing, from the first frame.
    sound->reset();
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(sound->getPosition(), 0);
    std::vector<float> top = render(100);
    EXPECT_EQ(rampFrame(top[0]), 0);
    EXPECT_EQ(rampFrame(top[2 * 99]), 99);
}

TEST_P(BothModes, PositionIsSetAndReadInSourceFrames)
{
    ASSERT_TRUE(writeRamp(dir.file("ramp.wav"), 30000));
    auto sound = open(dir.file("ramp.wav"), GetParam().streamed);
    ASSERT_TRUE(sound);

    sound->setPosition(12000);  // before playing
    EXPECT_EQ(sound->getPosition(), 12000);
    // OpenAL fades in a voice that starts inside its data, so the frames are
    // read once the fade is over.
    sound->play();
    std::vector<float> a = render(5000);
    EXPECT_EQ(rampFrame(a[2 * 4999]), 16999);
    EXPECT_EQ(sound->getPosition(), 17000);

    sound->setPosition(20000);  // while playing
    EXPECT_EQ(sound->getPosition(), 20000);
    std::vector<float> b = render(5000);
    EXPECT_EQ(rampFrame(b[2 * 4999]), 24999);

    sound->stop();
    sound->setPosition(3000);  // while stopped
    EXPECT_EQ(sound->getPosition(), 3000);
    sound->play();
    EXPECT_EQ(rampFrame(render(5000)[2 * 4999]), 7999);

    // Out of range is clamped to the sound's frames.
    sound->setPosition(-40);
    EXPECT_EQ(sound->getPosition(), 0);
    sound->setPosition(1 << 30);
    EXPECT_EQ(sound->getPosition(), 29999);
}

TEST_P(BothModes, VolumeIsClamped)
{
    ASSERT_TRUE(writeRamp(dir.file("ramp.wav"), 1000));
    auto sound = open(dir.file("ramp.wav"), GetParam().streamed);
    ASSERT_TRUE(sound);
    const struct {
        float in, out;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 1.0f}};
    for (const auto& c : cases) {
        sound->setVolume(c.in);
        EXPECT_EQ(sound->getVolume(), c.out) << c.in;
    }
}

INSTANTIATE_TEST_SUITE_P(Audio, BothModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopbackTest, TwoSoundsAtOnceAreSummed)
{
    ASSERT_TRUE(writeSound(dir.file("a.wav"), Format::Wav, kRate, 2, 20000, [](int64_t, int) { return 8192; }));
    ASSERT_TRUE(writeSound(dir.file("b.aiff"), Format::Aiff, kRate, 2, 20000, [](int64_t, int) { return 4096; }));
    auto a = open(dir.file("a.wav"), false);
    auto b = open(dir.file("b.aiff"), true);
    ASSERT_TRUE(a && b);
    a->play();
    b->play();
    std::vector<float> mix = render(4096);
    for (int i : {0, 1000, 4095}) {
        EXPECT_FLOAT_EQ(mix[2 * i], 0.375f);
        EXPECT_FLOAT_EQ(mix[2 * i + 1], 0.375f);
    }
}

TEST_F(LoopbackTest, BufferedSoundOfSeveralDecodingBlocksPlaysLoopsAndSeeksAcrossThem)
{
    // Stereo 16-bit: blocks of 262,144 frames, so three of them here.
    const int64_t length = 600000;
    ASSERT_TRUE(writeRamp(dir.file("long.wav"), length));
    auto sound = open(dir.file("long.wav"), false);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->getLength(), length);

    sound->play();
    std::vector<float> once = render(static_cast<int>(length) + 2000);
    for (int64_t i = 0; i < length; ++i)
        ASSERT_EQ(rampFrame(once[2 * i]), i % 32768) << "frame " << i;
    EXPECT_EQ(peak(once, length, length + 2000), 0.0f);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_EQ(sound->getPosition(), 0);

    sound->setRepeat(true);
    sound->setPosition(length - 10000);
    sound->play();
    std::vector<float> looped = render(300000);
    for (int64_t i = 4096; i < 300000; ++i)  // past the fade-in of a start inside the data
        ASSERT_EQ(rampFrame(looped[2 * i]), (length - 10000 + i) % length % 32768) << "frame " << i;
    EXPECT_EQ(sound->getPosition(), 290000);

    sound->setPosition(262144 - 10);  // the end of the first block
    EXPECT_EQ(sound->getPosition(), 262134);
    std::vector<float> across = render(2000);
    EXPECT_EQ(rampFrame(across[2 * 1999]), (262134 + 1999) % 32768);
    EXPECT_EQ(sound->getPosition(), 264134);
}

TEST_F(LoopbackTest, StreamedMusicLongerThanItsQueueLoopsWithoutAGap)
{
    // Long enough to need many refills, short enough to loop twice.
    ASSERT_TRUE(writeRamp(dir.file("music.wav"), 30000));
    auto music = open(dir.file("music.wav"), true);
    ASSERT_TRUE(music);
    music->setRepeat(true);
    music->play();
    std::vector<float> out = render(75000);
    for (int64_t i = 0; i < 75000; ++i)
        ASSERT_EQ(rampFrame(out[2 * i]), i % 30000) << "frame " << i;
    EXPECT_EQ(music->getPosition(), 75000 % 30000);
}

TEST_F(LoopbackTest, StreamThatRanDryResumesWhereItWasAndStillCountsAsPlaying)
{
    ASSERT_TRUE(writeRamp(dir.file("music.wav"), 30000, kRate));
    // The queue holds about 32768 frames; a pause of the refills longer than that
    // (a long screen load on a starved machine) empties it.
    auto music = open(dir.file("music.wav"), true);
    ASSERT_TRUE(music);
    music->setRepeat(true);
    music->play();
    std::vector<float> first = render(2000);
    std::vector<float> starved(2 * 60000);
    // No waiting for the streaming thread while rendering far ahead of it.
    ASSERT_TRUE(device->render(starved.data(), 60000));
    EXPECT_TRUE(music->isPlaying());
    const int64_t resumeAt = music->getPosition();
    std::vector<float> after = render(4000);
    EXPECT_EQ(rampFrame(after[2 * 3999]), (resumeAt + 3999) % 30000);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(LoopbackTest, MonoSourceAtHalfTheDeviceRateCountsSourceFrames)
{
    ASSERT_TRUE(writeTone(dir.file("mono.ogg"), Format::Ogg, 2.0, 441.0, 0.5, 22050, 1));
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "buffered");
        auto sound = open(dir.file("mono.ogg"), streamed);
        ASSERT_TRUE(sound);
        sound->play();
        std::vector<float> out = render(44100);
        // One device second is 22050 source frames; the resampler may hold a few.
        EXPECT_NEAR(static_cast<double>(sound->getPosition()), 22050.0, 64.0);
        // A centred mono voice reaches both sides equally.
        EXPECT_GT(peak(out, 10000, 20000), 0.2f);
        EXPECT_FLOAT_EQ(out[2 * 15000], out[2 * 15000 + 1]);
        sound->stop();
    }
}

// A sound takes one of the output's voices only to play, so any number may be
// open; past the limit the newest play and the oldest give way.
TEST_F(LoopbackTest, HundredsOfSoundsOpenAndPlayWithinTheVoiceLimit)
{
    ASSERT_TRUE(writeRamp(dir.file("click.wav"), 2000));
    const int limit = device->getVoiceLimit();
    ASSERT_GE(limit, 16);
    const int beyond = 44;
    std::vector<snd::OutputStreamPtr> sounds;
    for (int i = 0; i < limit + beyond; ++i) {
        sounds.push_back(open(dir.file("click.wav"), i % 2 == 1));
        ASSERT_TRUE(sounds.back()) << "sound " << i;
    }
    test::LogCapture cap(2);
    for (auto& sound : sounds)
        sound->play();
    int playing = 0;
    for (int i = 0; i < limit + beyond; ++i) {
        playing += sounds[i]->isPlaying();
        EXPECT_EQ(sounds[i]->isPlaying(), i >= beyond) << "sound " << i;
    }
    EXPECT_EQ(playing, limit);
    EXPECT_EQ(cap.count("Audio: all " + std::to_string(limit) + " voices are in use"), 1) << cap.joined();

    // Stopped and rewound, they give their voices back.
    for (auto& sound : sounds) {
        sound->stop();
        sound->reset();
    }
    for (int i = 0; i < beyond; ++i) {
        sounds[i]->play();
        EXPECT_TRUE(sounds[i]->isPlaying()) << "sound " << i;
    }
    EXPECT_EQ(cap.count("gives its voice"), beyond) << cap.joined();
}

// With every voice in use a new sound takes the voice of a paused sound, else
// of the playing one of the lowest priority no higher than its own, the
// quietest of those, the oldest of equals; with none such it does not play.
TEST_F(LoopbackTest, WhenEveryVoicePlaysTheLeastNeededSoundGivesWay)
{
    const char* const names[] = {"music1", "music2", "loud", "quiet", "late", "paused", "refused", "ended"};
    std::map<std::string, snd::OutputStreamPtr> sound;
    for (const char* name : names) {
        const std::string file = dir.file(std::string(name) + ".wav");
        ASSERT_TRUE(writeTone(file, Format::Wav, std::string(name) == "ended" ? 0.01 : 2.0));
        sound[name] = open(file, std::string(name).rfind("music", 0) == 0);
        ASSERT_TRUE(sound[name]) << name;
    }
    sound["music1"]->setPriority(3);
    sound["music2"]->setPriority(3);
    sound["quiet"]->setVolume(0.2f);
    device->setVoiceLimit(3);
    EXPECT_EQ(device->getVoiceLimit(), 3);
    auto playing = [&] {
        std::string names;
        for (const auto& entry : sound)
            if (entry.second->isPlaying())
                names += entry.first + " ";
        return names;
    };
    test::LogCapture cap(2);
    for (const char* name : {"music1", "loud", "quiet"})
        sound[name]->play();
    EXPECT_EQ(playing(), "loud music1 quiet ");

    sound["late"]->play();  // the quietest effect gives way
    EXPECT_EQ(playing(), "late loud music1 ");
    EXPECT_TRUE(cap.contains("quiet.wav\" gives its voice to \"" + dir.file("late.wav") + "\" (all 3 voices in use)"))
        << cap.joined();
    EXPECT_TRUE(cap.contains("all 3 voices are in use")) << cap.joined();

    sound["quiet"]->play();  // equals: the one started first
    EXPECT_EQ(playing(), "late music1 quiet ");

    sound["late"]->stop();  // paused: silent, so it goes first
    sound["paused"]->play();
    EXPECT_EQ(playing(), "music1 paused quiet ");
    EXPECT_TRUE(cap.contains("the paused \"" + dir.file("late.wav") + "\" gives its voice")) << cap.joined();

    // Music is kept from effects, not from music.
    sound["music2"]->play();
    EXPECT_EQ(playing(), "music1 music2 paused ");
    sound["loud"]->play();
    EXPECT_EQ(playing(), "loud music1 music2 ");
    sound["quiet"]->setPriority(3);
    sound["quiet"]->play();
    EXPECT_EQ(playing(), "music1 music2 quiet ");
    cap.clear();
    sound["refused"]->play();
    EXPECT_EQ(playing(), "music1 music2 quiet ");
    EXPECT_TRUE(cap.contains("\"" + dir.file("refused.wav") +
                             "\" does not play: all 3 voices play sounds that rank above it"))
        << cap.joined();

    // A sound that played to its end, not asked about since, is silent too.
    for (const char* name : {"music1", "music2", "quiet"}) {
        sound[name]->stop();
        sound[name]->reset();
    }
    for (const char* name : {"loud", "late", "ended"})
        sound[name]->play();
    render(2000);
    sound["paused"]->play();
    EXPECT_EQ(playing(), "late loud paused ");
}

TEST_F(LoopbackTest, ClosingTheDeviceSilencesItsSoundsAndLeavesThemSafe)
{
    ASSERT_TRUE(writeRamp(dir.file("ramp.wav"), 30000));
    auto buffered = open(dir.file("ramp.wav"), false);
    auto streamed = open(dir.file("ramp.wav"), true);
    ASSERT_TRUE(buffered && streamed);
    buffered->play();
    streamed->play();
    render(1000);
    device->close();
    EXPECT_FALSE(device->isOpen());
    for (auto& sound : {buffered, streamed}) {
        EXPECT_FALSE(sound->isPlaying());
        sound->play();
        sound->setPosition(10);
        sound->setVolume(0.5f);
        EXPECT_FALSE(sound->isPlaying());
    }
    EXPECT_FALSE(device->openSound(snd::OpenSampleSource(dir.file("ramp.wav")), false));
    float sample[2];
    EXPECT_FALSE(device->render(sample, 1));
}

// A sound that only counts the streaming thread's passes over it.
class PassCounter : public snd::ALSound {
public:
    void service() override { passes.fetch_add(1); }
    void releaseAL() override {}
    void yieldVoice() override {}
    void play() override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    void reset() override {}
    void setRepeat(bool) override {}
    bool getRepeat() const override { return false; }
    void setVolume(float) override {}
    float getVolume() const override { return 0.0f; }
    int64_t getPosition() override { return 0; }
    void setPosition(int64_t) override {}
    int64_t getLength() const override { return 0; }

    std::atomic<uint64_t> passes{0};
};

TEST(StreamThreadTest, AWakeAsTheThreadGoesToSleepIsNotLost)
{
    snd::DevicePtr opened = snd::OpenLoopbackDevice(kRate);
    ASSERT_TRUE(opened);
    auto device = std::static_pointer_cast<snd::ALDevice>(opened);
    // A lost wake now costs a minute instead of one 15 ms tick.
    device->setStreamTick(std::chrono::minutes(1));
    PassCounter counter;
    device->add(&counter);
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 20000; ++i) {
        const uint64_t seen = counter.passes.load();
        // A pass has just been counted and the thread is heading for its
        // sleep: each wake lands at a slightly different moment of that.
        for (volatile int spin = 0; spin < i % 256; spin = spin + 1) {
        }
        device->wake();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (counter.passes.load() == seen && Clock::now() < deadline) {
        }
        ASSERT_GT(counter.passes.load(), seen) << "wake " << i << " was lost";
    }
    device->remove(&counter);
    device->close();
}

TEST(AudioDeviceTest, AnUnknownDeviceNameOpensNothing)
{
    EXPECT_FALSE(snd::OpenDevice("no such output device", "global=false"));
}

}  // namespace
