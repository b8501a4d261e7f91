/*
 * Writes lines through PH_LOG and reads the log file back to check when logging starts, how a line
 * looks and which levels get through. The level, the path and the open log are global, so the
 * fixture resets them before a test and restores the level and path afterwards. Files are read
 * while the log is still open, so a line must have reached the file when its statement ends. The
 * first line built also writes "[Log started]", which is why line counts exceed the messages by
 * one.
 */
#include "foundation/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
// GCC 12 reports a false maybe-uninitialized inside std::regex under the sanitizers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty list, the same as an empty file; fileExists() tells
// the two apart.
std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// Each test is a fresh run: logging not set up, the log file inside a temp folder.
struct Logging : ::testing::Test {
    // Must stay above logPath, whose initializer uses it: members are initialized in the order
    // they are declared.
    test::TempDir dir;
    std::string logPath = dir.file("Log.log");
    int savedLevel = gLogLevel;
    std::string savedPath = gLogFilePath;

    void SetUp() override
    {
        shutdownLogging();
        gLogFilePath = logPath;
        gLogLevel = 0;
    }
    void TearDown() override
    {
        // Closes the log before the fixture's members, the temp folder among them, are destroyed.
        shutdownLogging();
        gLogFilePath = savedPath;
        gLogLevel = savedLevel;
    }
    // The lines of the file after "[Log started]", without time and level.
    std::vector<std::string> messages() const
    {
        // The time with its space takes 13 characters and the padded level with ": " another 7, so
        // the text starts at 20. The size check also drops a line whose text is empty.
        std::vector<std::string> out;
        for (const std::string& line : fileLines(logPath))
            if (line.size() > 20 && line.find("[Log started]") == std::string::npos)
                out.push_back(line.substr(20));
        return out;
    }
};

TEST_F(Logging, FileAppearsWithTheFirstBuiltLine)
{
    PH_LOG(1) << "warning below the starting threshold";
    PH_LOG(2) << "info below the starting threshold";
    EXPECT_FALSE(fileExists(logPath));
    EXPECT_FALSE(isLoggingSetUp());

    PH_LOG(0) << "first error";
    std::vector<std::string> lines = fileLines(logPath);
    ASSERT_EQ(lines.size(), 2u);
    // The opening line is INFO and appears although the threshold is 0: gLogLevel does not hold it
    // back.
    EXPECT_NE(lines[0].find("INFO : [Log started]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ERROR: first error"), std::string::npos) << lines[1];
}

TEST_F(Logging, EveryLineHasTheLayout)
{
    gLogLevel = 3;
    for (int level = 0; level <= 3; ++level)
        PH_LOG(level) << "level " << level;
    const std::regex layout(R"(^\d\d:\d\d:\d\d\.\d{3} (ERROR|WARN |INFO |DEBUG): .*$)");
    std::vector<std::string> lines = fileLines(logPath);
    ASSERT_EQ(lines.size(), 5u);
    const char* names[] = {"INFO : [Log started]", "ERROR: level 0", "WARN : level 1", "INFO : level 2",
                           "DEBUG: level 3"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], layout)) << lines[i];
        EXPECT_EQ(lines[i].substr(13), names[i]);
    }
}

TEST_F(Logging, ThresholdDecidesWhichLinesAreBuilt)
{
    struct Case {
        int threshold;
        std::vector<std::string> expected;  // level 4 never passes the root DEBUG threshold
    };
    const Case cases[] = {
        {-1, {}},
        {0, {"line 0"}},
        {1, {"line 0", "line 1"}},
        {2, {"line 0", "line 1", "line 2"}},
        {3, {"line 0", "line 1", "line 2", "line 3"}},
        {4, {"line 0", "line 1", "line 2", "line 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Makes the next line built start a new file; otherwise the messages of the previous case
        // would still be there.
        shutdownLogging();
        gLogLevel = c.threshold;
        int built = 0;
        // Counts how often the streamed expression is evaluated. With threshold 4 it runs five
        // times, yet four lines reach the file.
        auto build = [&built](int level) {
            ++built;
            return "line " + std::to_string(level);
        };
        for (int level = 0; level <= 4; ++level)
            PH_LOG(level) << build(level);
        // The text of a suppressed line is never even produced.
        EXPECT_EQ(built, c.threshold < 0 ? 0 : std::min(c.threshold, 4) + 1);
        if (c.expected.empty())
            EXPECT_FALSE(isLoggingSetUp());
        else
            EXPECT_EQ(messages(), c.expected);
    }
}

TEST_F(Logging, OutOfRangeLevelsAreClamped)
{
    gLogLevel = 100;
    PH_LOG(-5) << "below the table";
    // Level 7 is within the threshold of 100 but still leaves no line in the file.
    PH_LOG(7) << "above the table";
    PH_LOG(1000000) << "far above the table";
    std::vector<std::string> lines = fileLines(logPath);
    ASSERT_EQ(lines.size(), 2u);
    // Negative levels count as errors; levels past trace are dropped like trace.
    EXPECT_EQ(lines[1].substr(13), "ERROR: below the table");
}

TEST_F(Logging, NewRunTruncatesAndOpenLogStaysPut)
{
    PH_LOG(0) << "first run";
    // Moving the path afterwards does not move the open log.
    gLogFilePath = dir.file("Other.log");
    PH_LOG(0) << "still first run";
    EXPECT_FALSE(fileExists(dir.file("Other.log")));
    EXPECT_EQ(messages(), (std::vector<std::string>{"first run", "still first run"}));

    shutdownLogging();
    gLogFilePath = logPath;
    PH_LOG(0) << "second run";
    std::vector<std::string> lines = fileLines(logPath);
    // The first run left three lines here, so appending instead of truncating would give five.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[Log started]"), std::string::npos);
    EXPECT_EQ(messages(), std::vector<std::string>{"second run"});
}

}  // namespace
