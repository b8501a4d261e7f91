// Video playback library: frame queue operations.
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include <new>

// Cycles a set of frames between a decoder and a display. The ring is empty until setSize fills
// it; then requestEmptyFrame hands out the first free frame, getFirstAvailableFrame shows the
// front one once it is ready, and pop clears it and moves it to the back. The mutex guards the
// list and is released on return, so the in-use flag is what reserves a frame afterwards.
TheoraFrameQueue::TheoraFrameQueue(TheoraVideoClip* parent) : mParent(parent) {}

TheoraFrameQueue::~TheoraFrameQueue()
{
    for (TheoraVideoFrame* frame : mQueue)
        delete frame;
    mQueue.clear();
}

TheoraVideoFrame* TheoraFrameQueue::createFrameInstance(TheoraVideoClip* clip)
{
    TheoraVideoFrame* frame = new (std::nothrow) TheoraVideoFrame(clip);
    // A frame can be constructed and still lack its buffer. An empty buffer counts as failure only
    // when the clip's layout needs a non-zero size.
    if (frame && frame->getBufferSize() == 0 &&
        TheoraVideoClip::frameBufferSize(clip->getStride(), clip->getHeight(), frame->getBytesPerPixel()) != 0) {
        delete frame;
        return nullptr;
    }
    return frame;
}

void TheoraFrameQueue::setSize(int n)
{
    TheoraMutex::ScopeLock guard(&mMutex);
    // Frame pointers handed out earlier dangle after this, so nobody may still be using one when
    // the ring is resized.
    for (TheoraVideoFrame* frame : mQueue)
        delete frame;
    mQueue.clear();
    for (int i = 0; i < n; ++i) {
        TheoraVideoFrame* frame = createFrameInstance(mParent);
        // Running out of memory leaves a shorter ring, and the shortfall is logged; callers should
        // rely on getSize rather than on n.
        if (!frame)
            break;
        mQueue.push_back(frame);
    }
    if (static_cast<int>(mQueue.size()) < n)
        TheoraVideoManager::logMessage("TheoraFrameQueue: unable to create " + std::to_string(n) +
                                       " frames, out of memory. Created " + std::to_string(mQueue.size()) +
                                       " frames.");
}

int TheoraFrameQueue::getSize()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    return static_cast<int>(mQueue.size());
}

TheoraVideoFrame* TheoraFrameQueue::requestEmptyFrame()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    // Searching from the front reserves frames in the order they will be shown.
    for (TheoraVideoFrame* frame : mQueue) {
        if (!frame->mInUse) {
            frame->mInUse = true;
            frame->mReady = false;
            return frame;
        }
    }
    return nullptr;
}

TheoraVideoFrame* TheoraFrameQueue::getFirstAvailableFrame()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    return _getFirstAvailableFrame();
}

TheoraVideoFrame* TheoraFrameQueue::_getFirstAvailableFrame()
{
    if (mQueue.empty())
        return nullptr;
    TheoraVideoFrame* frame = mQueue.front();
    // Only the front is tested: a later frame that is ready first must wait, which keeps display
    // order. The acquire load pairs with a release store of the flag, making the writer's earlier
    // writes visible.
    return frame->mReady.load(std::memory_order_acquire) ? frame : nullptr;
}

int TheoraFrameQueue::getReadyCount()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    return _getReadyCount();
}

int TheoraFrameQueue::_getReadyCount()
{
    int count = 0;
    for (TheoraVideoFrame* frame : mQueue)
        if (frame->mReady)
            ++count;
    return count;
}

int TheoraFrameQueue::getUsedCount()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    int count = 0;
    for (TheoraVideoFrame* frame : mQueue)
        if (frame->mInUse)
            ++count;
    return count;
}

bool TheoraFrameQueue::isFull()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    // A ring without frames counts as full, since 0 equals 0.
    return _getReadyCount() == static_cast<int>(mQueue.size());
}

void TheoraFrameQueue::pop(int n)
{
    TheoraMutex::ScopeLock guard(&mMutex);
    _pop(n);
}

void TheoraFrameQueue::_pop(int n)
{
    for (int i = 0; i < n && !mQueue.empty(); ++i) {
        mQueue.front()->clear();
        // Splicing relinks the node without allocating, and frame pointers stay valid. Popping 1
        // from A B C gives B C A.
        mQueue.splice(mQueue.end(), mQueue, mQueue.begin());
    }
}

void TheoraFrameQueue::clear()
{
    TheoraMutex::ScopeLock guard(&mMutex);
    // Frames keep their places in the list; only their state is reset.
    for (TheoraVideoFrame* frame : mQueue)
        frame->clear();
}
