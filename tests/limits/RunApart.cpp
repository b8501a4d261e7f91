#include "RunApart.h"

#include "support/AllocationMeter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// Fields go through the pipe as "<length>:<bytes>".
void put(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

bool take(const std::string& in, size_t& at, std::string& field)
{
    const size_t colon = in.find(':', at);
    if (colon == std::string::npos)
        return false;
    const size_t length = std::stoul(in.substr(at, colon - at));
    if (length > in.size() - colon - 1)
        return false;
    field = in.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

void capAddressSpace()
{
    if (!AllocationMeter::Available())
        return;  // sanitizers reserve terabytes of address space
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(2) << 30);
    const struct rlimit limit = {cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
}

double cpuSeconds()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

[[noreturn]] void runChild(int out, const std::function<std::string()>& work, int logThreshold)
{
    capAddressSpace();
    std::string report;
    {
        LogCapture log(logThreshold);
        AllocationMeter meter;
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        const std::string result = work();
        const double cpu = cpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const size_t peak = AllocationMeter::Available() ? meter.PeakExtra() : 0;
        put(report, result);
        put(report, std::to_string(peak));
        put(report, std::to_string(seconds));
        put(report, std::to_string(cpu));
        for (const LogCapture::Line& line : log.lines()) {
            if (line.level <= logThreshold) {
                put(report, std::to_string(line.level));
                put(report, line.text);
            }
        }
    }
    for (size_t done = 0; done < report.size();) {
        const ssize_t n = ::write(out, report.data() + done, report.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(3);
        done += size_t(n);
    }
    ::_exit(0);
}

}  // namespace

std::string ApartRun::describe() const
{
    switch (end) {
    case End::Finished: return "finished in " + std::to_string(seconds) + " s";
    case End::TimedOut: return "still running at the timeout";
    case End::Died: return "died";
    }
    return "?";
}

ApartRun RunApart(const std::function<std::string()>& work, double timeoutSeconds, int logThreshold)
{
    ApartRun run;
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work, logThreshold);
    }
    ::close(fds[1]);

    std::string report;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        struct pollfd p = {fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        run.end = ApartRun::End::TimedOut;
        return run;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;

    size_t at = 0;
    std::string peak, seconds, cpu;
    if (!take(report, at, run.result) || !take(report, at, peak) || !take(report, at, seconds) ||
        !take(report, at, cpu))
        return run;
    run.peakHeap = std::stoull(peak);
    run.seconds = std::stod(seconds);
    run.cpuSeconds = std::stod(cpu);
    std::string level, text;
    while (take(report, at, level) && take(report, at, text))
        run.log.push_back(LogCapture::Line{std::stoi(level), text});
    run.end = ApartRun::End::Finished;
    return run;
}

}  // namespace test
