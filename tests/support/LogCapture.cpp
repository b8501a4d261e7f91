/*
 * Collects log messages in memory by hanging an appender on the root logger for the capture's
 * lifetime, and gives tests a temporary folder that is deleted with its object. Captures change
 * the global log level and restore it, so nested ones must end in reverse order.
 */
#include "support/LogCapture.h"

#include "foundation/Log.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace test {

struct LogCapture::Sink : log4cplus::Appender {
    std::vector<Line> lines;
    Sink() { setName("TestCapture"); }
    // log4cplus needs this call in the most derived destructor, while close() can still be
    // reached.
    ~Sink() override { destructorImpl(); }
    void close() override {}
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        int ll = event.getLogLevel();
        // Tested from the highest level down, so fatal also becomes 0 and whatever is below debug
        // becomes 4.
        int level = ll >= log4cplus::ERROR_LOG_LEVEL  ? 0
                    : ll >= log4cplus::WARN_LOG_LEVEL ? 1
                    : ll >= log4cplus::INFO_LOG_LEVEL ? 2
                    : ll >= log4cplus::DEBUG_LOG_LEVEL ? 3
                                                       : 4;
        lines.push_back({level, event.getMessage()});
    }
};

LogCapture::LogCapture(int threshold) : sink_(new Sink), savedLevel_(gLogLevel)
{
    gLogLevel = threshold;
    initLogging();
    log4cplus::Logger::getRoot().addAppender(log4cplus::SharedAppenderPtr(sink_));
}

LogCapture::~LogCapture()
{
    gLogLevel = savedLevel_;
    log4cplus::Logger::getRoot().removeAppender(log4cplus::SharedAppenderPtr(sink_));
}

const std::vector<LogCapture::Line>& LogCapture::lines() const { return sink_->lines; }

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::count(const std::string& fragment) const
{
    int n = 0;
    for (const Line& l : sink_->lines)
        if (l.text.find(fragment) != std::string::npos)
            ++n;
    return n;
}

std::string LogCapture::joined() const
{
    std::string all;
    for (const Line& l : sink_->lines)
        all += l.text + "\n";
    return all;
}

void LogCapture::clear() { sink_->lines.clear(); }

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "veyl-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which would end the process from a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path p(path_ + name);
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps line ends as given, and the temporary stream closes with the statement, so
    // the file is complete on return.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path_ + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace test
