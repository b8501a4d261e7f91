// Video playback library: a clip's clock.
#include "video/src/TheoraTimer.h"

// Keeps a clip's playback position as a sum of scaled time steps, each call under the timer's own
// lock. Pausing stops only update; a seek still moves a paused clock.
float TheoraTimer::getTime()
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<float>(mTime);
}

void TheoraTimer::update(float timeDelta)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Speed applies to this step alone, so changing it leaves the time already summed untouched:
    // 0.5 s at speed 2 adds 1.0.
    if (!mPaused)
        mTime += static_cast<double>(timeDelta) * mSpeed;
}

void TheoraTimer::pause()
{
    std::lock_guard<std::mutex> guard(mLock);
    mPaused = true;
}

void TheoraTimer::play()
{
    std::lock_guard<std::mutex> guard(mLock);
    mPaused = false;
}

bool TheoraTimer::isPaused()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPaused;
}

void TheoraTimer::stop() {}

void TheoraTimer::setSpeed(float speed)
{
    std::lock_guard<std::mutex> guard(mLock);
    mSpeed = speed;
}

float TheoraTimer::getSpeed()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mSpeed;
}

void TheoraTimer::seek(float time)
{
    std::lock_guard<std::mutex> guard(mLock);
    mTime = time;
}
