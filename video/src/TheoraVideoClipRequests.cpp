// Video playback library: the requests made of a clip's decoding and the end its decoder reports.
#include "video/src/TheoraVideoClipRequests.h"

namespace {

// Keeps a clip's pending seek, end flag and generation in one atomic word, so that a request and a
// late decoder report are settled by whichever swap succeeds first. Requests raise the generation
// through update; the decoder takes a copy with current, passes it to seekDone once a seek is
// carried out, and then to reportEnd. Both compare generations inside the swap and change nothing
// when a newer request came in between.
constexpr uint64_t kSeekMask = 0xFFFFFFFFull;
constexpr uint64_t kEndBit = uint64_t(1) << 32;
constexpr int kGenerationShift = 33;
constexpr uint32_t kGenerationMask = 0x7FFFFFFFu;

struct Fields
{
    uint32_t generation;
    int seekFrame;
    bool end;
};

Fields unpack(uint64_t word)
{
    Fields f;
    f.generation = static_cast<uint32_t>(word >> kGenerationShift);
    // The field holds the frame plus one, so an all-zero word means no seek: 0 gives -1 and 1
    // gives frame 0.
    f.seekFrame = static_cast<int>(static_cast<int64_t>(word & kSeekMask) - 1);
    f.end = (word & kEndBit) != 0;
    return f;
}

uint64_t pack(const Fields& f)
{
    const uint64_t seek = static_cast<uint64_t>(static_cast<int64_t>(f.seekFrame) + 1) & kSeekMask;
    return (static_cast<uint64_t>(f.generation & kGenerationMask) << kGenerationShift) | (f.end ? kEndBit : 0) |
           seek;
}

}  // namespace

template <typename Change>
void TheoraVideoClipRequests::update(Change change)
{
    uint64_t old = mWord.load();
    for (;;) {
        Fields f = unpack(old);
        if (!change(f))
            return;
        // A failed swap reloads old and change runs again on fresh fields, so change must touch
        // nothing but its argument.
        if (mWord.compare_exchange_weak(old, pack(f)))
            return;
    }
}

void TheoraVideoClipRequests::requestSeek(int frame)
{
    update([frame](Fields& f) {
        f.generation = (f.generation + 1) & kGenerationMask;
        // A negative value would read as no seek, so it becomes frame 0.
        f.seekFrame = frame < 0 ? 0 : frame;
        f.end = false;
        return true;
    });
}

void TheoraVideoClipRequests::requestContinue()
{
    update([](Fields& f) {
        f.generation = (f.generation + 1) & kGenerationMask;
        f.end = false;
        return true;
    });
}

void TheoraVideoClipRequests::requestRestart()
{
    update([](Fields& f) {
        f.generation = (f.generation + 1) & kGenerationMask;
        f.seekFrame = -1;
        f.end = false;
        return true;
    });
}

TheoraVideoClipRequests::Work TheoraVideoClipRequests::current() const
{
    const Fields f = unpack(mWord.load());
    Work work;
    work.generation = f.generation;
    work.seekFrame = f.seekFrame;
    return work;
}

void TheoraVideoClipRequests::seekDone(const Work& work)
{
    update([&work](Fields& f) {
        if (f.generation != work.generation || f.seekFrame < 0)
            return false;
        // The generation stays, so the same work can still report the end afterwards.
        f.seekFrame = -1;
        return true;
    });
}

void TheoraVideoClipRequests::reportEnd(const Work& work)
{
    update([&work](Fields& f) {
        // With a seek pending, the end belongs to the position being left and is dropped.
        if (f.generation != work.generation || f.seekFrame >= 0 || f.end)
            return false;
        f.end = true;
        return true;
    });
}

void TheoraVideoClipRequests::reportRewound()
{
    update([](Fields& f) {
        if (!f.end)
            return false;
        f.end = false;
        return true;
    });
}

int TheoraVideoClipRequests::seekFrame() const
{
    return unpack(mWord.load()).seekFrame;
}

bool TheoraVideoClipRequests::endOfStream() const
{
    return unpack(mWord.load()).end;
}
