// Video playback library: one decoded picture buffer of a clip's frame queue.
#pragma once
#include <atomic>
#include <cstddef>

class TheoraVideoClip;
struct TheoraPixelTransform;

// A pixel buffer in the clip's output layout with its display time. Owns the
// buffer. A worker fills it while it is in use and not ready; the ready flag
// is published after the pixels, so the main thread reads only whole pictures.
class TheoraVideoFrame
{
public:
    explicit TheoraVideoFrame(TheoraVideoClip* clip);
    virtual ~TheoraVideoFrame();

    /// Converts the planes into the buffer, then marks the frame ready.
    virtual void decode(TheoraPixelTransform* t);
    /// Ready and in use cleared.
    void clear();

    unsigned char* getBuffer() { return mBuffer; }
    size_t getBufferSize() const { return mBufferSize; }
    int getWidth();
    int getHeight();
    /// Row length in pixels; rows in the buffer are this many pixels apart.
    int getStride();
    int getBytesPerPixel() const { return mBpp; }
    unsigned long getFrameNumber() const { return mFrameNumber; }
    void _setFrameNumber(unsigned long number) { mFrameNumber = number; }

    TheoraVideoClip* mClip;
    float mTimeToDisplay = 0.0f;
    std::atomic<bool> mReady{false};
    std::atomic<bool> mInUse{false};
    int mIteration = 0;

protected:
    unsigned char* mBuffer = nullptr;
    size_t mBufferSize = 0;
    unsigned long mFrameNumber = 0;
    int mBpp = 0;
    // The layout the buffer was made for; a decode never writes another one,
    // even while the clip's output mode is being changed.
    int mMode = 0;
    int mLayoutWidth = 0;
    int mLayoutHeight = 0;
    int mRowBytes = 0;
};
