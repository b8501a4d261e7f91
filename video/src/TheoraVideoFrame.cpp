// Video playback library: frame buffers and their decode step.
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraPixelTransform.h"
#include "video/src/TheoraVideoClip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

#ifdef __linux__
const size_t kHugePage = size_t(2) << 20;
#endif

// A frame buffer is large, lives as long as its queue and is rewritten every
// frame: where it spans huge pages, back it with them, so that filling it takes
// a few page faults instead of one per 4 KB (each costly under a hypervisor)
// and writing a picture misses the TLB far less.
unsigned char* allocateBuffer(size_t size)
{
#ifdef __linux__
    if (size >= kHugePage) {
        size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = nullptr;
        if (posix_memalign(&memory, kHugePage, rounded) != 0)
            return nullptr;
        madvise(memory, rounded, MADV_HUGEPAGE);
        return static_cast<unsigned char*>(memory);
    }
#endif
    return static_cast<unsigned char*>(std::malloc(size));
}

}  // namespace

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
    mBuffer = allocateBuffer(size);
    if (mBuffer) {
        mBufferSize = size;
        std::memset(mBuffer, 0xFF, size);
    }
}

TheoraVideoFrame::~TheoraVideoFrame()
{
    std::free(mBuffer);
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
