// Video playback library: thread objects of the decoder pool.
#pragma once
#include <atomic>
#include <thread>

class TheoraVideoClip;
class TheoraVideoManager;

// A thread running execute() from start() until join() clears the running flag.
class TheoraThread
{
public:
    TheoraThread() {}
    /// Stops and joins a thread still running.
    virtual ~TheoraThread();
    TheoraThread(const TheoraThread&) = delete;
    TheoraThread& operator=(const TheoraThread&) = delete;

    virtual void execute() = 0;
    void start();
    /// Clears the running flag and waits for the body to return.
    void join();
    /// A thread cannot be killed safely here: the same as join.
    void terminate();
    bool isRunning() const { return mRunning; }
    /// Clears the running flag without waiting.
    void requestStop() { mRunning = false; }

protected:
    std::atomic<bool> mRunning{false};
    std::thread mThread;
};

// One decoder of the pool: asks the manager for a clip, decodes one frame of
// it (after any pending seek), and asks again.
class TheoraWorkerThread : public TheoraThread
{
public:
    explicit TheoraWorkerThread(TheoraVideoManager* manager) : mManager(manager) {}
    ~TheoraWorkerThread() override;
    void execute() override { run(); }
    void run();
    TheoraVideoClip* getAssignedClip() const { return mClip; }

private:
    TheoraVideoManager* mManager;
    std::atomic<TheoraVideoClip*> mClip{nullptr};
};
