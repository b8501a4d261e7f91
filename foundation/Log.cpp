#include "foundation/Log.h"

#include "foundation/Executable.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <memory>

int gLogLevel = 0;
// Beside the executable until the application names its folder: a line
// logged early in the start (a bad switch or start-up chunk) must not land
// wherever the program was started from.
std::string gLogFilePath = ph::executableFolder() + "Log.log";

namespace {
const std::string kLogLayout = "%d{%H:%M:%S.%q} %-5p: %m%n";
bool gLoggingSetUp = false;
log4cplus::LogLevel gLevelTable[5] = {log4cplus::ERROR_LOG_LEVEL, log4cplus::WARN_LOG_LEVEL,
                                      log4cplus::INFO_LOG_LEVEL, log4cplus::DEBUG_LOG_LEVEL,
                                      log4cplus::TRACE_LOG_LEVEL};

log4cplus::LogLevel mappedLevel(int level)
{
    // Scripts may pass any integer: clamp to the table instead of reading past it.
    if (level < 0) level = 0;
    if (level > 4) level = 4;
    return gLevelTable[level];
}

void addAppender(log4cplus::Logger& root, log4cplus::Appender* appender, const char* name)
{
    log4cplus::SharedAppenderPtr shared(appender);
    shared->setName(name);
    shared->setLayout(std::make_unique<log4cplus::PatternLayout>(kLogLayout));
    root.addAppender(shared);
}
}  // namespace

void initLogging()
{
    if (gLoggingSetUp)
        return;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    addAppender(root, new log4cplus::FileAppender(gLogFilePath, std::ios_base::trunc, true), "FileLogger");
    // stderr stands in for the debugger output.
    addAppender(root, new log4cplus::ConsoleAppender(true, true), "Win32DebugLogger");
    root.forcedLog(log4cplus::INFO_LOG_LEVEL, "[Log started]");
    gLoggingSetUp = true;
}

void shutdownLogging()
{
    if (!gLoggingSetUp)
        return;
    log4cplus::Logger::getRoot().removeAllAppenders();
    gLoggingSetUp = false;
}

bool isLoggingSetUp() { return gLoggingSetUp; }

LogStream::LogStream(int level) : level_(level)
{
    if (!gLoggingSetUp)
        initLogging();
}

LogStream::~LogStream()
{
    if (gLoggingSetUp)
        log4cplus::Logger::getRoot().log(mappedLevel(level_), text_.str());
}
