// Video playback library: the choice of the next clip a worker decodes, as a function of clip states.
#pragma once
#include <cstddef>
#include <vector>

class TheoraVideoClip;

// What the scheduler reads from one clip when a worker asks for work.
struct TheoraWorkState
{
    bool busy = false;             // a worker holds it, or its output mode is changing
    bool paused = false;
    bool waitingForCache = false;
    bool finishedDecoding = false; // nothing left to decode (empty stream, or its end without looping)
    int readyFrames = 0;           // 0 while a seek is pending
    int queueSize = 0;
    float fps = 1.0f;
    float speed = 1.0f;
    float priority = 1.0f;
    int accessCount = 0;
};

// One clip that may get the work, with its shares.
struct TheoraWorkCandidate
{
    int index;
    float priority;
    float queuedTime;
    float accessShare;
    float entitledShare;
};

/// Index of the clip that gets the next work item, or -1. A clip gets work in
/// proportion to its priority, favoured by up to half when its queue is short,
/// corrected by its share of the recent decisions. `scratch` is reused storage.
int theoraChooseWork(const TheoraWorkState* states, int count, std::vector<TheoraWorkCandidate>& scratch);

// The clips most recently handed to a worker, newest first, bounded to
// (clips − 1) × 50 entries; keeps each clip's access count equal to its
// entries here. A ring over storage reserved in advance, so a decision
// allocates nothing.
class TheoraWorkLog
{
public:
    /// Makes room for the bound that `clipCount` clips give.
    void reserve(int clipCount);
    /// Puts the clip in front (with more than one clip) and trims to the bound.
    void record(TheoraVideoClip* clip, int clipCount);
    /// Removes every entry of the clip.
    void remove(TheoraVideoClip* clip);
    void clear();
    int size() const { return mCount; }
    /// Entry i counted from the newest.
    TheoraVideoClip* at(int i) const;
    static int limitFor(int clipCount) { return clipCount > 1 ? (clipCount - 1) * 50 : 0; }

private:
    void pushFront(TheoraVideoClip* clip);
    void popBack();

    std::vector<TheoraVideoClip*> mRing;
    int mHead = 0;  // index of the newest entry
    int mCount = 0;
};
