/*
 * Checks how the frame queue hands out, orders and recycles its fixed set of frames, and how large
 * their buffers are. FakeClip supplies a queue with no decoder behind it, so each test marks
 * frames ready by hand on one thread. A frame goes from empty to in use to ready, and popping
 * returns it to the back for reuse.
 */
#include "FakeClip.h"
#include "VideoTestSupport.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraVideoFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lists the frame numbers from front to back, whatever state the frames are in.
std::vector<unsigned long> numbers(TheoraFrameQueue& queue)
{
    std::vector<unsigned long> result;
    for (TheoraVideoFrame* frame : queue._getFrameQueue())
        result.push_back(frame->getFrameNumber());
    return result;
}

TEST(FrameQueue, PopMovesClearedFramesToTheBack)
{
    FakeClip clip(TH_BGRX, 4);
    TheoraFrameQueue& queue = *clip.getFrameQueue();
    for (unsigned long n = 1; n <= 4; ++n)
        clip.addReadyFrame(0.0f, 0, n);
    EXPECT_TRUE(queue.isFull());
    EXPECT_EQ(queue.getUsedCount(), 4);

    // 1 2 3 4 becomes 3 4 1 2: the popped frames lose their flags but keep their numbers, which is
    // how the loop below finds them.
    queue.pop(2);
    EXPECT_EQ(numbers(queue), (std::vector<unsigned long>{3, 4, 1, 2}));
    EXPECT_EQ(queue.getReadyCount(), 2);
    EXPECT_EQ(queue.getUsedCount(), 2);
    for (TheoraVideoFrame* frame : queue._getFrameQueue())
        if (frame->getFrameNumber() <= 2) {
            EXPECT_FALSE(frame->mReady || frame->mInUse);
        }
}

TEST(FrameQueue, OnlyAReadyFrontFrameIsAvailable)
{
    FakeClip clip(TH_BGRX, 3);
    TheoraFrameQueue& queue = *clip.getFrameQueue();
    TheoraVideoFrame* first = queue.requestEmptyFrame();  // still being decoded
    clip.addReadyFrame(0.0f, 0, 2);
    // The second frame is ready, but handing it out before the first would break the display
    // order.
    EXPECT_EQ(queue.getFirstAvailableFrame(), nullptr);
    first->mReady = true;
    EXPECT_EQ(queue.getFirstAvailableFrame(), first);

    // Takes the third and last frame, so the next request has nothing left.
    EXPECT_NE(queue.requestEmptyFrame(), nullptr);
    EXPECT_EQ(queue.requestEmptyFrame(), nullptr);  // every frame in use

    queue.clear();
    EXPECT_EQ(queue.getUsedCount(), 0);
    EXPECT_EQ(queue.getReadyCount(), 0);
}

// Allocation fails after a number of frames.
class ShortQueue : public TheoraFrameQueue
{
public:
    ShortQueue(TheoraVideoClip* clip, int available) : TheoraFrameQueue(clip), mAvailable(available) {}

protected:
    TheoraVideoFrame* createFrameInstance(TheoraVideoClip* clip) override
    {
        // The count is tested before it drops: starting from 7, seven calls create a frame and the
        // eighth returns null.
        return mAvailable-- > 0 ? TheoraFrameQueue::createFrameInstance(clip) : nullptr;
    }

private:
    int mAvailable;
};

TEST(FrameQueue, SizingStopsAtTheFirstFailedFrame)
{
    videotest::LibraryLog log;
    // Its own queue is a plain one that gets all its frames, so the single log message comes from
    // the ShortQueue.
    FakeClip clip;
    ShortQueue queue(&clip, 7);
    queue.setSize(10);
    EXPECT_EQ(queue.getSize(), 7);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0], "TheoraFrameQueue: unable to create 10 frames, out of memory. Created 7 frames.");
}

TEST(FrameQueue, FrameBuffersFollowTheLayout)
{
    EXPECT_EQ(TheoraVideoClip::frameBufferSize(640, 480, 4) * 10, 12288000u);
    // Sizes beyond 32 bits do not wrap.
    EXPECT_EQ(TheoraVideoClip::frameBufferSize(1 << 20, 1 << 20, 4), size_t(1) << 42);
    // A negative dimension gives 0 instead of turning into a huge unsigned size.
    EXPECT_EQ(TheoraVideoClip::frameBufferSize(-16, 8, 4), 0u);

    FakeClip clip(TH_BGRX, 2, 6, 3);
    TheoraVideoFrame* frame = clip.getFrameQueue()->_getFrameQueue().front();
    // 6 by 3 pixels of 4 bytes make 72, and a new frame must have every byte at 0xFF.
    ASSERT_EQ(frame->getBufferSize(), 6u * 3u * 4u);
    for (size_t i = 0; i < frame->getBufferSize(); ++i)
        ASSERT_EQ(frame->getBuffer()[i], 0xFF);

    // An alpha mode halves the shown width.
    FakeClip alpha(TH_BGRA, 2, 8, 2);
    // 8 stored columns show as 4, so the buffer takes 4 * 2 * 4 = 32 bytes, not 64.
    EXPECT_EQ(alpha.getWidth(), 4);
    EXPECT_EQ(alpha.getFrameQueue()->_getFrameQueue().front()->getBufferSize(), 4u * 2u * 4u);
}

}  // namespace
