#pragma once
// Runs one load in a child process, so that a crash or a hang of the code
// under test ends that child (and fails the case that ran it), not the test
// run. The child measures the load (heap, time) and keeps its WARN and ERROR
// lines; they come back through a pipe.
#include <functional>
#include <string>
#include <vector>

namespace test {

struct LoadReport {
    bool finished = false;  // ended by itself and reported
    bool timedOut = false;
    int signal = 0;
    bool loaded = false;
    size_t peakHeap = 0;  // AllocationMeter's, where the build has one
    double seconds = 0;
    std::vector<std::string> complaints;  // WARN and ERROR lines

    // "finished", "hung: ...", "died of signal ..."
    std::string Describe() const;
    // True when a complaint holds `fragment`.
    bool Said(const std::string& fragment) const;
};

// `load` tells whether the thing loaded; the child is killed after the timeout.
LoadReport LoadInChild(const std::function<bool()>& load, int timeoutSeconds);

}  // namespace test
