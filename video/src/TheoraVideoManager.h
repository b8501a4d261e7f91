// Video playback library: the decoder pool, the open clips and the library's log.
#pragma once
#include "video/src/TheoraMutex.h"
#include "video/src/TheoraPixelTransform.h"
#include "video/src/TheoraWakeSignal.h"
#include "video/src/TheoraWorkScheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class TheoraAudioInterfaceFactory;
class TheoraDataSource;
class TheoraVideoClip;
class TheoraWorkerThread;

// The process-wide centre of the library: owns the worker threads, the open
// clips (in creation order) and the work log, and decides which clip each
// worker decodes next. Destroying it stops and joins the workers.
class TheoraVideoManager
{
public:
    /// Starts numWorkerThreads workers; throws when it is below 1.
    explicit TheoraVideoManager(int numWorkerThreads = 1);
    virtual ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    static TheoraVideoManager& getSingleton();
    static TheoraVideoManager* getSingletonPtr();

    /// Opens a clip on the source, which the clip (or, on failure, this call) deletes.
    /// Throws the stream's _TheoraGenericException when it cannot be opened.
    TheoraVideoClip* createVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode = TH_RGB,
                                     int numPrecachedOverride = 0, bool usePower2Stride = false);
    TheoraVideoClip* createVideoClip(const std::string& filename, TheoraOutputMode outputMode = TH_RGB,
                                     int numPrecachedOverride = 0, bool usePower2Stride = false);
    /// Takes the clip away from the workers, waits until none holds it (the
    /// others go on with their clips), then deletes it. None: no effect.
    void destroyVideoClip(TheoraVideoClip* clip);
    /// The clip a worker decodes next, or none. Called by workers.
    TheoraVideoClip* requestWork(TheoraWorkerThread* caller);
    /// A worker is done with the clip requestWork gave it.
    void releaseClip(TheoraVideoClip* clip);
    void update(float timeDelta);
    TheoraVideoClip* getVideoClipByName(const std::string& name);
    int getNumClips();

    int getNumWorkerThreads();
    void setNumWorkerThreads(int n);
    int getDefaultNumPrecachedFrames() { return mDefaultNumPrecachedFrames; }
    void setDefaultNumPrecachedFrames(int n) { mDefaultNumPrecachedFrames = n; }
    TheoraAudioInterfaceFactory* getAudioInterfaceFactory() { return mAudioFactory; }
    void setAudioInterfaceFactory(TheoraAudioInterfaceFactory* factory) { mAudioFactory = factory; }

    void getVersion(int* major, int* minor, int* revision);
    std::string getVersionString();
    std::vector<std::string> getSupportedDecoders();

    /// Sends a message to the log function (standard output by default); any thread.
    static void logMessage(std::string message);
    static void setLogFunction(void (*function)(std::string));

    /// Ends the idle wait of the singleton's workers (new work may be there).
    static void wakeWorkers();
    /// The same for one worker: one frame was freed.
    static void wakeOneWorker();
    /// Taken by a worker before it asks for work: any wake after it ends the
    /// idle wait that follows.
    int wakeTicket() const { return mWakeSignal.ticket(); }
    /// The idle wait of a worker: returns after the idle time, or at once when
    /// a wake came since the ticket was taken.
    void waitForWork(int ticket);

protected:
    void createWorkerThreads(int n);
    void destroyWorkerThreads();
    void wake(bool all);

    std::vector<TheoraWorkerThread*> mWorkerThreads;
    std::vector<TheoraVideoClip*> mClips;
    TheoraWorkLog mWorkLog;
    int mDefaultNumPrecachedFrames = 8;
    TheoraMutex* mWorkMutex = nullptr;
    TheoraAudioInterfaceFactory* mAudioFactory = nullptr;

    // Scheduler storage reused under the work lock.
    std::vector<TheoraWorkState> mWorkStates;
    std::vector<TheoraWorkCandidate> mWorkCandidates;

    // How long an idle worker sleeps when nobody wakes it.
    std::atomic<int> mIdleWaitMs{100};
    TheoraWakeSignal mWakeSignal;

    // A clip's release by its worker, for destroyVideoClip to wait on.
    std::mutex mReleaseMutex;
    std::condition_variable mReleased;
};
