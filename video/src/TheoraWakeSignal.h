// Video playback library: the signal that ends an idle worker's wait.
#pragma once
#include <atomic>
#include <chrono>

#ifndef __linux__
#include <condition_variable>
#include <mutex>
#endif

// Wakes workers sleeping for want of work. A worker takes a ticket before it
// looks for work and sleeps on it; a wake after the ticket ends that sleep at
// once, so none is lost. Waking takes no lock (on Linux it is a futex): the
// main thread wakes a worker for every frame it shows and must never wait for
// a worker that holds a lock and lost its CPU.
class TheoraWakeSignal
{
public:
    int ticket() const { return mSequence.load(); }
    /// Ends the waits of all sleepers, or of one.
    void wake(bool all);
    /// Sleeps until a wake after the ticket, or the timeout; may return early.
    void wait(int ticket, std::chrono::milliseconds timeout);

private:
    std::atomic<int> mSequence{0};
    std::atomic<int> mSleepers{0};
#ifndef __linux__
    std::mutex mMutex;
    std::condition_variable mCondition;
#endif
};
