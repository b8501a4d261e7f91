#include "FakeClip.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

TEST(ClipClock, AdvancesStopsOrWrapsAtTheDuration)
{
    struct Case {
        const char* name;
        float time, duration, dt, speed;
        bool autoRestart, restarted;
        int decodeIteration;
        float expectedTime;
        int expectedPasses;
    };
    const Case cases[] = {
        {"inside the pass", 1.0f, 4.0f, 0.5f, 1.0f, false, false, 0, 1.5f, 0},
        {"speed scales", 1.0f, 4.0f, 0.5f, 2.0f, false, false, 0, 2.0f, 0},
        {"stops at the end", 3.98f, 4.0f, 0.1f, 1.0f, false, false, 0, 4.0f, 0},
        {"stays at the end", 4.0f, 4.0f, 0.1f, 1.0f, false, false, 0, 4.0f, 0},
        // Game steps are float fractions: their sum falls short by rounding.
        {"a step short of the end by rounding reaches it", 3.96f, 4.0f, 0.03996f, 1.0f, false, false, 0, 4.0f, 0},
        {"a wrap short of the end by rounding", 3.96f, 4.0f, 0.03996f, 1.0f, true, true, 1, 0.0f, 1},
        {"repeat before the decoder looped", 3.98f, 4.0f, 0.1f, 1.0f, true, false, 0, 4.0f, 0},
        {"wraps once", 3.98f, 4.0f, 0.1f, 1.0f, true, true, 1, 0.08f, 1},
        {"wraps twice", 1.0f, 4.0f, 8.5f, 1.0f, true, true, 2, 1.5f, 2},
        // Repeat turned off after the decoder looped: the queued frames
        // belong to the next pass, so the clock must still get there.
        {"repeat off after a loop", 3.98f, 4.0f, 0.1f, 1.0f, false, true, 1, 0.08f, 1},
        // An unknown duration never stops or wraps.
        {"unknown duration", 5.0f, -1.0f, 0.5f, 1.0f, true, true, 1, 5.5f, 0},
        {"zero duration", 5.0f, 0.0f, 0.5f, 1.0f, false, false, 0, 5.5f, 0},
        {"zero speed", 1.0f, 4.0f, 0.5f, 0.0f, true, true, 1, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClip clip;
        clip.setDuration(c.duration);
        clip.getTimer()->seek(c.time);
        clip.setPlaybackSpeed(c.speed);
        clip.setAutoRestart(c.autoRestart);
        clip.setRestarted(c.restarted);
        clip.setIteration(c.decodeIteration);
        clip.update(c.dt);
        EXPECT_NEAR(clip.getTimePosition(), c.expectedTime, 1e-5);
        EXPECT_EQ(clip.getPlaybackIteration(), c.expectedPasses);
        EXPECT_TRUE(std::isfinite(clip.getTimePosition()));
    }
}

// The clock is the main thread's: a seek moves it when asked for, and it runs
// on while a worker carries the seek out, so the game frames a clip takes do
// not depend on how fast the workers decode.
TEST(ClipClock, HeldWhilePausedAndMovedAtOnceBySeeks)
{
    FakeClip clip;
    clip.pause();
    clip.update(1.0f);
    EXPECT_FLOAT_EQ(clip.getTimePosition(), 0.0f);
    clip.play();
    clip.seek(2.0f);
    EXPECT_FLOAT_EQ(clip.getTimePosition(), 2.0f);
    clip.update(1.0f);
    EXPECT_FLOAT_EQ(clip.getTimePosition(), 3.0f);
    // No wrap while the seek is pending: the decoder's passes belong to the
    // place it leaves.
    clip.setAutoRestart(true);
    clip.setRestarted(true);
    clip.update(1.5f);
    EXPECT_FLOAT_EQ(clip.getTimePosition(), 4.0f);
    EXPECT_EQ(clip.getPlaybackIteration(), 0);
    clip.clearSeek();
    clip.update(0.5f);
    EXPECT_FLOAT_EQ(clip.getTimePosition(), 0.5f);
    EXPECT_EQ(clip.getPlaybackIteration(), 1);
}

TEST(ClipDelivery, DropsOutdatedFramesButKeepsOne)
{
    struct Case {
        const char* name;
        float now;
        std::vector<float> frames;  // display times of the ready frames
        bool expectFrame;
        float expectedTime;
        int expectedDropped;
    };
    const Case cases[] = {
        {"three stale frames", 1.0f, {0.2f, 0.24f, 0.28f}, true, 0.28f, 2},
        {"one stale frame", 1.0f, {0.2f}, true, 0.2f, 0},
        {"due frame", 1.0f, {1.0f, 1.04f}, true, 1.0f, 0},
        {"within one frame duration", 1.0f, {0.97f, 1.01f}, true, 0.97f, 0},
        {"not yet due", 1.0f, {1.01f}, false, 0.0f, 0},
        {"empty queue", 1.0f, {}, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClip clip;
        for (float t : c.frames)
            clip.addReadyFrame(t);
        clip.getTimer()->seek(c.now);
        TheoraVideoFrame* frame = clip.getNextFrame();
        ASSERT_EQ(frame != nullptr, c.expectFrame);
        if (frame) {
            EXPECT_FLOAT_EQ(frame->mTimeToDisplay, c.expectedTime);
        }
        EXPECT_EQ(clip.getNumDroppedFrames(), c.expectedDropped);
    }
}

TEST(ClipDelivery, ComparesFramesAcrossPasses)
{
    FakeClip clip;
    clip.setAutoRestart(true);
    clip.addReadyFrame(3.96f, 0);
    clip.addReadyFrame(0.0f, 1);  // first frame of the second pass
    clip.getTimer()->seek(3.97f);
    TheoraVideoFrame* frame = clip.getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mIteration, 0);
    clip.popFrame();
    EXPECT_EQ(clip.getNumDisplayedFrames(), 1);
    EXPECT_EQ(clip.getNextFrame(), nullptr);  // due at 4.0 absolute
    clip.setPlaybackIteration(1);
    clip.getTimer()->seek(0.0f);
    frame = clip.getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mIteration, 1);
}

TEST(ClipSeek, RequestsAreClampedAndHideFrames)
{
    struct Case {
        float seconds;
        int frame;  // -1: use seconds
        int expected;
    };
    const Case cases[] = {{0, -5, 0}, {0, 110, 100}, {0, 42, 42}, {1.99f, -1, 49}, {-3.0f, -1, 0}, {1e30f, -1, 100}};
    for (const Case& c : cases) {
        FakeClip clip;
        clip.addReadyFrame(0.0f);
        clip.setEndOfFile(true);
        if (c.frame != -1 || c.seconds == 0)
            clip.seekToFrame(c.frame);
        else
            clip.seek(c.seconds);
        EXPECT_EQ(clip.seekFrame(), c.expected);
        EXPECT_FALSE(clip.isEndOfFile());
        EXPECT_EQ(clip.getNextFrame(), nullptr);
        EXPECT_EQ(clip.getNumReadyFrames(), 0);
    }
    // An undetermined length turns every request into none.
    FakeClip unknown;
    unknown.setNumFrames(-1);
    unknown.seek(1.0f);
    EXPECT_EQ(unknown.seekFrame(), -1);
}

TEST(ClipState, OutputModeGainAndDone)
{
    FakeClip clip(TH_BGRX, 2, 8, 2);
    EXPECT_EQ(clip.getWidth(), 8);
    clip.setOutputMode(TH_BGRA);
    EXPECT_EQ(clip.getWidth(), 4);
    EXPECT_EQ(clip.getSubFrameWidth(), 4);
    EXPECT_EQ(clip.getOutputMode(), TH_BGRA);
    EXPECT_EQ(clip.getFrameQueue()->getSize(), 2);
    try {
        clip.setOutputMode(TH_UNDEFINED);
        FAIL();
    } catch (const _TheoraGenericException& e) {
        EXPECT_EQ(e.getErrorText(), "Invalid output mode: TH_UNDEFINED for video: " + clip.getName());
        EXPECT_EQ(e.getFile(), "TheoraVideoClip.cpp");
    }
    EXPECT_THROW({ FakeClip bad(TH_UNDEFINED); }, _TheoraGenericException);

    const float gains[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 0.0f}};
    for (const auto& g : gains) {
        clip.setAudioGain(g[0]);
        EXPECT_FLOAT_EQ(clip.getAudioGain(), g[1]);
    }

}

// A clip is over once its last frame has been shown for its time: with a
// known length when the clock reaches the end (whatever the decoder has done
// by then), with an unknown one when the stream ended and the last frame
// shown has had its frame's time.
TEST(ClipState, DoneOnceTheLastFrameHadItsTime)
{
    struct Case {
        const char* name;
        float duration;
        bool endOfStream;
        float lastFrame;    // display time of the one frame queued
        bool popped;        // and shown
        float clock;
        bool done;
    };
    const Case cases[] = {
        {"known: before the end", 4.0f, true, 3.96f, true, 3.99f, false},
        {"known: at the end", 4.0f, true, 3.96f, true, 4.0f, true},
        {"known: at the end, the decoder behind", 4.0f, false, 3.0f, false, 4.0f, true},
        {"unknown: a frame still queued", -1.0f, true, 0.0f, false, 1.0f, false},
        {"unknown: the last frame within its time", -1.0f, true, 0.0f, true, 0.03f, false},
        {"unknown: the last frame had its time", -1.0f, true, 0.0f, true, 0.04f, true},
        {"unknown: the stream goes on", -1.0f, false, 0.0f, true, 5.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClip clip;
        clip.setDuration(c.duration);
        clip.addReadyFrame(c.lastFrame);
        clip.setEndOfFile(c.endOfStream);
        if (c.popped)
            clip.popFrame();
        clip.getTimer()->seek(c.clock);
        EXPECT_EQ(clip.isDone(), c.done);
        clip.setAutoRestart(true);  // a looping clip is never over
        EXPECT_FALSE(clip.isDone());
    }
}

TEST(ClipState, WaitForCacheGivesUpAfterItsTime)
{
    FakeClip clip(TH_BGRX, 10);
    for (int i = 0; i < 5; ++i)
        clip.addReadyFrame(0.0f);
    auto start = std::chrono::steady_clock::now();
    clip.waitForCache(0.5f, 2.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(clip.isPaused());

    start = std::chrono::steady_clock::now();
    clip.waitForCache(1.0f, 0.05f);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_FALSE(clip.isPaused());
    EXPECT_EQ(clip.getPriorityIndex(), 5.0f);
    clip.pause();
    EXPECT_EQ(clip.getPriorityIndex(), 10.0f);
}

}  // namespace
