// Video playback library: work scheduling arithmetic and the work log.
#include "video/src/TheoraWorkScheduler.h"
#include "video/src/TheoraVideoClip.h"

#include <cmath>

// Picks the clip that has had the least decoding compared with what its priority entitles it to,
// and keeps the log of recent assignments behind that comparison. Each log entry adds one to its
// clip's mAccessCount, and requestWork passes those counts back in as accessCount. The counts stay
// right only if every entry that enters or leaves the ring adjusts them, and if a clip's entries
// are removed before it is deleted.
int theoraChooseWork(const TheoraWorkState* states, int count, std::vector<TheoraWorkCandidate>& scratch)
{
    for (int pass = 0; pass < 2; ++pass) {
        scratch.clear();
        float longestQueuedTime = 0.0f;
        float accessTotal = 0.0f;
        for (int i = 0; i < count; ++i) {
            const TheoraWorkState& s = states[i];
            if (s.busy || s.finishedDecoding)
                continue;
            // Paused clips not waiting for their cache get a turn only in the second pass, when
            // the first found no candidate.
            if (pass == 0 && s.paused && !s.waitingForCache)
                continue;
            if (s.readyFrames == s.queueSize)
                continue;
            // A clip without a usable rate would turn every share into NaN.
            if (!(s.fps > 0.0f) || !std::isfinite(s.fps) || !(s.speed > 0.0f) || !std::isfinite(s.speed))
                continue;
            TheoraWorkCandidate c;
            c.index = i;
            c.priority = s.priority > 0.0f && std::isfinite(s.priority) ? s.priority : 0.0f;
            c.queuedTime = s.readyFrames / (s.fps * s.speed);
            c.accessShare = static_cast<float>(s.accessCount);
            c.entitledShare = 0.0f;
            accessTotal += c.accessShare;
            if (c.queuedTime > longestQueuedTime)
                longestQueuedTime = c.queuedTime;
            scratch.push_back(c);
        }
        if (scratch.empty())
            continue;
        if (accessTotal == 0.0f)
            accessTotal = 1.0f;
        if (longestQueuedTime == 0.0f)
            longestQueuedTime = 1.0f;
        float priorityTotal = 0.0f;
        for (TheoraWorkCandidate& c : scratch) {
            c.accessShare = c.accessShare / accessTotal;
            // The fullest queue halves its clip's priority and an empty one leaves it whole. Two
            // clips of priority 1 with 0.2 s and 0 s queued get 0.5 and 1, so their entitled
            // shares are 1/3 and 2/3.
            c.priority = c.priority * (1.0f - 0.5f * c.queuedTime / longestQueuedTime);
            priorityTotal += c.priority;
        }
        for (TheoraWorkCandidate& c : scratch)
            c.entitledShare = priorityTotal > 0.0f ? c.priority / priorityTotal : 1.0f / scratch.size();
        float bestDifference = -1.0f;
        int chosen = -1;
        for (const TheoraWorkCandidate& c : scratch) {
            float difference = c.entitledShare - c.accessShare;
            // Strictly greater, so on a tie the lower index wins.
            if (difference > bestDifference) {
                bestDifference = difference;
                chosen = c.index;
            }
        }
        return chosen;
    }
    return -1;
}

void TheoraWorkLog::reserve(int clipCount)
{
    size_t capacity = static_cast<size_t>(limitFor(clipCount)) + 1;
    if (capacity <= mRing.size())
        return;
    std::vector<TheoraVideoClip*> ring(capacity, nullptr);
    // Copied from newest to oldest, so the new ring can start at head 0.
    for (int i = 0; i < mCount; ++i)
        ring[i] = at(i);
    mRing.swap(ring);
    mHead = 0;
}

TheoraVideoClip* TheoraWorkLog::at(int i) const
{
    return mRing[(mHead + i) % mRing.size()];
}

void TheoraWorkLog::pushFront(TheoraVideoClip* clip)
{
    if (mRing.empty())
        reserve(2);
    if (mCount == static_cast<int>(mRing.size()))
        popBack();
    // Steps back one slot and wraps: in a ring of 5, head 0 becomes 4. Adding the size first keeps
    // the value from going negative.
    mHead = (mHead + static_cast<int>(mRing.size()) - 1) % static_cast<int>(mRing.size());
    mRing[mHead] = clip;
    ++mCount;
    ++clip->mAccessCount;
}

void TheoraWorkLog::popBack()
{
    TheoraVideoClip* last = at(mCount - 1);
    --last->mAccessCount;
    --mCount;
}

void TheoraWorkLog::record(TheoraVideoClip* clip, int clipCount)
{
    // A lone clip has no rival to be compared with, so its turns are not logged.
    if (clipCount > 1)
        pushFront(clip);
    int limit = limitFor(clipCount);
    while (mCount > limit)
        popBack();
}

void TheoraWorkLog::remove(TheoraVideoClip* clip)
{
    int kept = 0;
    for (int i = 0; i < mCount; ++i) {
        TheoraVideoClip* entry = at(i);
        if (entry == clip) {
            --entry->mAccessCount;
            continue;
        }
        // Closes the gaps in order; kept never exceeds i, so no unread entry is overwritten.
        mRing[(mHead + kept) % mRing.size()] = entry;
        ++kept;
    }
    mCount = kept;
}

void TheoraWorkLog::clear()
{
    while (mCount > 0)
        popBack();
}
