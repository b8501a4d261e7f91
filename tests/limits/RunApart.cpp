/*
 * Carries a measured run from a child process back to its parent through a temporary file. The
 * child caps its address space, runs the work between clock readings, and writes length-prefixed
 * fields in a fixed order: result, heap peak, wall seconds, CPU seconds, then pairs of log level
 * and text. The parent takes them back in that same order, so a field added to the writer must be
 * added to the reader at the same place.
 */
#include "RunApart.h"

#include "support/AllocationMeter.h"
#include "support/EndsInChild.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <unistd.h>

namespace test {
namespace {

// Fields go through the report file as "<length>:<bytes>".
void put(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

// On success moves `at` past the field; on failure leaves `at` and `field` as they were. From
// "3:abc2:hi" with `at` 0 it takes "abc" and sets `at` to 5. A field may itself hold colons or
// newlines, since the length decides where it ends.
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
    // When statm cannot be read `pages` is 0 and the cap is a flat 2 GiB.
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

// The work measured, as the report's fields.
std::string measure(const std::function<std::string()>& work, int logThreshold)
{
    std::string report;
    LogCapture log(logThreshold);
    AllocationMeter meter;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    const std::string result = work();
    // Both clocks are read before the report is built, which keeps that cost out of the times.
    const double cpu = cpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    put(report, result);
    put(report, std::to_string(AllocationMeter::Available() ? meter.PeakExtra() : 0));
    put(report, std::to_string(seconds));
    put(report, std::to_string(cpu));
    for (const LogCapture::Line& line : log.lines()) {
        if (line.level <= logThreshold) {
            put(report, std::to_string(line.level));
            put(report, line.text);
        }
    }
    return report;
}

}  // namespace

bool ApartRun::Logged(const std::string& fragment) const
{
    for (const LogCapture::Line& line : log)
        if (line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

std::string ApartRun::LogText() const
{
    std::string text;
    for (const LogCapture::Line& line : log)
        text += line.text + "\n";
    return text;
}

ApartRun RunApart(const std::function<std::string()>& work, unsigned timeoutSeconds, int logThreshold)
{
    ApartRun run;
    TempDir dir;
    const std::string reportPath = dir.file("report");
    // Output still buffered here would be copied into the child and could be written twice.
    std::fflush(nullptr);
    run.ended = EndsInChild(
        [&] {
            capAddressSpace();
            const std::string report = measure(work, logThreshold);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the callback returns.
            std::ofstream(reportPath, std::ios::binary) << report;
        },
        timeoutSeconds);
    if (!run.ended.empty())
        return run;
    std::ifstream in(reportPath, std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    std::string peak, seconds, cpu;
    // A missing file reads as an empty string, so the first take fails.
    if (!take(report, at, run.result) || !take(report, at, peak) || !take(report, at, seconds) ||
        !take(report, at, cpu)) {
        run.ended = "no report";
        return run;
    }
    run.peakHeap = std::stoull(peak);
    run.seconds = std::stod(seconds);
    run.cpuSeconds = std::stod(cpu);
    std::string level, text;
    while (take(report, at, level) && take(report, at, text))
        run.log.push_back(LogCapture::Line{std::stoi(level), text});
    return run;
}

}  // namespace test
