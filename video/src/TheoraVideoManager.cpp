// Video playback library: clip creation and destruction, the worker pool and the scheduler.
#include "video/src/TheoraVideoManager.h"
#include "video/src/Theora/TheoraVideoClip_Theora.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraThread.h"
#include "video/src/TheoraTimer.h"
#include "video/src/TheoraVideoClip.h"

#include <theora/codec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Hands the open clips out to worker threads and controls when a clip may be deleted.
// createVideoClip opens and lists a clip, requestWork assigns it to a worker, and releaseClip
// gives it back, which is what destroyVideoClip waits for. The work lock covers the clip list, the
// work log and the scheduler's storage; the release lock covers the end of a worker's hold. The
// static wake calls go through the atomic singleton pointer and do nothing when no manager exists.
std::atomic<TheoraVideoManager*> gSingleton{nullptr};

void defaultLog(std::string message)
{
    std::printf("%s\n", message.c_str());
}

std::atomic<void (*)(std::string)> gLogFunction{defaultLog};

}  // namespace

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads)
{
    if (numWorkerThreads < 1)
        THEORA_THROW("Unable to create TheoraVideoManager, at least one worker thread is reqired");
    // Set after the check, so a refused thread count leaves an earlier manager's pointer in place.
    gSingleton = this;
    logMessage("Initializing Theora Playback Library (" + getVersionString() + ")\n" +
               "  - libtheora version: " + th_version_string() + "\n" +
               "  - libvorbis version: " + vorbis_version_string() + "\n" +
               "------------------------------------");
    mWorkMutex = new TheoraMutex();
    // Comes after the mutex is made, because requestWork locks it as soon as a worker asks for a
    // clip.
    createWorkerThreads(numWorkerThreads);
}

TheoraVideoManager::~TheoraVideoManager()
{
    // The workers are joined first, so none of them can still hold a clip that is deleted below.
    destroyWorkerThreads();
    mWorkMutex->lock();
    // Emptied while the clips still exist, since dropping an entry lowers the count kept in its
    // clip.
    mWorkLog.clear();
    for (TheoraVideoClip* clip : mClips)
        delete clip;
    mClips.clear();
    mWorkMutex->unlock();
    delete mWorkMutex;
    TheoraVideoManager* self = this;
    // Resets the pointer only if it still names this manager; one created later stays registered.
    gSingleton.compare_exchange_strong(self, nullptr);
}

TheoraVideoManager& TheoraVideoManager::getSingleton()
{
    return *gSingleton.load();
}

TheoraVideoManager* TheoraVideoManager::getSingletonPtr()
{
    return gSingleton.load();
}

void TheoraVideoManager::logMessage(std::string message)
{
    gLogFunction.load()(std::move(message));
}

void TheoraVideoManager::setLogFunction(void (*function)(std::string))
{
    gLogFunction = function ? function : defaultLog;
}

void TheoraVideoManager::wakeWorkers()
{
    if (TheoraVideoManager* manager = gSingleton.load())
        manager->wake(true);
}

void TheoraVideoManager::wakeOneWorker()
{
    if (TheoraVideoManager* manager = gSingleton.load())
        manager->wake(false);
}

void TheoraVideoManager::wake(bool all)
{
    mWakeSignal.wake(all);
}

void TheoraVideoManager::waitForWork(int ticket)
{
    mWakeSignal.wait(ticket, std::chrono::milliseconds(mIdleWaitMs.load()));
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(const std::string& filename, TheoraOutputMode outputMode,
                                                     int numPrecachedOverride, bool usePower2Stride)
{
    return createVideoClip(new TheoraFileDataSource(filename), outputMode, numPrecachedOverride, usePower2Stride);
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode,
                                                     int numPrecachedOverride, bool usePower2Stride)
{
    // Holds the source until openStream is called, so an exception before that point still deletes
    // it.
    std::unique_ptr<TheoraDataSource> source(dataSource);
    const int count = numPrecachedOverride == 0 ? mDefaultNumPrecachedFrames : numPrecachedOverride;
    logMessage("Creating video from data source: " + source->repr() + " [" + std::to_string(count) +
               " precached frames].");
    // Opened and given its first frame before it is listed: no worker can see
    // it yet, so this needs no work lock and the other clips' workers go on.
    std::unique_ptr<TheoraVideoClip_Theora> clip(
        new TheoraVideoClip_Theora(source.get(), outputMode, count, usePower2Stride));
    // From here the clip owns the source, also when opening fails.
    clip->openStream(source.release());
    clip->decodeNextFrame();
    {
        TheoraMutex::ScopeLock guard(mWorkMutex);
        // requestWork does not grow the log for a new clip. In a ring that is too small, pushFront
        // would drop old entries before the limit in record is reached, so room is made here with
        // the new clip counted.
        mWorkLog.reserve(static_cast<int>(mClips.size()) + 1);
        mClips.push_back(clip.get());
    }
    wakeWorkers();
    return clip.release();
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip)
{
    if (!clip)
        return;
    logMessage("Destroying video clip: " + clip->getName());
    {
        // Unlisted, no worker can be given the clip again; one that holds it
        // now skips any work it has not started and cuts a seek short.
        TheoraMutex::ScopeLock guard(mWorkMutex);
        std::vector<TheoraVideoClip*>::iterator it = std::find(mClips.begin(), mClips.end(), clip);
        if (it != mClips.end())
            mClips.erase(it);
        // An entry left behind would make a later popBack write to the deleted clip.
        mWorkLog.remove(clip);
        clip->mDestroying = true;
    }
    // Waited for without the work lock, so the other clips' workers go on.
    std::unique_lock<std::mutex> lock(mReleaseMutex);
    // Only requestWork sets the worker, and only for a listed clip under the work lock, so once
    // this reads null it stays null and the clip can be deleted.
    if (clip->mAssignedWorker.load() != nullptr) {
        // The log function runs without the release lock, so the worker is not held up in
        // releaseClip meanwhile.
        lock.unlock();
        logMessage(" - Waiting for WorkerThread to finish decoding in order to destroy");
        lock.lock();
        // The condition is tested before sleeping, which covers a worker that let go while the
        // message was logged.
        mReleased.wait(lock, [clip] { return clip->mAssignedWorker.load() == nullptr; });
        lock.unlock();
        logMessage(" - WorkerThread done, destroying...");
    } else {
        lock.unlock();
    }
    delete clip;
}

// Copies each clip's state under the work lock, lets theoraChooseWork pick an index, and assigns
// that clip to the caller. The index is valid for mClips only because the lock is held from the
// copy to the assignment.
TheoraVideoClip* TheoraVideoManager::requestWork(TheoraWorkerThread* caller)
{
    TheoraMutex::ScopeLock guard(mWorkMutex);
    const int count = static_cast<int>(mClips.size());
    mWorkStates.resize(mClips.size());
    for (int i = 0; i < count; ++i) {
        TheoraVideoClip* clip = mClips[i];
        TheoraWorkState& s = mWorkStates[i];
        s.busy = clip->isBusy();
        s.finishedDecoding = clip->isFinishedDecoding();
        s.paused = clip->mTimer->isPaused();
        s.waitingForCache = clip->mWaitingForCache;
        s.readyFrames = clip->getNumReadyFrames();
        // A clip without a queue counts as size 0, so with no ready frames it looks full and is
        // passed over.
        s.queueSize = clip->mFrameQueue ? clip->mFrameQueue->getSize() : 0;
        s.fps = clip->mFPS;
        s.speed = clip->mTimer->getSpeed();
        s.priority = clip->mPriority;
        s.accessCount = clip->mAccessCount;
    }
    int chosen = theoraChooseWork(mWorkStates.data(), count, mWorkCandidates);
    if (chosen < 0)
        return nullptr;
    TheoraVideoClip* clip = mClips[chosen];
    // Stored before the work lock is dropped, so a destroyVideoClip that unlists the clip next
    // sees its holder.
    clip->mAssignedWorker = caller;
    mWorkLog.record(clip, count);
    return clip;
}

void TheoraVideoManager::releaseClip(TheoraVideoClip* clip)
{
    {
        std::lock_guard<std::mutex> guard(mReleaseMutex);
        // Cleared under the mutex the waiter tests with, so the change cannot fall between its
        // test and its sleep. Once the mutex is free the clip may be deleted, so nothing after
        // this block may touch it.
        clip->mAssignedWorker = nullptr;
    }
    // Wakes all waiters, because threads destroying different clips share this condition.
    mReleased.notify_all();
}

void TheoraVideoManager::update(float timeDelta)
{
    // Held for the whole loop: the list cannot change, but workers asking for work wait until
    // every clip is updated.
    TheoraMutex::ScopeLock guard(mWorkMutex);
    for (TheoraVideoClip* clip : mClips) {
        clip->update(timeDelta);
        clip->flushDecodedAudio();
    }
}

TheoraVideoClip* TheoraVideoManager::getVideoClipByName(const std::string& name)
{
    TheoraMutex::ScopeLock guard(mWorkMutex);
    // With duplicate names the clip created first is returned.
    for (TheoraVideoClip* clip : mClips)
        if (clip->getName() == name)
            return clip;
    return nullptr;
}

int TheoraVideoManager::getNumClips()
{
    TheoraMutex::ScopeLock guard(mWorkMutex);
    return static_cast<int>(mClips.size());
}

int TheoraVideoManager::getNumWorkerThreads()
{
    return static_cast<int>(mWorkerThreads.size());
}

void TheoraVideoManager::setNumWorkerThreads(int n)
{
    if (n == getNumWorkerThreads())
        return;
    // Checked before any worker is stopped, so a throw leaves the present workers running.
    if (n < 1)
        THEORA_THROW("Unable to change the number of worker threads in TheoraVideoManager, at least one worker "
                     "thread is reqired");
    logMessage("changing number of worker threats to: " + std::to_string(n));
    destroyWorkerThreads();
    createWorkerThreads(n);
}

void TheoraVideoManager::createWorkerThreads(int n)
{
    for (int i = 0; i < n; ++i) {
        TheoraWorkerThread* worker = new TheoraWorkerThread(this);
        worker->start();
        mWorkerThreads.push_back(worker);
    }
}

void TheoraVideoManager::destroyWorkerThreads()
{
    // Ask all to stop first, so their idle waits end together.
    for (TheoraWorkerThread* worker : mWorkerThreads)
        worker->requestStop();
    // Follows the stop requests, so a woken worker finds its request already made. It wakes this
    // manager's own signal, whereas wakeWorkers would go to the singleton, which may be another
    // manager.
    wake(true);
    for (TheoraWorkerThread* worker : mWorkerThreads) {
        worker->join();
        delete worker;
    }
    mWorkerThreads.clear();
}

void TheoraVideoManager::getVersion(int* major, int* minor, int* revision)
{
    if (major)
        *major = 1;
    if (minor)
        *minor = 1;
    if (revision)
        *revision = 0;
}

std::string TheoraVideoManager::getVersionString()
{
    int major, minor, revision;
    getVersion(&major, &minor, &revision);
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    // Revision 0 gives "1.1", 2 would give "1.1.2" and -2 would give "1.1 RC2".
    if (revision > 0)
        text += "." + std::to_string(revision);
    else if (revision < 0)
        text += " RC" + std::to_string(-revision);
    return text;
}

std::vector<std::string> TheoraVideoManager::getSupportedDecoders()
{
    return std::vector<std::string>(1, "Theora");
}
