#pragma once
#include <sstream>
#include <string>

// Levels: 0 error, 1 warning, 2 info, 3 debug, 4 trace. A line is built only when
// its level is at most gLogLevel, tested before anything is constructed.
extern int gLogLevel;

// Where the log file is opened by the first line that is built; later changes do
// not move an open log. At first "Log.log" beside the executable.
extern std::string gLogFilePath;

// One log line: collects text and hands it to the root logger when it dies.
class LogStream {
public:
    explicit LogStream(int level);
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    template <class T>
    LogStream& operator<<(const T& value)
    {
        text_ << value;
        return *this;
    }

private:
    std::ostringstream text_;
    int level_;
};

// Sets up the root logger's appenders (file, stderr) and writes "[Log started]".
// Runs once, from the first LogStream.
void initLogging();

// Detaches every appender and lets the next line set logging up again. Called at
// the end of main, before log4cplus shuts down, and by tests.
void shutdownLogging();

bool isLoggingSetUp();

#define PH_LOG(level) \
    if ((level) > gLogLevel) { \
    } else \
        LogStream(level)
