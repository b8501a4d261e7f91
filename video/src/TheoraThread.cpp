// Video playback library: thread start and stop, and the worker loop.
#include "video/src/TheoraThread.h"
#include "platform/desktop/CrashHandler.h"
#include "video/src/TheoraMutex.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoManager.h"

#include <chrono>
#include <exception>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

TheoraThread::~TheoraThread()
{
    terminate();
}

void TheoraThread::start()
{
    mRunning = true;
    mThread = std::thread([this] {
        desktop::PrepareThreadForCrashReports();  // a stack overflow here is still reported
        execute();
    });
}

void TheoraThread::join()
{
    mRunning = false;
    if (mThread.joinable())
        mThread.join();
}

void TheoraThread::terminate()
{
    join();
}

TheoraWorkerThread::~TheoraWorkerThread()
{
    // The body uses this object: stop it before the members go.
    join();
}

namespace {

// Decoding is batch work. A woken batch thread does not preempt the thread
// that woke it, so the main thread, which wakes a worker whenever it shows a
// frame, keeps its CPU instead of waiting out a whole decode on a busy machine.
void markAsBatchWork()
{
#ifdef __linux__
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
#endif
}

}  // namespace

void TheoraWorkerThread::run()
{
    markAsBatchWork();
    while (mRunning) {
        // Taken before asking: a wake that comes while the scheduler finds
        // nothing must still end the idle wait.
        const int ticket = mManager->wakeTicket();
        TheoraVideoClip* clip = mManager->requestWork(this);
        mClip = clip;
        if (!clip) {
            mManager->waitForWork(ticket);
            continue;
        }
        bool decoded = false;
        clip->mThreadAccessMutex->lock();
        try {
            if (!clip->mDestroying) {
                if (clip->isSeekPending())
                    clip->performPendingSeek();
                decoded = clip->decodeNextFrame();
            }
        } catch (const std::exception& e) {
            TheoraVideoManager::logMessage(clip->getName() + ": decoding failed: " + e.what());
        } catch (...) {
            TheoraVideoManager::logMessage(clip->getName() + ": decoding failed");
        }
        clip->mThreadAccessMutex->unlock();
        mClip = nullptr;
        // The last touch of the clip: once released, destroyVideoClip may delete it.
        mManager->releaseClip(clip);
        if (!decoded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
