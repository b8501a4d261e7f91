// Video playback library: frame buffers and their decode step.
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraPixelTransform.h"
#include "video/src/TheoraVideoClip.h"

#include <algorithm>
#include <cstring>
#include <new>

TheoraVideoFrame::TheoraVideoFrame(TheoraVideoClip* clip) : mClip(clip)
{
    mMode = clip->getRequestedOutputMode();
    mBpp = theoraBytesPerPixel(mMode);
    mLayoutWidth = std::min(clip->getWidth(), clip->getStride());
    mLayoutHeight = clip->getHeight();
    size_t size = TheoraVideoClip::frameBufferSize(clip->getStride(), clip->getHeight(), mBpp);
    if (size == 0 || mLayoutWidth <= 0)
        return;
    mRowBytes = clip->getStride() * mBpp;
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
    if (mBuffer) {
        if (t->raw) {
            size_t lineBytes = static_cast<size_t>(mLayoutWidth) * mBpp;
            for (int row = 0; row < mLayoutHeight; ++row)
                std::memcpy(mBuffer + static_cast<size_t>(row) * mRowBytes,
                            t->raw + static_cast<ptrdiff_t>(row) * t->rawStride, lineBytes);
        } else {
            t->out = mBuffer;
            t->w = mLayoutWidth;
            t->h = mLayoutHeight;
            t->outStride = mRowBytes;
            theoraConvert(mMode, *t);
        }
    }
    mReady.store(true, std::memory_order_release);
}
