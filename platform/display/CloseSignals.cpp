#include "platform/display/CloseSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

const int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = sizeof kCloseSignals / sizeof kCloseSignals[0];

// Written once, before any handler is installed: the handler only reads it.
bool gHandled[kCount];
std::atomic<int> gPending{0};
std::atomic<bool> gInstalled{false};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

extern "C" void OnCloseSignal(int signal)
{
    const int savedErrno = errno;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int i = 0; i < kCount; ++i) {
        if (gHandled[i])
            sigaction(kCloseSignals[i], &plain, nullptr);
    }
    gPending.store(signal);
    errno = savedErrno;
}

}  // namespace

void InstallCloseSignals()
{
    if (gInstalled.exchange(true))
        return;
    struct sigaction ours {};
    ours.sa_handler = OnCloseSignal;
    // The three wait for each other: one arriving while the handler puts the
    // default back is delivered after it, to the default action.
    sigemptyset(&ours.sa_mask);
    for (int signal : kCloseSignals)
        sigaddset(&ours.sa_mask, signal);
    // A wait the signal interrupts (a program run by a script) goes on.
    ours.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i) {
        struct sigaction current {};
        sigaction(kCloseSignals[i], nullptr, &current);
        gHandled[i] = current.sa_handler != SIG_IGN;
    }
    for (int i = 0; i < kCount; ++i) {
        if (gHandled[i])
            sigaction(kCloseSignals[i], &ours, nullptr);
    }
}

int TakeCloseSignal() { return gPending.exchange(0); }

const char* CloseSignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a close signal";
    }
}
