#pragma once
// Runs a piece of work in a child process of its own (EndsInChild.h), with
// the heap counted and the log captured there: a hang or a crash of the code
// under test ends that child, never the test run.
#include "support/LogCapture.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

struct ApartRun {
    std::string ended;                  // how the child ended when the work did not return; empty when it did
    std::string result;                 // what the work returned
    std::vector<LogCapture::Line> log;  // every line at `logThreshold` or more severe
    size_t peakHeap = 0;                // AllocationMeter's peak above the start; 0 without a meter
    double seconds = 0;                 // wall time of the work
    double cpuSeconds = 0;              // its user and system time: what the work cost whatever the machine's load

    // Whether a captured line holds `fragment`; the lines, one a row, for a failure's message.
    bool Logged(const std::string& fragment) const;
    std::string LogText() const;
};

// Runs `work` in a child with a LogCapture and an AllocationMeter made just
// before it, and collects what it reports; a child still running after
// `timeoutSeconds` is ended. Where the meter works (no sanitizer), the child's
// address space is capped at 2 GiB above what it held when it started, so a
// runaway allocation ends it instead of the machine's memory.
ApartRun RunApart(const std::function<std::string()>& work, unsigned timeoutSeconds, int logThreshold = 1);

}  // namespace test
