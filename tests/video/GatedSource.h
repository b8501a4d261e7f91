#pragma once
#include "video/src/TheoraDataSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace videotest {

// A movie in memory whose reads on other threads than its creator's are held
// until released, to catch a worker mid-decode. With `atTheEnd`, only the
// first read by a worker that finds the end of the file is held, before the
// worker can report the end: the moment a request made of the clip meets the
// decoder finishing older work.
class GatedSource : public TheoraDataSource
{
public:
    explicit GatedSource(const std::string& name, bool atTheEnd = false)
        : mInner(name), mOwner(std::this_thread::get_id()), mAtTheEnd(atTheEnd)
    {
    }
    int read(void* output, int nBytes) override
    {
        if (!mAtTheEnd) {
            waitIfHeld();
            return mInner.read(output, nBytes);
        }
        const int n = mInner.read(output, nBytes);
        if (n == 0)
            waitIfHeld();
        return n;
    }
    std::string repr() override { return mInner.repr(); }
    void seek(unsigned long at) override { mInner.seek(at); }
    unsigned long size() override { return mInner.size(); }
    unsigned long tell() override { return mInner.tell(); }

    bool waitBlocked()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(5), [this] { return mBlocked; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHold = false;
        mChanged.notify_all();
    }
    void hold()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHold = true;
        mBlocked = false;
    }
    // Counts the reads by workers that begin while the source holds none, in
    // a counter that outlives the source (its clip deletes it).
    void countFreeReadsIn(std::atomic<int>& counter)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFreeReads = &counter;
    }

private:
    void waitIfHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (std::this_thread::get_id() == mOwner)
            return;
        if (mHold) {
            mBlocked = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return !mHold; });
        } else if (mFreeReads) {
            ++*mFreeReads;
        }
    }
    TheoraMemoryFileDataSource mInner;
    std::thread::id mOwner;
    bool mAtTheEnd;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHold = true;
    bool mBlocked = false;
    std::atomic<int>* mFreeReads = nullptr;
};

}  // namespace videotest
