#include "platform/desktop/CrashHandler.h"

#include <minizip/zip.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

#include <cxxabi.h>

namespace desktop {
namespace {

// Everything the handler needs is prepared at installation: fixed buffers, the
// scratch file and the alternate stacks. The dying process itself only calls
// async-signal-safe functions: the archive (minizip, which allocates) is written
// by a child forked without fork handlers. A crash inside the allocator leaves
// its lock held, and the child then stalls in its first allocation: the process
// waits for the child a bounded time, ends it and dies all the same.
constexpr size_t kPathMax = 4096;
constexpr size_t kChunk = 64 * 1024;
constexpr int kMaxFrames = 64;
constexpr size_t kAltStackSize = 256 * 1024;
// How long the writing child may take; another thread that crashes meanwhile
// waits a little longer, then ends the process itself.
constexpr int kReportSeconds = 5;
constexpr int kOtherThreadSeconds = kReportSeconds + 5;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct CrashState {
    bool installed = false;
    char prefix[kPathMax] = {};
    char appName[256] = {};
    char reportPath[kPathMax + 32] = {};
    int firstNumber = 0;
    CrashLogPathFn logPath = nullptr;
    CrashReportedFn reported = nullptr;
    int scratch = -1;  // the snapshot text is assembled here (a memory file)
    char chunk[kChunk];
    void* frames[kMaxFrames];
    int frameCount = 0;
    long crashedPid = 0;  // the dying process and thread, as the child reports them
    long crashedTid = 0;
    char reason[1024] = {};
};

CrashState gState;
std::atomic<long> gCrashingThread{0};

// ---- Formatting without the heap or stdio.

void Put(int fd, const char* text)
{
    size_t size = std::strlen(text);
    while (size > 0) {
        ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

// Writes `value` in `base` into buf (at least 24 bytes); returns buf.
char* FormatNumber(char* buf, unsigned long long value, unsigned base)
{
    char tmp[24];
    int n = 0;
    do {
        unsigned d = static_cast<unsigned>(value % base);
        tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        value /= base;
    } while (value && n < 23);
    int i = 0;
    while (n > 0)
        buf[i++] = tmp[--n];
    buf[i] = '\0';
    return buf;
}

void PutNumber(int fd, long long value)
{
    char buf[24];
    if (value < 0) {
        Put(fd, "-");
        value = -value;
    }
    Put(fd, FormatNumber(buf, static_cast<unsigned long long>(value), 10));
}

void PutHex(int fd, unsigned long long value)
{
    char buf[24];
    Put(fd, "0x");
    Put(fd, FormatNumber(buf, value, 16));
}

// Appends text to a fixed buffer, always terminated.
void Append(char* dest, size_t capacity, const char* text)
{
    size_t used = std::strlen(dest);
    size_t room = capacity - 1 - used;
    size_t n = std::strlen(text);
    if (n > room)
        n = room;
    std::memcpy(dest + used, text, n);
    dest[used + n] = '\0';
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// ---- The report.

void CopyFdInto(int from, int to)
{
    for (;;) {
        ssize_t n = ::read(from, gState.chunk, kChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(to, gState.chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return;
            done += w;
        }
    }
}

void WriteSnapshotText(int sig, const siginfo_t* info)
{
    int fd = gState.scratch;
    if (fd < 0)
        return;
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return;
    Put(fd, "Crash report\nApplication: ");
    Put(fd, gState.appName);
    Put(fd, "\nProcess: ");
    PutNumber(fd, gState.crashedPid);
    Put(fd, "\nThread: ");
    PutNumber(fd, gState.crashedTid);
    Put(fd, "\nTime: ");
    PutNumber(fd, static_cast<long long>(std::time(nullptr)));
    Put(fd, "\nSignal: ");
    PutNumber(fd, sig);
    Put(fd, " (");
    Put(fd, SignalName(sig));
    Put(fd, ")\n");
    if (info) {
        Put(fd, "Code: ");
        PutNumber(fd, info->si_code);
        Put(fd, "\nAddress: ");
        PutHex(fd, reinterpret_cast<uintptr_t>(info->si_addr));
        Put(fd, "\n");
    }
    if (gState.reason[0]) {
        Put(fd, "Reason: ");
        Put(fd, gState.reason);
        Put(fd, "\n");
    }
    Put(fd, "\nBacktrace:\n");
    if (gState.frameCount > 0)
        ::backtrace_symbols_fd(gState.frames, gState.frameCount, fd);
    Put(fd, "\nMemory map:\n");
    int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        CopyFdInto(maps, fd);
        ::close(maps);
    }
}

// Claims the first free archive name with O_EXCL, so two crashing instances never
// write into one file.
bool ClaimReportPath()
{
    for (int n = gState.firstNumber; n < gState.firstNumber + 10000; ++n) {
        char number[24];
        gState.reportPath[0] = '\0';
        Append(gState.reportPath, sizeof gState.reportPath, gState.prefix);
        Append(gState.reportPath, sizeof gState.reportPath, FormatNumber(number, static_cast<unsigned>(n), 10));
        Append(gState.reportPath, sizeof gState.reportPath, ".zip");
        int fd = ::open(gState.reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void AddEntryFromFd(zipFile zip, const char* name, int fd, const zip_fileinfo& fileInfo)
{
    if (zipOpenNewFileInZip(zip, name, &fileInfo, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return;
    if (fd >= 0) {
        for (;;) {
            ssize_t n = ::read(fd, gState.chunk, kChunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (zipWriteInFileInZip(zip, gState.chunk, static_cast<unsigned>(n)) != ZIP_OK)
                break;
        }
    }
    zipCloseFileInZip(zip);
}

// In the forked child: the snapshot and the log into the claimed archive. True
// when the archive is complete.
bool WriteArchive(int sig, const siginfo_t* info)
{
    WriteSnapshotText(sig, info);
    zip_fileinfo fileInfo;
    std::memset(&fileInfo, 0, sizeof fileInfo);
    time_t now = std::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local)) {
        fileInfo.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        fileInfo.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        fileInfo.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        fileInfo.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        fileInfo.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        fileInfo.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }

    zipFile zip = zipOpen(gState.reportPath, APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    if (gState.scratch >= 0 && ::lseek(gState.scratch, 0, SEEK_SET) == 0)
        AddEntryFromFd(zip, "snapshot.txt", gState.scratch, fileInfo);
    const char* logPath = gState.logPath ? gState.logPath() : nullptr;
    int logFd = (logPath && *logPath) ? ::open(logPath, O_RDONLY | O_CLOEXEC) : -1;
    AddEntryFromFd(zip, "log.txt", logFd, fileInfo);
    if (logFd >= 0)
        ::close(logFd);
    return zipClose(zip, nullptr) == ZIP_OK;
}

// Waits for the writing child at most kReportSeconds; ends it when it takes
// longer. True when it wrote the archive.
bool WaitForWriter(pid_t child)
{
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return true;  // reaped elsewhere (children ignored): the archive is whatever it wrote
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= kReportSeconds) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        timespec tick {0, 10 * 1000 * 1000};
        ::nanosleep(&tick, nullptr);
    }
}

void WriteReport(int sig, const siginfo_t* info)
{
    gState.frameCount = ::backtrace(gState.frames, kMaxFrames);
    gState.crashedPid = ::getpid();
    gState.crashedTid = ::syscall(SYS_gettid);
    if (!ClaimReportPath())
        return;
    // _Fork, unlike fork, runs no fork handlers and takes no locks of the dying process.
    pid_t child = ::_Fork();
    if (child == 0) {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int s : kSignals)
            ::sigaction(s, &plain, nullptr);
        ::alarm(kReportSeconds + 1);  // ends on its own, should the parent be gone
        ::_exit(WriteArchive(sig, info) ? 0 : 1);
    }
    if (child < 0 || !WaitForWriter(child)) {
        ::unlink(gState.reportPath);  // a half-written archive is no report
        return;
    }
    if (gState.reported)
        gState.reported(gState.reportPath, info != nullptr);
}

// True for the first crashing thread. A crash inside the report itself dies at
// once; another thread crashing meanwhile gives the first time to write its
// report and end the process, then ends it itself.
bool EnterCrash()
{
    long self = ::syscall(SYS_gettid);
    long expected = 0;
    if (gCrashingThread.compare_exchange_strong(expected, self))
        return true;
    if (expected != self) {
        timespec wait {kOtherThreadSeconds, 0};
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
    return false;
}

[[noreturn]] void DieWith(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    if (EnterCrash())
        WriteReport(sig, info);
    DieWith(sig);
}

void OnTerminate()
{
    if (EnterCrash()) {
        // Not a signal context: describing the exception may use the heap.
        Append(gState.reason, sizeof gState.reason, "std::terminate");
        if (std::exception_ptr current = std::current_exception()) {
            Append(gState.reason, sizeof gState.reason, ", uncaught exception");
            if (std::type_info* type = abi::__cxa_current_exception_type()) {
                Append(gState.reason, sizeof gState.reason, " of type ");
                Append(gState.reason, sizeof gState.reason, type->name());
            }
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                Append(gState.reason, sizeof gState.reason, ": ");
                Append(gState.reason, sizeof gState.reason, e.what());
            } catch (...) {
            }
        }
        WriteReport(SIGABRT, nullptr);
    }
    DieWith(SIGABRT);
}

// One thread's alternate signal stack, with a guard page below it; given back
// when the thread ends.
class ThreadAltStack {
public:
    ~ThreadAltStack()
    {
        if (!memory_)
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory_, size_);
    }

    bool Install()
    {
        if (memory_)
            return true;
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_ = kAltStackSize + page;
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        ::mprotect(memory, page, PROT_NONE);
        stack_t ss {};
        ss.ss_sp = static_cast<char*>(memory) + page;
        ss.ss_size = kAltStackSize;
        if (::sigaltstack(&ss, nullptr) != 0) {
            ::munmap(memory, size_);
            return false;
        }
        memory_ = memory;
        return true;
    }

private:
    void* memory_ = nullptr;
    size_t size_ = 0;
};

thread_local ThreadAltStack tAltStack;

}  // namespace

bool InstallCrashHandler(const CrashHandlerSetup& setup)
{
    if (setup.reportPrefix.empty() || setup.reportPrefix.size() >= kPathMax)
        return false;
    std::memset(gState.prefix, 0, sizeof gState.prefix);
    std::memcpy(gState.prefix, setup.reportPrefix.data(), setup.reportPrefix.size());
    gState.appName[0] = '\0';
    Append(gState.appName, sizeof gState.appName, setup.applicationName.c_str());
    gState.firstNumber = setup.firstNumber < 0 ? 0 : setup.firstNumber;
    gState.logPath = setup.logPath;
    gState.reported = setup.reported;
    if (gState.installed)
        return true;

    // backtrace() loads its unwinder on first use, which allocates: do it now.
    ::backtrace(gState.frames, kMaxFrames);
    ::tzset();
    gState.scratch = ::memfd_create("crash-snapshot", MFD_CLOEXEC);
    PrepareThreadForCrashReports();
    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    std::set_terminate(OnTerminate);
    gState.installed = true;
    return true;
}

bool PrepareThreadForCrashReports()
{
    return tAltStack.Install();
}

std::string CrashReportPath()
{
    return std::string(gState.prefix) + std::to_string(gState.firstNumber) + ".zip";
}

}  // namespace desktop
