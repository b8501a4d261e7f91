#include "framework/CrashReporter.h"

#include "foundation/Log.h"
#include "support/LogCapture.h"
#include "video/src/TheoraThread.h"

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads one entry of a zip archive; false when the archive or entry is missing.
bool readZipEntry(const std::string& zipPath, const std::string& name, std::string* out)
{
    unzFile zip = unzOpen(zipPath.c_str());
    if (!zip)
        return false;
    bool ok = unzLocateFile(zip, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    if (ok) {
        char buf[4096];
        int n;
        out->clear();
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            out->append(buf, static_cast<size_t>(n));
        ok = n == 0;
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return ok;
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Runs `body` in a forked child (the handlers are process-wide and a crash must
// not take the test runner with it); returns the child's wait status. A child
// still running after a minute is killed: a crash must end its process.
template <class F>
int runChild(F body)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        // Nothing may catch in the child (the test framework would): an exception
        // leaving this frame goes straight to std::terminate.
        [&]() noexcept { body(); }();
        ::_exit(0);
    }
    int status = 0;
    for (int tenths = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++tenths) {
        if (tenths == 600) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(100000);
    }
    return status;
}

// The store is the fault under test, so the undefined-behaviour check stays out of it.
[[noreturn]] __attribute__((no_sanitize("undefined"))) void crashBySegv()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 42;
    ::_exit(3);
}

[[noreturn]] void crashByUncaughtException() { throw std::runtime_error("boom from the test"); }

[[noreturn]] void crashByAbort() { std::abort(); }

// Exit codes of a child whose checks before the crash failed.
enum { kBadReportPath = 10, kBadFolder = 11 };

TEST(CrashReportTest, FatalFaultsWriteTheFirstFreeArchiveThenDieByTheirSignal)
{
    struct Case {
        const char* what;
        void (*crash)();
        int signal;
        const char* snapshotText;
    };
    const Case cases[] = {
        {"SIGSEGV", crashBySegv, SIGSEGV, "SIGSEGV"},
        {"uncaught exception", crashByUncaughtException, SIGABRT, "boom from the test"},
        {"abort", crashByAbort, SIGABRT, "SIGABRT"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // Two older reports: the new one must become number 2.
        dir.write("memory.dmp0.zip", "old");
        dir.write("memory.dmp1.zip", "old");
        const std::string log = "12:00:00.000 ERROR: something went wrong\nsecond line\n";
        dir.write("Log.log", log);
        int status = runChild([&] {
            gLogFilePath = "elsewhere.log";
            InstallCrashReporter(dir.path(), "Veylmoor");
            if (GetCrashReportPath() != dir.path() + "memory.dmp2.zip")
                ::_exit(kBadReportPath);
            // A second set-up only replaces the remembered folder.
            InstallCrashReporter("/nonexistent/", "Other");
            if (GetCrashFolder() != "/nonexistent/" || GetCrashReportPath() != dir.path() + "memory.dmp2.zip")
                ::_exit(kBadFolder);
            // The log in use at crash time is the one archived.
            gLogFilePath = dir.file("Log.log");
            c.crash();
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.what;

        const std::string report = dir.file("memory.dmp2.zip");
        std::string snapshot, archivedLog;
        ASSERT_TRUE(readZipEntry(report, "snapshot.txt", &snapshot)) << c.what;
        EXPECT_NE(snapshot.find(c.snapshotText), std::string::npos) << snapshot;
        EXPECT_NE(snapshot.find("Application: Veylmoor"), std::string::npos) << snapshot;
        EXPECT_NE(snapshot.find("Backtrace:"), std::string::npos) << snapshot;
        ASSERT_TRUE(readZipEntry(report, "log.txt", &archivedLog)) << c.what;
        EXPECT_EQ(archivedLog, log) << c.what;
        EXPECT_EQ(dir.read("memory.dmp0.zip"), "old");
        EXPECT_EQ(dir.read("memory.dmp1.zip"), "old");
        EXPECT_FALSE(exists(dir.file("memory.dmp3.zip"))) << "one crash, one report";
    }
}

TEST(CrashReportTest, MissingLogGivesAnEmptyEntryAndATakenNameIsSkipped)
{
    test::TempDir dir;
    int status = runChild([&] {
        gLogFilePath = dir.file("no-such.log");
        InstallCrashReporter(dir.path(), "Veylmoor");
        // Another process claimed the chosen name after the set-up.
        dir.write("memory.dmp0.zip", "taken");
        crashBySegv();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(dir.read("memory.dmp0.zip"), "taken");
    std::string archivedLog = "not read";
    ASSERT_TRUE(readZipEntry(dir.file("memory.dmp1.zip"), "log.txt", &archivedLog));
    EXPECT_EQ(archivedLog, "");
}

// Frames well under a page, so the stack pointer walks into the guard page
// below a thread's stack instead of jumping over it.
int overflowTheStack(volatile int depth)
{
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    if (depth < 0)
        return 0;  // never: the stack runs out first
    return overflowTheStack(depth + 1) + pad[0];
}

// A video decoding worker of the engine whose stack runs out.
class OverflowingWorker : public TheoraThread {
public:
    void execute() override { overflowTheStack(0); }
};

// A stack overflow is reported from the alternate stack: on the main thread and
// on a thread the engine starts (its decoding workers, the audio streaming).
TEST(CrashReportTest, StackOverflowIsReportedOnTheAlternateStackOfEveryEngineThread)
{
    for (bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "worker thread" : "main thread");
        test::TempDir dir;
        int status = runChild([&] {
            gLogFilePath = dir.file("Log.log");
            InstallCrashReporter(dir.path(), "Veylmoor");
            if (!onWorker)
                overflowTheStack(0);
            OverflowingWorker worker;
            worker.start();
            ::pause();  // the worker's crash ends the process
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        std::string snapshot;
        EXPECT_TRUE(readZipEntry(dir.file("memory.dmp0.zip"), "snapshot.txt", &snapshot));
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// The allocator finds a double free and aborts while it holds its lock (it
// takes it once a second thread has ever run): the report cannot be written,
// since writing one allocates, but the process still ends, by its signal, and
// leaves no half-written archive.
TEST(CrashReportTest, ACrashInsideTheAllocatorStillEndsTheProcess)
{
    test::TempDir dir;
    int status = runChild([&] {
        gLogFilePath = dir.file("Log.log");
        InstallCrashReporter(dir.path(), "Veylmoor");
        std::thread([] {}).join();
        char* volatile block = static_cast<char*>(std::malloc(2000));
        void* volatile after = std::malloc(2000);  // keeps the block off the top of the heap
        std::free(block);
        std::free(block);
        std::free(after);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(exists(dir.file("memory.dmp0.zip")));
}
#endif

// Engine threads that crash as soon as both of them run.
class CrashingWorker : public TheoraThread {
public:
    explicit CrashingWorker(std::atomic<int>& ready) : ready_(ready) {}
    void execute() override
    {
        ++ready_;
        while (ready_ < 2) {
        }
        crashBySegv();
    }

private:
    std::atomic<int>& ready_;
};

// Two threads crash at once: one writes the report, the other waits for it,
// and the process ends by the signal with one report.
TEST(CrashReportTest, TwoThreadsCrashingAtOnceEndTheProcessWithOneReport)
{
    test::TempDir dir;
    int status = runChild([&] {
        gLogFilePath = dir.file("Log.log");
        InstallCrashReporter(dir.path(), "Veylmoor");
        std::atomic<int> ready{0};
        CrashingWorker first(ready), second(ready);
        first.start();
        second.start();
        ::pause();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string snapshot;
    EXPECT_TRUE(readZipEntry(dir.file("memory.dmp0.zip"), "snapshot.txt", &snapshot));
    EXPECT_FALSE(exists(dir.file("memory.dmp1.zip")));
}

TEST(CrashReportTest, IntToStringIsDecimal)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(42), "42");
    EXPECT_EQ(IntToString(-7), "-7");
}

}  // namespace
