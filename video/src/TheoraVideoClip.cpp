// Video playback library: clip timing, frame delivery, seek requests and looping.
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraAudioInterface.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraMutex.h"
#include "video/src/TheoraTimer.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

// Runs the main thread's side of an open movie: it moves the clock, hands out the frame that is
// due, and turns seeks, restarts and setting changes into work for the decoder. A caller advances
// the clock with update, takes a frame from getNextFrame and gives it back with popFrame, which
// frees room for a worker to fill. Frames and clock are compared in absolute time, the pass number
// times the duration plus the time within the pass. Work that rebuilds or clears the queue takes
// the access lock, under which workers decode.
TheoraVideoClip::TheoraVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode, int nPrecachedFrames,
                                 bool usePower2Stride)
    : mNumPrecachedFrames(nPrecachedFrames), mName(dataSource->repr()), mStride(usePower2Stride ? 1 : 0)
{
    mDefaultTimer = mTimer = new TheoraTimer();
    mThreadAccessMutex = new TheoraMutex();
    // A constructor that throws never reaches its destructor, so the timer and the lock are freed
    // here when the mode is refused.
    try {
        setOutputMode(outputMode);
    } catch (...) {
        delete mThreadAccessMutex;
        delete mDefaultTimer;
        throw;
    }
}

TheoraVideoClip::~TheoraVideoClip()
{
    // Waits for a decode under way to leave the clip before its members go.
    mThreadAccessMutex->lock();
    delete mDefaultTimer;
    // A timer given to setTimer is not owned, so it is only forgotten here, not deleted.
    mDefaultTimer = mTimer = nullptr;
    delete mStream;
    mStream = nullptr;
    delete mFrameQueue;
    mFrameQueue = nullptr;
    if (mAudioInterface) {
        mAudioMutex->lock();
        delete mAudioInterface;
        mAudioInterface = nullptr;
        mAudioMutex->unlock();
    }
    delete mAudioMutex;
    mAudioMutex = nullptr;
    mThreadAccessMutex->unlock();
    delete mThreadAccessMutex;
}

size_t TheoraVideoClip::frameBufferSize(int stride, int height, int bytesPerPixel)
{
    if (stride <= 0 || height <= 0 || bytesPerPixel <= 0)
        return 0;
    // Each factor is widened before multiplying: 32768 * 16384 * 4 is 2^31, one more than an int
    // holds.
    return static_cast<size_t>(stride) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
}

int TheoraVideoClip::getWidth()
{
    // In alpha modes the right half of the picture is the mask, so a 1280 pixel wide movie shows
    // 640.
    return mUseAlpha ? mWidth / 2 : mWidth;
}

int TheoraVideoClip::getSubFrameWidth()
{
    return mUseAlpha ? mWidth / 2 : mSubFrameWidth;
}

int TheoraVideoClip::getSubFrameHeight()
{
    return mUseAlpha ? mHeight : mSubFrameHeight;
}

int TheoraVideoClip::getSubFrameOffsetX()
{
    return mUseAlpha ? 0 : mSubFrameOffsetX;
}

int TheoraVideoClip::getSubFrameOffsetY()
{
    return mUseAlpha ? 0 : mSubFrameOffsetY;
}

void TheoraVideoClip::setTimer(TheoraTimer* timer)
{
    // No time is carried over: the clip continues at whatever time the chosen timer holds.
    mTimer = timer ? timer : mDefaultTimer;
}

void TheoraVideoClip::setOutputMode(TheoraOutputMode mode)
{
    if (mode == TH_UNDEFINED)
        THEORA_THROW("Invalid output mode: TH_UNDEFINED for video: " + mName);
    if (mode == mOutputMode)
        return;
    // From here until mOutputMode follows at the end, the two modes differ, which isBusy reports
    // as a change under way.
    mRequestedOutputMode = mode;
    mUseAlpha = theoraModeHasAlpha(mode);
    if (mFrameQueue) {
        TheoraMutex::ScopeLock guard(mThreadAccessMutex);
        // The count stays the same; the call is made to rebuild the frames for the new layout.
        mFrameQueue->setSize(mFrameQueue->getSize());
    }
    mOutputMode = mode;
}

float TheoraVideoClip::getPriorityIndex()
{
    float index = static_cast<float>(getNumReadyFrames());
    // A paused clip counts as better stocked than it is: 3 ready frames of 8 give 3 + 4 = 7.
    if (mTimer->isPaused())
        index += getNumPrecachedFrames() / 2;
    return index;
}

void TheoraVideoClip::setAudioInterface(TheoraAudioInterface* iface)
{
    mAudioInterface = iface;
    // The lock lives as long as an interface is set, because the destructor takes it before
    // deleting the interface. Replacing one interface by another keeps the same lock.
    if (iface && !mAudioMutex)
        mAudioMutex = new TheoraMutex();
    if (!iface && mAudioMutex) {
        delete mAudioMutex;
        mAudioMutex = nullptr;
    }
}

void TheoraVideoClip::setAudioGain(float gain)
{
    if (gain > 1.0f)
        gain = 1.0f;
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(gain >= 0.0f))
        gain = 0.0f;
    mAudioGain = gain;
}

void TheoraVideoClip::setAutoRestart(bool value)
{
    mAutoRestart = value;
    // A decoder stopped at the end goes on to loop.
    if (value)
        mRequests.requestContinue();
    TheoraVideoManager::wakeWorkers();
}

int TheoraVideoClip::getNumPrecachedFrames()
{
    return mFrameQueue ? mFrameQueue->getSize() : mNumPrecachedFrames;
}

void TheoraVideoClip::setNumPrecachedFrames(int n)
{
    if (mFrameQueue && mFrameQueue->getSize() != n) {
        TheoraMutex::ScopeLock guard(mThreadAccessMutex);
        mFrameQueue->setSize(n);
    }
    mNumPrecachedFrames = n;
}

int TheoraVideoClip::getNumReadyFrames()
{
    // Frames queued before a seek belong to the place being left, so they don't count as ready.
    if (isSeekPending() || !mFrameQueue)
        return 0;
    return mFrameQueue->getReadyCount();
}

int TheoraVideoClip::_getNumReadyFrames()
{
    if (isSeekPending() || !mFrameQueue)
        return 0;
    return mFrameQueue->_getReadyCount();
}

float TheoraVideoClip::getTimePosition()
{
    return mTimer->getTime();
}

void TheoraVideoClip::play()
{
    mTimer->play();
    TheoraVideoManager::wakeWorkers();
}

void TheoraVideoClip::pause()
{
    mTimer->pause();
}

bool TheoraVideoClip::isPaused()
{
    return mTimer->isPaused();
}

void TheoraVideoClip::setPlaybackSpeed(float speed)
{
    mTimer->setSpeed(speed);
}

float TheoraVideoClip::getPlaybackSpeed()
{
    return mTimer->getSpeed();
}

void TheoraVideoClip::update(float timeDelta)
{
    // The clock runs while a seek is pending too: how many game frames a clip
    // takes must not depend on how fast the workers decode.
    if (mTimer->isPaused())
        return;
    float time = mTimer->getTime();
    float speed = mTimer->getSpeed();
    // A NaN step would fail the comparison with the duration below and be taken for reaching the
    // end.
    if (speed == 0.0f || !std::isfinite(timeDelta))
        return;
    float newTime = timeDelta * speed + time;
    // An unknown duration has no end to stop or wrap at.
    if (!(mDuration > 0.0f)) {
        mTimer->update(timeDelta);
        return;
    }
    if (newTime + kClockTolerance < mDuration) {
        // The timer gets the unscaled step, since it applies the speed itself.
        mTimer->update(timeDelta);
        return;
    }
    // Wrap when the decoder has looped, also when repeat was turned off after
    // it did: the queued frames then belong to the next pass. Not while a
    // seek is pending: the decoder's passes belong to the place it leaves.
    const bool looped = (mAutoRestart && mRestarted) || mIteration > mPlaybackIteration;
    if (looped && !isSeekPending()) {
        // Takes a huge jump's passes off at once, leaving one or two for the loop. With a duration
        // of 2 and a new time of 5001, 2499 passes go here, 3 s remain, and the loop wraps once
        // more to 1 s. The cap keeps the conversion to int in range.
        if (newTime / mDuration > 1000.0f) {
            float passes = std::floor(newTime / mDuration) - 1.0f;
            newTime -= passes * mDuration;
            mPlaybackIteration += static_cast<int>(std::fmin(passes, 1e6f));
        }
        while (newTime + kClockTolerance >= mDuration) {
            newTime -= mDuration;
            ++mPlaybackIteration;
        }
        // The tolerance lets a time just short of the end wrap, which leaves it slightly negative:
        // 9.99995 - 10 becomes 0 here.
        mTimer->seek(newTime > 0.0f ? newTime : 0.0f);
    } else {
        // The end: the clock stays there, exactly.
        mTimer->seek(mDuration);
    }
}

float TheoraVideoClip::updateToNextFrame()
{
    if (!mFrameQueue)
        return 0.0f;
    TheoraVideoFrame* frame = mFrameQueue->getFirstAvailableFrame();
    if (!frame)
        return 0.0f;
    float step = frame->mTimeToDisplay - mTimer->getTime();
    update(step);
    return step;
}

float TheoraVideoClip::getAbsPlaybackTime()
{
    // An unknown duration is negative and counts as 0, so passes add nothing. With 10 s, the third
    // pass at 2 s is 22.
    float duration = mDuration > 0.0f ? mDuration : 0.0f;
    return mTimer->getTime() + mPlaybackIteration * duration;
}

// Drops frames from the front whose display time has fully passed: with 0.04 s per frame, one due
// at 1.00 goes once the time exceeds 1.04. The last ready frame is kept however late it is, so
// slow decoding still leaves a picture to show. Needs the queue lock held.
int TheoraVideoClip::discardOutdatedFrames(float absTime)
{
    int ready = mFrameQueue->_getReadyCount();
    if (ready == 1)
        return 0;
    float duration = mDuration > 0.0f ? mDuration : 0.0f;
    int count = 0;
    for (TheoraVideoFrame* frame : mFrameQueue->_getFrameQueue()) {
        if (!frame->mReady)
            break;
        float display = frame->mIteration * duration + frame->mTimeToDisplay;
        if (absTime <= display + mFrameDuration)
            break;
        ++count;
        if (ready - count == 1)
            break;
    }
    if (count >= 1) {
        mNumDroppedFrames += count;
        mFrameQueue->_pop(count);
    }
    return count;
}

TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
    if (isSeekPending() || !mFrameQueue)
        return nullptr;
    mFrameQueue->lock();
    const float now = getAbsPlaybackTime() + kClockTolerance;
    const bool discarded = discardOutdatedFrames(now) > 0;
    const bool low = discarded && isQueueLow();
    // The frame stays at the front until popFrame, so asking again before that can return the same
    // one.
    TheoraVideoFrame* frame = mFrameQueue->_getFirstAvailableFrame();
    float duration = mDuration > 0.0f ? mDuration : 0.0f;
    if (frame && now < frame->mIteration * duration + frame->mTimeToDisplay)
        frame = nullptr;
    mFrameQueue->unlock();
    // Done after the unlock, so the woken worker doesn't run straight into a queue lock held here.
    if (low)
        TheoraVideoManager::wakeOneWorker();
    return frame;
}

void TheoraVideoClip::popFrame()
{
    if (!mFrameQueue)
        return;
    ++mNumDisplayedFrames;
    mFrameQueue->lock();
    // Only an unknown length needs to know how long the last frame stands.
    if (!(mDuration > 0.0f)) {
        // Has to be read before the pop, which sends this frame to the back.
        if (TheoraVideoFrame* shown = mFrameQueue->_getFirstAvailableFrame())
            mShownUntil = shown->mTimeToDisplay + mFrameDuration;
    }
    mFrameQueue->_pop(1);
    const bool low = isQueueLow();
    mFrameQueue->unlock();
    if (low)
        TheoraVideoManager::wakeOneWorker();
}

bool TheoraVideoClip::isQueueLow()
{
    // A sleeping worker comes back by itself within its idle wait, long before
    // half a queue is shown; waking it only when the queue runs low spares the
    // main thread a system call (costly under a hypervisor) on most frames.
    return mFrameQueue->_getReadyCount() * 2 <= static_cast<int>(mFrameQueue->_getFrameQueue().size());
}

bool TheoraVideoClip::isDone()
{
    if (mAutoRestart)
        return false;
    // The length is known: the clock alone says when the movie is over,
    // whatever the workers have decoded by then.
    if (mDuration > 0.0f)
        return mTimer->getTime() + kClockTolerance >= mDuration;
    // Without a length, the movie is over when the decoder has ended, no ready frame is left and
    // the last one shown has had its time.
    if (!mRequests.endOfStream() || (mFrameQueue && mFrameQueue->getFirstAvailableFrame()))
        return false;
    return getAbsPlaybackTime() + kClockTolerance >= mShownUntil;
}

void TheoraVideoClip::seek(float time)
{
    double frame = static_cast<double>(mFPS) * time;
    // Converting a double outside int's range is undefined, so infinities, NaN and large values
    // are brought into range first. In range the fraction is cut: 25 fps at 1.99 s is 49.75, frame
    // 49.
    if (!std::isfinite(frame))
        frame = frame > 0 ? std::numeric_limits<int>::max() : 0;
    if (frame > std::numeric_limits<int>::max())
        frame = std::numeric_limits<int>::max();
    if (frame < std::numeric_limits<int>::min())
        frame = std::numeric_limits<int>::min();
    seekToFrame(static_cast<int>(frame));
}

void TheoraVideoClip::seekToFrame(int frame)
{
    if (frame < 0)
        frame = 0;
    // The frame count itself is allowed and means the end. An unknown count of -1 makes the frame
    // negative, which the next test catches.
    if (frame > mNumFrames)
        frame = mNumFrames;
    if (frame < 0)
        return;  // an unknown length has no frame to go to
    // The clock lands on the frame's own time, not the time asked for: frame 49 at 25 fps is 1.96
    // s.
    mTimer->seek(static_cast<float>(frame / static_cast<double>(mFPS)));
    mPlaybackIteration = 0;
    mRequests.requestSeek(frame);
    TheoraVideoManager::wakeWorkers();
}

void TheoraVideoClip::stop()
{
    pause();
    {
        // A worker must not finish a decode into a frame cleared here.
        TheoraMutex::ScopeLock guard(mThreadAccessMutex);
        resetFrameQueue();
    }
    // Clearing the queue doesn't move the decoder; this request sends it back to the start.
    seek(0);
}

// Unlike stop, this keeps the paused state and rewinds the stream on the calling thread, so it
// waits for a decode under way.
void TheoraVideoClip::restart()
{
    {
        TheoraMutex::ScopeLock guard(mThreadAccessMutex);
        // Done here under the lock, so the decoder's work is this request's.
        mRequests.requestRestart();
        mWork = mRequests.current();
        rewindStream();
        mTimer->seek(0);
        resetFrameQueue();
        mRestarted = false;
    }
    TheoraVideoManager::wakeWorkers();
}

void TheoraVideoClip::resetFrameQueue()
{
    if (mFrameQueue)
        mFrameQueue->clear();
    // Decoder and playback passes go back to 0 together; if one stayed ahead, frames would seem a
    // whole duration early or late.
    mIteration = 0;
    mPlaybackIteration = 0;
}

bool TheoraVideoClip::isBusy()
{
    return mAssignedWorker.load() != nullptr || mOutputMode != mRequestedOutputMode;
}

bool TheoraVideoClip::isFinishedDecoding()
{
    // Only a count of exactly 0 means an empty stream; an unknown count of -1 still has work.
    return mNumFrames == 0 || (mRequests.endOfStream() && !mAutoRestart);
}

void TheoraVideoClip::waitForCache(float desiredCacheFactor, float maxWaitTime)
{
    mWaitingForCache = true;
    bool paused = mTimer->isPaused();
    // The clock stands still during the wait, so the frames being gathered don't become outdated.
    if (!paused)
        mTimer->pause();
    TheoraVideoManager::wakeWorkers();
    // Rounded down: half of 5 frames is 2. A target of 0 doesn't wait at all.
    int target = static_cast<int>(getNumPrecachedFrames() * desiredCacheFactor);
    float waited = 0.0f;
    while (getNumReadyFrames() < target) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Adds up the requested sleeps, not measured time, so the real wait can run longer. A
        // limit of 1 s allows 100 polls.
        waited += 10.0f;
        if (waited >= maxWaitTime * 1000.0f)
            break;
    }
    if (!paused)
        mTimer->play();
    mWaitingForCache = false;
}
