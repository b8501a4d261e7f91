// Video playback library: a clip's fixed ring of frame buffers.
#pragma once
#include "video/src/TheoraMutex.h"

#include <list>

class TheoraVideoClip;
class TheoraVideoFrame;

// The frames of one clip, oldest (next to show) at the front. Owns the frames;
// they are made once when the queue is sized and recycled by moving list
// nodes, so playing allocates nothing. Names beginning with "_" expect the
// caller to hold the lock.
class TheoraFrameQueue
{
public:
    explicit TheoraFrameQueue(TheoraVideoClip* parent);
    virtual ~TheoraFrameQueue();

    /// Rebuilds the ring with n frames of the clip's current layout.
    void setSize(int n);
    int getSize();
    /// First frame not in use, marked in use and not ready; none when all are taken.
    TheoraVideoFrame* requestEmptyFrame();
    /// The front frame when it is ready.
    TheoraVideoFrame* getFirstAvailableFrame();
    TheoraVideoFrame* _getFirstAvailableFrame();
    int getReadyCount();
    int _getReadyCount();
    int getUsedCount();
    bool isFull();
    /// n times: clear the front frame and move it to the back.
    void pop(int n = 1);
    void _pop(int n);
    /// Frees every frame at once.
    void clear();
    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }
    std::list<TheoraVideoFrame*>& _getFrameQueue() { return mQueue; }

protected:
    /// A new frame for the clip, or none when its buffer could not be allocated.
    virtual TheoraVideoFrame* createFrameInstance(TheoraVideoClip* clip);

    std::list<TheoraVideoFrame*> mQueue;
    TheoraVideoClip* mParent;
    TheoraMutex mMutex;
};
