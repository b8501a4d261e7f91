/*
 * Forks a child that performs one load under a heap meter and a log capture, and turns the text it
 * sends through a pipe into a LoadReport. The parent gathers that text until end of file or the
 * deadline, reaps the child and only then parses, so fields must be written and parsed in the same
 * order.
 */
#include "LoadInChild.h"

#include "support/AllocationMeter.h"
#include "support/LogCapture.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

std::string LoadReport::Describe() const
{
    if (timedOut)
        return "hung: killed after the time limit";
    if (signal)
        return std::string("died of signal ") + strsignal(signal);
    return finished ? "finished" : "ended without a report";
}

bool LoadReport::Said(const std::string& fragment) const
{
    for (const std::string& line : complaints)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

// The report comes back one line a field, then the complaints.
LoadReport LoadInChild(const std::function<bool()>& load, int timeoutSeconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        return LoadReport();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::ostringstream out;
        {
            LogCapture log(1);
            AllocationMeter meter;
            const auto start = std::chrono::steady_clock::now();
            const bool loaded = load();
            // Taken before the report is formatted, so that formatting is not timed.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            out << loaded << "\n" << meter.PeakExtra() << "\n" << seconds << "\n";
            for (const LogCapture::Line& line : log.lines())
                if (line.level <= 1)
                    out << line.text << "\n";
        }
        const std::string text = out.str();
        // A pipe may accept only part of the text at once, so the rest is offered again.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Skips exit handlers and the flushing of stdio buffers copied from the parent, which
        // could print its pending output twice.
        _exit(0);
    }
    // While the parent held this end open, read would never see end of file, and even a quick load
    // would last until the timeout.
    close(fds[1]);
    LoadReport report;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            report.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // On a timeout or an interruption, the loop recomputes the time left.
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // After a timeout the signal is the parent's own SIGKILL, not a crash.
    if (WIFSIGNALED(status) && !report.timedOut)
        report.signal = WTERMSIG(status);
    std::istringstream in(text);
    std::string line;
    // A child that exits inside the load sends nothing, so finished stays false.
    if (!report.timedOut && !report.signal && std::getline(in, line)) {
        report.finished = true;
        report.loaded = line == "1";
        std::getline(in, line);
        report.peakHeap = std::stoull(line);
        std::getline(in, line);
        report.seconds = std::stod(line);
        while (std::getline(in, line))
            report.complaints.push_back(line);
    }
    return report;
}


}  // namespace test
