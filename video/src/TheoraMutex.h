// Video playback library: the lock that the library's classes share.
#pragma once
#include <mutex>

// A recursive lock: the owning thread may lock again and must unlock as often.
class TheoraMutex
{
public:
    TheoraMutex() {}
    ~TheoraMutex() {}
    TheoraMutex(const TheoraMutex&) = delete;
    TheoraMutex& operator=(const TheoraMutex&) = delete;

    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }

    // Holds a mutex for the lifetime of a scope.
    class ScopeLock
    {
    public:
        explicit ScopeLock(TheoraMutex* mutex) : mMutex(mutex) { mMutex->lock(); }
        ~ScopeLock() { mMutex->unlock(); }
        ScopeLock(const ScopeLock&) = delete;
        ScopeLock& operator=(const ScopeLock&) = delete;

    private:
        TheoraMutex* mMutex;
    };

private:
    std::recursive_mutex mMutex;
};
