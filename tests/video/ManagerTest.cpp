#include "GatedSource.h"
#include "VideoTestSupport.h"
#include "video/src/TheoraAudioInterface.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraTimer.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using videotest::GatedSource;

const bool kQuietLibrary = (TheoraVideoManager::setLogFunction(&videotest::LibraryLog::discard), true);

// Polls a condition for up to `seconds`.
template <typename F>
bool eventually(F condition, double seconds = 5.0)
{
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TheoraDataSource* source(const std::string& name)
{
    return new TheoraMemoryFileDataSource(videotest::movie(name));
}

TEST(VideoManager, NeedsAtLeastOneWorker)
{
    try {
        TheoraVideoManager manager(0);
        FAIL() << "no exception";
    } catch (const _TheoraGenericException& e) {
        std::string text = e.repr();
        EXPECT_EQ(text.rfind("TheoraGenericException: [TheoraVideoManager.cpp:", 0), 0u) << text;
        const std::string tail = "] - Unable to create TheoraVideoManager, at least one worker thread is reqired";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
    EXPECT_EQ(TheoraVideoManager::getSingletonPtr(), nullptr);

    TheoraVideoManager manager(2);
    EXPECT_THROW(manager.setNumWorkerThreads(0), _TheoraGenericException);
    EXPECT_EQ(manager.getNumWorkerThreads(), 2);
}

TEST(VideoManager, IntroducesItselfAndStopsItsWorkers)
{
    videotest::LibraryLog log;
    std::unique_ptr<TheoraVideoManager> manager(new TheoraVideoManager(4));
    EXPECT_EQ(&TheoraVideoManager::getSingleton(), manager.get());
    EXPECT_EQ(manager->getNumWorkerThreads(), 4);
    EXPECT_EQ(manager->getVersionString(), "1.1");
    EXPECT_EQ(manager->getSupportedDecoders(), std::vector<std::string>{"Theora"});
    ASSERT_EQ(log.all().size(), 1u);
    const std::string intro = log.all()[0];
    EXPECT_EQ(intro.rfind("Initializing Theora Playback Library (1.1)\n  - libtheora version: ", 0), 0u);
    EXPECT_NE(intro.find("\n  - libvorbis version: "), std::string::npos);
    EXPECT_EQ(intro.substr(intro.size() - 37), "\n" + std::string(36, '-'));
    EXPECT_EQ(std::count(intro.begin(), intro.end(), '\n'), 3);

    manager->setNumWorkerThreads(3);
    EXPECT_EQ(manager->getNumWorkerThreads(), 3);
    EXPECT_EQ(log.count("changing number of worker threats to: 3"), 1);
    manager->createVideoClip(source("index.ogv"), TH_BGRX, 64);
    manager->createVideoClip(source("index.ogv"), TH_BGRX, 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Destroyed with clips still decoding: the workers are stopped and joined.
    auto start = Clock::now();
    manager.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(TheoraVideoManager::getSingletonPtr(), nullptr);
}

TEST(VideoManager, CreatesClipsAndReleasesTheLockOnFailure)
{
    videotest::LibraryLog log;
    TheoraVideoManager manager(2);
    EXPECT_THROW(manager.createVideoClip(source("bad_setup.ogv"), TH_BGRX, 0), _TheoraGenericException);
    EXPECT_THROW(manager.createVideoClip(source("small.ogv"), TH_UNDEFINED, 0), _TheoraGenericException);
    EXPECT_THROW(manager.createVideoClip(videotest::movie("none.ogv"), TH_BGRX, 0), _TheoraGenericException);
    EXPECT_EQ(manager.getNumClips(), 0);

    TheoraVideoClip* clip = manager.createVideoClip(source("small.ogv"), TH_BGRX, 0);
    // Once for the attempt with the undefined mode, once now.
    EXPECT_EQ(log.count("Creating video from data source: MEM:" + videotest::movie("small.ogv") +
                        " [8 precached frames]."),
              2);
    EXPECT_EQ(clip->getNumPrecachedFrames(), 8);
    EXPECT_GE(clip->getNumReadyFrames(), 1);
    EXPECT_EQ(manager.getNumClips(), 1);
    EXPECT_EQ(manager.getVideoClipByName(clip->getName()), clip);
    EXPECT_EQ(manager.getVideoClipByName("MEM:other"), nullptr);
    EXPECT_TRUE(eventually([&] { return clip->getNumReadyFrames() == 8; }));

    manager.destroyVideoClip(clip);
    manager.destroyVideoClip(nullptr);
    EXPECT_EQ(manager.getNumClips(), 0);
    EXPECT_EQ(log.count("Destroying video clip: MEM:"), 1);
}

// Plays a clip on the main thread as a movie element would, at `fps` frames of
// the game per second, and returns the frame numbers shown.
std::vector<unsigned long> play(TheoraVideoClip* clip, float step, int maxSteps)
{
    std::vector<unsigned long> shown;
    for (int i = 0; i < maxSteps && !clip->isDone(); ++i) {
        clip->update(step);
        if (TheoraVideoFrame* frame = clip->getNextFrame()) {
            shown.push_back(frame->getFrameNumber());
            clip->popFrame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return shown;
}

TEST(VideoManager, WorkersFeedPlaybackToTheEnd)
{
    TheoraVideoManager manager(4);
    TheoraVideoClip* small = manager.createVideoClip(source("small.ogv"), TH_BGRX, 10);
    TheoraVideoClip* other = manager.createVideoClip(source("index.ogv"), TH_BGRX, 10);
    // Both clips get work.
    EXPECT_TRUE(eventually([&] { return small->getNumReadyFrames() == 10 && other->getNumReadyFrames() == 10; }));

    std::vector<unsigned long> shown = play(small, 0.01f, 2000);
    EXPECT_TRUE(small->isDone());
    ASSERT_EQ(shown.size(), 10u);
    for (unsigned long i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], i);

    // Seek back and play on.
    small->seek(0.2f);
    EXPECT_FALSE(small->isDone());
    // The clock runs while the seek is carried out; waiting for it here keeps
    // its first frame from coming too late to be shown.
    EXPECT_TRUE(eventually([&] { return small->getNumReadyFrames() > 0; }));
    shown = play(small, 0.01f, 2000);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 5u);
    EXPECT_EQ(shown.back(), 9u);

    // Restart while workers decode: the stream starts again at frame 0.
    other->getTimer()->seek(2.0f);
    other->restart();
    EXPECT_FLOAT_EQ(other->getTimePosition(), 0.0f);
    EXPECT_TRUE(eventually([&] {
        TheoraVideoFrame* frame = other->getNextFrame();
        return frame && frame->getFrameNumber() == 0u && frame->mIteration == 0;
    }));
    // Stop empties the queue and asks for the start again.
    other->stop();
    EXPECT_TRUE(other->isPaused());
    EXPECT_TRUE(eventually([&] { return other->getNumReadyFrames() == 10; }));
    EXPECT_EQ(other->getFrameQueue()->getFirstAvailableFrame()->getFrameNumber(), 0u);
    manager.destroyVideoClip(small);
    manager.destroyVideoClip(other);
}

TEST(VideoManager, RepeatOffAfterALoopStillEnds)
{
    TheoraVideoManager manager(2);
    // Room for the end of the stream to be found while frames wait.
    TheoraVideoClip* clip = manager.createVideoClip(source("small.ogv"), TH_BGRX, 16);
    clip->setAutoRestart(true);
    // Let the decoder loop while the clock stays in the first pass.
    EXPECT_TRUE(eventually([&] { return clip->getIteration() >= 1; }));
    clip->setAutoRestart(false);
    std::vector<unsigned long> shown = play(clip, 0.01f, 3000);
    EXPECT_TRUE(clip->isDone());
    EXPECT_GE(shown.size(), 10u);
}

TEST(VideoManager, DestroyWaitsForTheWorkerHoldingTheClip)
{
    videotest::LibraryLog log;
    TheoraVideoManager manager(4);
    GatedSource* gated = new GatedSource(videotest::movie("index.ogv"));
    TheoraVideoClip* clip = manager.createVideoClip(gated, TH_BGRX, 64);
    ASSERT_TRUE(gated->waitBlocked());

    std::thread destroyer([&] { manager.destroyVideoClip(clip); });
    EXPECT_TRUE(eventually([&] { return log.count(" - Waiting for WorkerThread to finish decoding") == 1; }));
    EXPECT_EQ(log.count(" - WorkerThread done, destroying..."), 0);
    gated->release();
    destroyer.join();
    EXPECT_EQ(log.count(" - Waiting for WorkerThread to finish decoding in order to destroy"), 1);
    EXPECT_EQ(log.count(" - WorkerThread done, destroying..."), 1);
    EXPECT_EQ(manager.getNumClips(), 0);
}

// A seek asked for while a worker is finding the end of the stream (as
// PlayMovie asks for the start) is served: the worker's late report of the
// end must not hide the clip from the scheduler.
TEST(VideoManager, ASeekAskedForAsTheWorkerFindsTheEndIsNotLost)
{
    TheoraVideoManager manager(1);
    GatedSource* gate = new GatedSource(videotest::movie("small.ogv"), true);
    // Room for every frame: the worker decodes them all and finds the end.
    TheoraVideoClip* clip = manager.createVideoClip(gate, TH_BGRX, 16);
    ASSERT_TRUE(gate->waitBlocked());
    clip->seekToFrame(0);
    gate->release();
    EXPECT_TRUE(eventually(
        [&] {
            TheoraVideoFrame* front = clip->getFrameQueue()->getFirstAvailableFrame();
            return !clip->isSeekPending() && front && front->getFrameNumber() == 0u;
        },
        2.0));
    manager.destroyVideoClip(clip);
}

// A manager whose idle workers sleep for a minute unless woken, so that a
// wake that goes missing shows as a stall rather than a 100 ms delay.
class PatientManager : public TheoraVideoManager
{
public:
    explicit PatientManager(int workers) : TheoraVideoManager(workers) { mIdleWaitMs = 60000; }
};

// A clock that, once armed, holds the first worker thread reading its speed:
// the scheduler reads it after the clip's ready count.
class GateTimer : public TheoraTimer
{
public:
    float getSpeed() override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mArmed && std::this_thread::get_id() != mOwner) {
            mArmed = false;
            mHeld = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return !mHeld; });
        }
        return TheoraTimer::getSpeed();
    }
    void arm()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mArmed = true;
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(5), [this] { return mHeld; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHeld = false;
        mChanged.notify_all();
    }

private:
    std::thread::id mOwner = std::this_thread::get_id();
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mArmed = false;
    bool mHeld = false;
};

TEST(VideoManager, AWakeWhileTheWorkerLooksForWorkIsNotLost)
{
    GateTimer gate;  // outlives the clip that reads it
    PatientManager manager(1);
    // The only worker is held inside the first clip's decode while the second
    // clip gets the gate clock, so no worker reads the clock being swapped.
    GatedSource* gated = new GatedSource(videotest::movie("index.ogv"));
    TheoraVideoClip* busy = manager.createVideoClip(gated, TH_BGRX, 64);
    ASSERT_TRUE(gated->waitBlocked());
    TheoraVideoClip* clip = manager.createVideoClip(source("small.ogv"), TH_BGRX, 2);
    clip->setTimer(&gate);
    gated->release();
    ASSERT_TRUE(eventually([&] { return busy->getNumReadyFrames() == 64 && clip->getNumReadyFrames() == 2; }));

    // Both queues are full and the worker sleeps. Wake it, hold it in the
    // scheduler after it has seen the full queue, free a frame (a wake), and
    // let it go: it must come back for the frame instead of sleeping.
    gate.arm();
    busy->play();
    ASSERT_TRUE(gate.waitHeld());
    clip->popFrame();
    gate.release();
    EXPECT_TRUE(eventually([&] { return clip->getNumReadyFrames() == 2; }));
}

TEST(VideoManager, DestroyLetsOtherClipsDecodeAndCutsItsSeekShort)
{
    videotest::LibraryLog log;
    TheoraVideoManager manager(2);
    GatedSource* gated = new GatedSource(videotest::movie("index.ogv"));
    TheoraVideoClip* doomed = manager.createVideoClip(gated, TH_BGRX, 4);
    TheoraVideoClip* other = manager.createVideoClip(source("small.ogv"), TH_BGRX, 2);
    gated->release();
    ASSERT_TRUE(eventually([&] { return doomed->getNumReadyFrames() == 4 && other->getNumReadyFrames() == 2; }));

    // A worker is caught in a seek that bisects the file.
    std::atomic<int> freeReads{0};
    gated->countFreeReadsIn(freeReads);
    gated->hold();
    doomed->seek(8.0f);
    ASSERT_TRUE(gated->waitBlocked());
    std::thread destroyer([&] { manager.destroyVideoClip(doomed); });
    ASSERT_TRUE(eventually([&] { return log.count(" - Waiting for WorkerThread to finish decoding") == 1; }));
    // Meanwhile the other clip's frames are still decoded.
    for (int i = 0; i < 3; ++i) {
        other->popFrame();
        EXPECT_TRUE(eventually([&] { return other->getNumReadyFrames() == 2; })) << "frame " << i;
    }
    gated->release();
    destroyer.join();
    // The seek stopped at its next step instead of searching on and decoding
    // up to the frame for a clip that is gone.
    EXPECT_LE(freeReads.load(), 1);
    EXPECT_EQ(log.count(" - WorkerThread done, destroying..."), 1);
    EXPECT_EQ(manager.getNumClips(), 1);
}

TEST(VideoManager, OpeningAClipHoldsUpNoOtherClip)
{
    TheoraVideoManager manager(2);
    TheoraVideoClip* playing = manager.createVideoClip(source("small.ogv"), TH_BGRX, 2);
    ASSERT_TRUE(eventually([&] { return playing->getNumReadyFrames() == 2; }));
    // Opened on another thread than the source's, so its reads are held: the
    // opening stops halfway.
    GatedSource* gated = new GatedSource(videotest::movie("index.ogv"));
    TheoraVideoClip* opened = nullptr;
    std::thread opener([&] { opened = manager.createVideoClip(gated, TH_BGRX, 4); });
    ASSERT_TRUE(gated->waitBlocked());
    for (int i = 0; i < 3; ++i) {
        playing->popFrame();
        EXPECT_TRUE(eventually([&] { return playing->getNumReadyFrames() == 2; })) << "frame " << i;
    }
    gated->release();
    opener.join();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(manager.getNumClips(), 2);
    EXPECT_TRUE(eventually([&] { return opened->getNumReadyFrames() == 4; }));
}

TEST(VideoManager, NonTheoraClipIsOverAndGetsNoWork)
{
    TheoraVideoManager manager(2);
    TheoraVideoClip* clip = manager.createVideoClip(source("random.ogv"), TH_BGRX, 4);
    clip->setAutoRestart(true);
    clip->seek(0.0f);
    clip->update(0.1f);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(clip->getNumReadyFrames(), 0);
    EXPECT_EQ(clip->getNumFrames(), 0);
    // Other clips still get their frames.
    TheoraVideoClip* good = manager.createVideoClip(source("small.ogv"), TH_BGRX, 4);
    EXPECT_TRUE(eventually([&] { return good->getNumReadyFrames() == 4; }));
    manager.destroyVideoClip(clip);
    manager.destroyVideoClip(good);
}

// Records what a clip's audio interface receives.
class CountingAudio : public TheoraAudioInterface
{
public:
    CountingAudio(TheoraVideoClip* clip, int channels, int freq) : TheoraAudioInterface(clip, channels, freq) {}
    void insertSamples(float* data, int count) override
    {
        (void)data;
        samples += count;
    }
    std::atomic<long> samples{0};
};

class CountingFactory : public TheoraAudioInterfaceFactory
{
public:
    TheoraAudioInterface* createAudioInterface(TheoraVideoClip* clip, int channels, int freq) override
    {
        return new CountingAudio(clip, channels, freq);
    }
};

TEST(VideoAudio, VorbisReachesTheInterfaceOnlyWithAFactory)
{
    TheoraVideoManager manager(2);
    TheoraVideoClip* silent = manager.createVideoClip(source("av.ogv"), TH_BGRX, 4);
    EXPECT_EQ(silent->getAudioInterface(), nullptr);
    manager.destroyVideoClip(silent);

    CountingFactory factory;
    manager.setAudioInterfaceFactory(&factory);
    for (const char* name : {"av.ogv", "av_vorbis_first.ogv"}) {
        SCOPED_TRACE(name);
        TheoraVideoClip* clip = manager.createVideoClip(source(name), TH_BGRX, 4);
        CountingAudio* audio = dynamic_cast<CountingAudio*>(clip->getAudioInterface());
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->mNumChannels, 1);
        EXPECT_EQ(audio->mFreq, 22050);
        std::vector<unsigned long> shown;
        for (int i = 0; i < 3000 && !clip->isDone(); ++i) {
            manager.update(0.01f);
            if (TheoraVideoFrame* frame = clip->getNextFrame()) {
                shown.push_back(frame->getFrameNumber());
                clip->popFrame();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(shown.size(), 25u);
        EXPECT_GT(audio->samples.load(), 22050 / 2);
        manager.destroyVideoClip(clip);
    }
    manager.setAudioInterfaceFactory(nullptr);
}

// The packet queue's interleaving, reached through a clip-free subclass.
class PacketQueue : public TheoraAudioPacketQueue
{
public:
    PacketQueue(int channels, int freq)
    {
        mNumAudioChannels = channels;
        mAudioFrequency = freq;
    }
};

TEST(VideoAudio, PacketsInterleaveAndApplyGain)
{
    float left[3] = {0.1f, 0.2f, 0.3f}, right[3] = {-0.1f, -0.2f, -0.3f};
    float* channels[2] = {left, right};
    for (float gain : {0.5f, 1.0f}) {
        PacketQueue queue(2, 4);
        queue.addAudioPacket(channels, 3, gain);
        EXPECT_FLOAT_EQ(queue.getAudioPacketQueueLength(), 6.0f / 8.0f);
        TheoraAudioPacket* packet = queue.popAudioPacket();
        ASSERT_NE(packet, nullptr);
        ASSERT_EQ(packet->numSamples, 6);
        const float expected[6] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(packet->pcm[i], expected[i] * gain);
        queue.destroyAudioPacket(packet);
        EXPECT_EQ(queue.popAudioPacket(), nullptr);
    }
}

}  // namespace
