/*
 * Chooses an unused report name, installs the desktop crash handler with it, and notes each saved
 * report in the log or on stderr. The handler gets two callbacks: one supplies the log's path, the
 * other announces the report.
 */
#include "framework/CrashReporter.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "platform/desktop/CrashHandler.h"

#include <cstring>
#include <sstream>
#include <unistd.h>

namespace {

ph::string gCrashFolder;
ph::string gDumpPath;
ph::string gReportPath;
bool gInstalled = false;

// Passed as a function, so the path is the one in force when the handler asks, not at
// installation.
const char* CurrentLogPath() { return gLogFilePath.c_str(); }

void OnCrashReported(const char* reportPath, bool fromSignal)
{
    if (gLogLevel < 2)
        return;
    if (fromSignal) {
        // The logger may hold its lock in the interrupted code: write directly.
        const char prefix[] = "crash snapshot saved ";
        // The - 1 leaves out the terminating zero.
        ssize_t ignored = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
        ignored = ::write(STDERR_FILENO, reportPath, std::strlen(reportPath));
        ignored = ::write(STDERR_FILENO, "\n", 1);
        (void)ignored;
        return;
    }
    PH_LOG(2) << "crash snapshot saved " << reportPath;
}

}  // namespace

ph::string IntToString(int number)
{
    std::ostringstream out;
    out << number;
    return out.str();
}

const ph::string& GetCrashFolder() { return gCrashFolder; }
const ph::string& GetCrashReportPath() { return gReportPath; }

void InstallCrashReporter(const ph::string& folder, const ph::string& applicationName)
{
    gCrashFolder = folder;
    // A later call changes only what GetCrashFolder returns; the report path stays in the first
    // folder.
    if (gInstalled)
        return;
    gInstalled = true;
    // Joined without a separator, so folder must end with one.
    gDumpPath = folder + "memory.dmp";
    ph::FileSystem* fs = ph::FileSystem::instance();
    int n = 0;
    gReportPath = gDumpPath + IntToString(n) + ".zip";
    // If memory.dmp0.zip and memory.dmp1.zip exist, n ends at 2, and the handler is given that
    // same number.
    while (fs->exists(gReportPath, true)) {
        ++n;
        gReportPath = gDumpPath + IntToString(n) + ".zip";
    }
    desktop::CrashHandlerSetup setup;
    setup.reportPrefix = gDumpPath;
    setup.firstNumber = n;
    setup.applicationName = applicationName;
    setup.logPath = CurrentLogPath;
    setup.reported = OnCrashReported;
    if (!desktop::InstallCrashHandler(setup)) {
        PH_LOG(0) << "crash reporter: cannot install the handler for " << gReportPath;
    }
}
