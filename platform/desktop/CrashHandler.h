#pragma once
// The process's crash handler: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, on an alternate stack) and std::terminate write a report archive, then
// the process dies with the original signal (SIGABRT for terminate). The archive
// is written by a forked child within a few seconds; a crash that leaves it no
// way to finish (the allocator's lock held) ends the process without one.
//
// The archive is "<prefix><n>.zip" for the first n from the given start whose
// file does not exist at the moment of the crash. It holds "snapshot.txt" (the
// reason, the fault address, a backtrace and the memory map) and "log.txt" (the
// log file's bytes, empty when there is none).
#include <string>

namespace desktop {

// Where the log file is at crash time (read from the dying process; must not
// allocate). Null, or a null result, means no log.
using CrashLogPathFn = const char* (*)();
// Called after the archive is written, with its path and whether a signal (not
// std::terminate) caused the crash.
using CrashReportedFn = void (*)(const char* reportPath, bool fromSignal);

struct CrashHandlerSetup {
    std::string reportPrefix;  // folder + "memory.dmp"
    int firstNumber = 0;
    std::string applicationName;
    CrashLogPathFn logPath = nullptr;
    CrashReportedFn reported = nullptr;
};

// Installs the handlers on the first call; later calls replace the setup only.
// Paths longer than the handler's fixed buffers are refused (false).
bool InstallCrashHandler(const CrashHandlerSetup& setup);

// Gives the calling thread an alternate signal stack, so that its stack
// overflow still reaches the handler. Every thread the engine starts calls it
// first; the stack goes when the thread ends. False when none could be made.
bool PrepareThreadForCrashReports();

// The archive name the next crash would try first.
std::string CrashReportPath();

}  // namespace desktop
