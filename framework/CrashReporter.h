#pragma once
#include "foundation/String.h"

// The crash-report set-up. A crash (a fatal signal or an exception nothing
// catches) writes the report archive chosen here, "memory.dmp<n>.zip" in the
// given folder, holding a snapshot and the log as "log.txt"; then the process
// dies with the original signal.

// Remembers the folder (on every call) and, on the first call only, chooses the
// archive name and installs the handler.
void InstallCrashReporter(const ph::string& folder, const ph::string& applicationName);

// The decimal text of a number.
ph::string IntToString(int number);

// The folder of the last set-up call and the chosen archive path (empty before).
const ph::string& GetCrashFolder();
const ph::string& GetCrashReportPath();
