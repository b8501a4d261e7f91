// Video playback library: a clip's clock.
#pragma once
#include <mutex>

// Playback time within one pass of a clip, its speed and its paused state.
// The main thread drives it while workers read it, so every operation takes a
// small lock of its own.
class TheoraTimer
{
public:
    TheoraTimer() {}
    virtual ~TheoraTimer() {}

    virtual float getTime();
    /// Advances by seconds × speed unless paused.
    virtual void update(float timeDelta);
    virtual void pause();
    virtual void play();
    virtual bool isPaused();
    /// Has no effect; kept for timers that replace this one.
    virtual void stop();
    virtual void setSpeed(float speed);
    virtual float getSpeed();
    virtual void seek(float time);

protected:
    // Summed in double: a float sum of thousands of game steps drifts by
    // more than a frame's tolerance.
    double mTime = 0.0;
    float mSpeed = 1.0f;
    bool mPaused = false;
    std::mutex mLock;
};
