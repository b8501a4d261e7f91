// Video playback library: the idle workers' wake signal.
#include "video/src/TheoraWakeSignal.h"

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace {

int* word(std::atomic<int>& value)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex needs a plain int");
    return reinterpret_cast<int*>(&value);
}

}  // namespace

void TheoraWakeSignal::wake(bool all)
{
    // A sleeper counts itself before it sleeps and the kernel compares the
    // sequence before sleeping: either this sees the sleeper or it sees the
    // new sequence (both orders are sequentially consistent).
    mSequence.fetch_add(1);
    if (mSleepers.load() > 0)
        syscall(SYS_futex, word(mSequence), FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr, nullptr, 0);
}

void TheoraWakeSignal::wait(int ticket, std::chrono::milliseconds timeout)
{
    mSleepers.fetch_add(1);
    const long long ms = timeout.count() > 0 ? timeout.count() : 0;
    timespec relative{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    syscall(SYS_futex, word(mSequence), FUTEX_WAIT_PRIVATE, ticket, &relative, nullptr, 0);
    mSleepers.fetch_sub(1);
}

#else

void TheoraWakeSignal::wake(bool all)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mSequence.fetch_add(1);
    }
    if (all)
        mCondition.notify_all();
    else
        mCondition.notify_one();
}

void TheoraWakeSignal::wait(int ticket, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(mMutex);
    mCondition.wait_for(guard, timeout, [&] { return mSequence.load() != ticket; });
}

#endif
