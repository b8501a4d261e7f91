// Video playback library: one open movie, its clock and its frame queue.
#pragma once
#include "video/src/TheoraPixelTransform.h"
#include "video/src/TheoraVideoClipRequests.h"

#include <atomic>
#include <cstddef>
#include <string>

class TheoraAudioInterface;
class TheoraDataSource;
class TheoraFrameQueue;
class TheoraMutex;
class TheoraTimer;
class TheoraVideoFrame;
class TheoraWorkerThread;

// An open movie: owns its data source, frame queue, default timer, access
// lock and audio interface. The main thread owns the clock (a seek moves it
// at once), takes due frames and makes requests of the decoder; workers
// decode into the queue under the access lock and serve the requests in the
// order the requests object keeps. Fields that both sides touch without a
// lock are atomic.
class TheoraVideoClip
{
    friend class TheoraVideoManager;
    friend class TheoraWorkerThread;
    friend class TheoraWorkLog;

public:
    TheoraVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode, int nPrecachedFrames,
                    bool usePower2Stride);
    virtual ~TheoraVideoClip();

    const std::string& getName() const { return mName; }
    /// Encoded width; half of it for the alpha modes.
    int getWidth();
    int getHeight() const { return mHeight; }
    int getSubFrameWidth();
    int getSubFrameHeight();
    int getSubFrameOffsetX();
    int getSubFrameOffsetY();
    /// Row length in pixels of the frame buffers.
    int getStride() const { return mStride; }
    int getNumFrames() const { return mNumFrames; }
    float getDuration() const { return mDuration; }
    float getFPS() const { return mFPS; }
    TheoraTimer* getTimer() { return mTimer; }
    /// The given timer (not owned), or the default one for none.
    void setTimer(TheoraTimer* timer);
    TheoraFrameQueue* getFrameQueue() { return mFrameQueue; }
    TheoraOutputMode getOutputMode() const { return mOutputMode; }
    TheoraOutputMode getRequestedOutputMode() const { return mRequestedOutputMode; }
    /// Throws for TH_UNDEFINED; rebuilds the frames for the new layout.
    void setOutputMode(TheoraOutputMode mode);
    float getPriority() const { return mPriority; }
    void setPriority(float priority) { mPriority = priority; }
    float getPriorityIndex();
    TheoraAudioInterface* getAudioInterface() { return mAudioInterface; }
    /// Takes ownership; none deletes the current interface's lock.
    void setAudioInterface(TheoraAudioInterface* iface);
    float getAudioGain() const { return mAudioGain; }
    void setAudioGain(float gain);
    bool getAutoRestart() const { return mAutoRestart; }
    void setAutoRestart(bool value);
    int getNumDroppedFrames() const { return mNumDroppedFrames; }
    int getNumDisplayedFrames() const { return mNumDisplayedFrames; }
    int getNumPrecachedFrames();
    void setNumPrecachedFrames(int n);
    /// 0 while a seek is pending.
    int getNumReadyFrames();
    int _getNumReadyFrames();
    int getAccessCount() const { return mAccessCount; }
    bool isSeekPending() const { return mRequests.seekPending(); }
    /// The decoder reached the end of the stream for the latest request.
    bool isEndOfFile() const { return mRequests.endOfStream(); }
    int getIteration() const { return mIteration; }
    int getPlaybackIteration() const { return mPlaybackIteration; }

    float getTimePosition();
    void play();
    void pause();
    bool isPaused();
    void setPlaybackSpeed(float speed);
    float getPlaybackSpeed();

    /// Advances the clock by seconds; wraps at the duration when the stream
    /// has looped, else stops there. A step that ends within the clock's
    /// tolerance of the end reaches it.
    void update(float timeDelta);
    /// Moves the clock to the front frame's time and returns the step.
    float updateToNextFrame();
    /// The front frame when it is ready and due, after dropping outdated ones. Main thread.
    TheoraVideoFrame* getNextFrame();
    /// Sends the shown front frame to the back of the ring.
    void popFrame();
    /// Over, without repeat: the clock has reached the end, so the last frame
    /// has been shown for its time. With an unknown duration: the stream
    /// ended and the last frame shown has had its time.
    bool isDone();
    void seek(float time);
    /// Moves the clock to the frame's time at once and asks a worker to
    /// decode from there; no frame is delivered until it has.
    void seekToFrame(int frame);
    void stop();
    void restart();
    /// Pauses and waits (10 ms polls) until fraction of the queue is ready, at most seconds.
    void waitForCache(float desiredCacheFactor = 0.5f, float maxWaitTime = 1.0f);

    virtual std::string getDecoderName() = 0;

    /// A worker holds the clip, or an output-mode change is under way.
    bool isBusy();

    /// Bytes of one frame buffer, computed without overflow; 0 for empty sizes.
    static size_t frameBufferSize(int stride, int height, int bytesPerPixel);

    /// How far short of a frame's time (or the end) the clock may be and still
    /// count as there: game steps are float fractions whose sum falls short of
    /// the time they should reach by rounding.
    static constexpr float kClockTolerance = 1e-4f;

protected:
    virtual void performPendingSeek() = 0;
    virtual bool readStreamData() = 0;
    virtual float decodeAudioPackets() = 0;
    virtual void openStream(TheoraDataSource* stream) = 0;
    virtual void rewindStream() = 0;
    virtual bool decodeNextFrame() = 0;
    virtual void flushDecodedAudio() = 0;

    void resetFrameQueue();
    float getAbsPlaybackTime();
    int discardOutdatedFrames(float absTime);
    /// Half the queue or more is free, so a worker should be hurried (queue lock held).
    bool isQueueLow();
    /// Nothing left for a worker: an empty stream, or its end without looping
    /// (never while a seek is pending).
    bool isFinishedDecoding();
    /// The decoder reached the end of its stream in its current work.
    void reportEndOfStream() { mRequests.reportEnd(mWork); }

    TheoraFrameQueue* mFrameQueue = nullptr;
    TheoraAudioInterface* mAudioInterface = nullptr;
    TheoraDataSource* mStream = nullptr;
    TheoraTimer* mTimer;
    TheoraTimer* mDefaultTimer;
    std::atomic<TheoraWorkerThread*> mAssignedWorker{nullptr};
    // Set by destroyVideoClip once no worker can be given the clip any more:
    // a worker that still holds it does no more work on it.
    std::atomic<bool> mDestroying{false};
    std::atomic<bool> mUseAlpha{false};
    std::atomic<bool> mWaitingForCache{false};
    std::atomic<int> mNumDroppedFrames{0};
    int mNumDisplayedFrames = 0;
    int mNumPrecachedFrames;
    int mAccessCount = 0;
    TheoraVideoClipRequests mRequests;
    // The requests the decoder works for; under the access lock (or before
    // any worker can see the clip).
    TheoraVideoClipRequests::Work mWork;
    float mDuration = -1.0f;
    float mFrameDuration = 0.0f;
    float mFPS = 1.0f;
    float mPriority = 1.0f;
    std::string mName;
    int mWidth = 0;
    int mHeight = 0;
    int mStride;
    int mNumFrames = -1;
    int mSubFrameWidth = 0;
    int mSubFrameHeight = 0;
    int mSubFrameOffsetX = 0;
    int mSubFrameOffsetY = 0;
    float mAudioGain = 1.0f;
    std::atomic<TheoraOutputMode> mOutputMode{TH_UNDEFINED};
    std::atomic<TheoraOutputMode> mRequestedOutputMode{TH_UNDEFINED};
    std::atomic<bool> mAutoRestart{false};
    std::atomic<bool> mRestarted{false};
    std::atomic<int> mIteration{0};
    std::atomic<int> mPlaybackIteration{0};
    // With an unknown duration: the playback time until which the last frame
    // shown stands. Main thread.
    float mShownUntil = 0.0f;
    TheoraMutex* mAudioMutex = nullptr;
    TheoraMutex* mThreadAccessMutex;
};
