// Video playback library: frame buffers and their decode step.
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraPixelTransform.h"
#include "video/src/TheoraVideoClip.h"

#include <cstring>
#include <new>

TheoraVideoFrame::TheoraVideoFrame(TheoraVideoClip* clip) : mClip(clip)
{
    mBpp = theoraBytesPerPixel(clip->getRequestedOutputMode());
    size_t size = TheoraVideoClip::frameBufferSize(clip->getStride(), clip->getHeight(), mBpp);
    if (size == 0)
        return;
    mBuffer = new (std::nothrow) unsigned char[size];
    if (mBuffer) {
        mBufferSize = size;
        std::memset(mBuffer, 0xFF, size);
    }
}

TheoraVideoFrame::~TheoraVideoFrame()
{
    delete[] mBuffer;
}

void TheoraVideoFrame::clear()
{
    mInUse = false;
    mReady = false;
}

int TheoraVideoFrame::getWidth()
{
    return mClip->getWidth();
}

int TheoraVideoFrame::getHeight()
{
    return mClip->getHeight();
}

int TheoraVideoFrame::getStride()
{
    return mClip->getStride();
}

void TheoraVideoFrame::decode(TheoraPixelTransform* t)
{
    int width = mClip->getWidth();
    int height = mClip->getHeight();
    int rowBytes = mClip->getStride() * mBpp;
    if (mBuffer && width > 0 && height > 0 && static_cast<size_t>(rowBytes) * height <= mBufferSize) {
        if (t->raw) {
            size_t lineBytes = static_cast<size_t>(width) * mBpp;
            for (int row = 0; row < height; ++row)
                std::memcpy(mBuffer + static_cast<size_t>(row) * rowBytes,
                            t->raw + static_cast<ptrdiff_t>(row) * t->rawStride, lineBytes);
        } else {
            t->out = mBuffer;
            t->w = width;
            t->h = height;
            t->outStride = rowBytes;
            theoraConvert(mClip->getOutputMode(), *t);
        }
    }
    mReady.store(true, std::memory_order_release);
}
