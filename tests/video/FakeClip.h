#pragma once
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoFrame.h"

// A clip without a decoder: the test sets its stream facts and fills its
// queue by hand, to drive timing and delivery on one thread.
class FakeClip : public TheoraVideoClip
{
public:
    explicit FakeClip(TheoraOutputMode mode = TH_BGRX, int frames = 4, int width = 4, int height = 2)
        : TheoraVideoClip(source(), mode, frames, false)
    {
        mWidth = width;
        mHeight = height;
        mStride = getWidth();
        mFPS = 25.0f;
        mFrameDuration = 1.0f / mFPS;
        mNumFrames = 100;
        mDuration = 4.0f;
        mFrameQueue = new TheoraFrameQueue(this);
        mFrameQueue->setSize(frames);
    }

    std::string getDecoderName() override { return "Fake"; }

    void setDuration(float duration) { mDuration = duration; }
    void setFPS(float fps)
    {
        mFPS = fps;
        mFrameDuration = 1.0f / fps;
    }
    void setNumFrames(int n) { mNumFrames = n; }
    void setRestarted(bool value) { mRestarted = value; }
    void setEndOfFile(bool value)
    {
        if (value)
            mRequests.reportEnd(mRequests.current());
        else
            mRequests.requestContinue();
    }
    void setIteration(int value) { mIteration = value; }
    void setPlaybackIteration(int value) { mPlaybackIteration = value; }
    int seekFrame() const { return mRequests.seekFrame(); }
    void clearSeek() { mRequests.seekDone(mRequests.current()); }

    /// Puts a ready frame with this display time (within iteration) into the queue.
    TheoraVideoFrame* addReadyFrame(float timeToDisplay, int iteration = 0, unsigned long number = 0)
    {
        TheoraVideoFrame* frame = mFrameQueue->requestEmptyFrame();
        if (!frame)
            return nullptr;
        frame->mTimeToDisplay = timeToDisplay;
        frame->mIteration = iteration;
        frame->_setFrameNumber(number);
        frame->mReady = true;
        return frame;
    }

protected:
    void performPendingSeek() override { clearSeek(); }
    bool readStreamData() override { return false; }
    float decodeAudioPackets() override { return -1.0f; }
    void openStream(TheoraDataSource* stream) override { mStream = stream; }
    void rewindStream() override {}
    bool decodeNextFrame() override { return false; }
    void flushDecodedAudio() override {}

private:
    // Named source for the clip's name; the clip never owns it (no openStream).
    static TheoraDataSource* source()
    {
        static TheoraMemoryFileDataSource s(new unsigned char[1], 1);
        return &s;
    }
};
