/*
 * Checks how decoding work is shared between clips, first as single decisions and then over time.
 * The chooser is given plain state records and returns the index of the clip to serve, or -1 for
 * none. The work log remembers recent decisions and keeps each clip's access count equal to its
 * entries in the log. The last case closes the loop: counts from the log go into the next choice,
 * and that choice is recorded again, which makes equal clips take turns.
 */
#include "FakeClip.h"
#include "video/src/TheoraWorkScheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// By default an empty queue of 8 at 25 frames a second, a clip that wants work; each case then
// changes only the fields it is about.
TheoraWorkState clipState(int ready = 0, int queue = 8)
{
    TheoraWorkState s;
    s.readyFrames = ready;
    s.queueSize = queue;
    s.fps = 25.0f;
    return s;
}

TEST(WorkScheduler, ChoosesByClipState)
{
    struct Case {
        const char* name;
        std::vector<TheoraWorkState> states;
        int expected;
    };
    TheoraWorkState busy = clipState();
    busy.busy = true;
    TheoraWorkState paused = clipState();
    paused.paused = true;
    // Copied from the paused state, so it is still paused: the cases with it show that waiting for
    // the cache outweighs the pause.
    TheoraWorkState caching = paused;
    caching.waitingForCache = true;
    TheoraWorkState finished = clipState();
    finished.finishedDecoding = true;
    // Comparisons with NaN are false, so a NaN score could upset a search for the best clip; the
    // valid clips behind this one must still be ranked properly.
    TheoraWorkState noRate = clipState();
    noRate.fps = NAN;
    TheoraWorkState stopped = clipState();
    stopped.speed = 0.0f;
    TheoraWorkState served = clipState(2);
    served.accessCount = 30;
    TheoraWorkState heavy = clipState(2);
    heavy.priority = 3.0f;
    TheoraWorkState zeroPriority = clipState(2);
    zeroPriority.priority = 0.0f;

    // The expected number is an index into the states, and a tie goes to the lowest one. Where a
    // rule is tested against queue length, the clip that must lose often has the emptier queue: a
    // paused clip with 0 of 8 frames gives way to one with 7 of 8.
    const Case cases[] = {
        {"no clips", {}, -1},
        {"one clip", {clipState(3)}, 0},
        {"equal clips: the first", {clipState(2), clipState(2)}, 0},
        {"a full queue is never chosen", {clipState(8), clipState(7)}, 1},
        {"all full", {clipState(8), clipState(8)}, -1},
        {"the shorter queue", {clipState(6), clipState(1)}, 1},
        {"a pending seek counts as empty", {clipState(3), clipState(0)}, 1},
        {"busy is skipped", {busy, clipState(7)}, 1},
        {"paused only when nothing else", {paused, clipState(7)}, 1},
        {"paused alone: second pass", {paused}, 0},
        {"paused but caching", {clipState(0), caching}, 0},
        {"caching beats a fuller clip", {clipState(7), caching}, 1},
        {"finished is skipped", {finished}, -1},
        {"a NaN rate does not poison the others", {noRate, clipState(4), clipState(5)}, 1},
        {"zero speed is skipped", {stopped, clipState(6)}, 1},
        {"often served gives way", {served, clipState(2)}, 1},
        {"priority weighs", {clipState(2), heavy}, 1},
        {"zero priority everywhere still chooses", {zeroPriority, zeroPriority}, 0},
    };
    // Shared by all the cases, whose clip counts differ, so a result must not depend on what an
    // earlier call left in it.
    std::vector<TheoraWorkCandidate> scratch;
    for (const Case& c : cases) {
        EXPECT_EQ(theoraChooseWork(c.states.data(), static_cast<int>(c.states.size()), scratch), c.expected)
            << c.name;
    }
}

TEST(WorkLog, BoundedAndCountsMatchEntries)
{
    std::vector<std::unique_ptr<FakeClip>> clips;
    for (int i = 0; i < 3; ++i)
        clips.emplace_back(new FakeClip());
    // The log keeps plain pointers to the clips; declared after them, it is destroyed before them.
    TheoraWorkLog log;
    log.reserve(3);

    // One clip: the log stays empty.
    log.record(clips[0].get(), 1);
    EXPECT_EQ(log.size(), 0);
    EXPECT_EQ(clips[0]->getAccessCount(), 0);

    // Each clip gets two of every six records, in the order 0, 1, 2, 0, 2, 1. The 500 records
    // overrun the bound, so old entries must drop out and be taken off their clips' counts.
    for (int i = 0; i < 500; ++i)
        log.record(clips[i % 3 == 0 ? 0 : (i % 2 ? 1 : 2)].get(), 3);
    EXPECT_EQ(log.size(), TheoraWorkLog::limitFor(3));
    std::map<TheoraVideoClip*, int> counts;
    for (int i = 0; i < log.size(); ++i)
        ++counts[log.at(i)];
    for (auto& clip : clips)
        EXPECT_EQ(clip->getAccessCount(), counts[clip.get()]);
    // Index 0 is the newest entry: the last i is 499, which is odd and not a multiple of 3, so
    // clip 1.
    EXPECT_EQ(log.at(0), clips[499 % 3 == 0 ? 0 : (499 % 2 ? 1 : 2)].get());

    log.remove(clips[1].get());
    EXPECT_EQ(clips[1]->getAccessCount(), 0);
    for (int i = 0; i < log.size(); ++i)
        EXPECT_NE(log.at(i), clips[1].get());
    EXPECT_EQ(log.size(), clips[0]->getAccessCount() + clips[2]->getAccessCount());

    // Fewer clips: the next decision trims to the smaller bound.
    log.record(clips[0].get(), 2);
    EXPECT_EQ(log.size(), TheoraWorkLog::limitFor(2));
    log.clear();
    EXPECT_EQ(clips[0]->getAccessCount() + clips[2]->getAccessCount(), 0);
}

TEST(WorkScheduler, EqualClipsAlternateThroughTheLog)
{
    std::vector<std::unique_ptr<FakeClip>> clips;
    clips.emplace_back(new FakeClip());
    clips.emplace_back(new FakeClip());
    TheoraWorkLog log;
    log.reserve(2);
    std::vector<TheoraWorkCandidate> scratch;
    int chosenCount[2] = {0, 0};
    for (int i = 0; i < 200; ++i) {
        // Both queues stay at 2 of 8, so the access counts alone can tell the clips apart. At i =
        // 0 both are 0 and the first clip wins; once that is recorded it has 1 against 0, and the
        // second is chosen.
        TheoraWorkState states[2] = {clipState(2), clipState(2)};
        states[0].accessCount = clips[0]->getAccessCount();
        states[1].accessCount = clips[1]->getAccessCount();
        int chosen = theoraChooseWork(states, 2, scratch);
        // Stops the test on -1, which would otherwise index the arrays below.
        ASSERT_GE(chosen, 0);
        if (i < 2) {
            EXPECT_EQ(chosen, i);  // the first created first, then the other
        }
        ++chosenCount[chosen];
        log.record(clips[chosen].get(), 2);
    }
    EXPECT_NEAR(chosenCount[0], 100, 4);
    EXPECT_NEAR(chosenCount[1], 100, 4);
}

}  // namespace
