/*
 * Runs ph::fopenRegularFile and ph::whyNotRegularFile over one table of paths and checks that both
 * reach the same verdict. The paths lie mostly in a scratch directory that is removed when the
 * test body ends. An elapsed-time check around the whole loop turns an open that waits too long
 * into a failure.
 */
#include "foundation/RegularFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Scratch {
    std::string dir;
    Scratch()
    {
        // mkdtemp writes the final name over the XXXXXX in place, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/regularfileXXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string path(const char* name) const { return dir + "/" + name; }
};

}  // namespace

// A FIFO has no writer here: an ordinary open would wait for one for ever.
TEST(RegularFile, OpensRegularFilesAndRefusesEverythingElseAtOnce)
{
    Scratch s;
    {
        FILE* f = std::fopen(s.path("plain.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("abc", f);
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo(s.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(s.path("folder").c_str(), 0700), 0);
    // The link points to a character device, so the check must judge the target, whatever the
    // link's name suggests.
    ASSERT_EQ(::symlink("/dev/zero", s.path("zero.png").c_str()), 0);

    struct Case {
        std::string path;
        const char* reason;  // empty: opens
    };
    // The last path uses a plain file as if it were a folder; it must read the same as a missing
    // file.
    const Case cases[] = {
        {s.path("plain.txt"), ""},
        {s.path("fifo"), "not a regular file"},
        {s.path("folder"), "not a regular file"},
        {s.path("zero.png"), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {s.path("missing"), "file not found"},
        {s.path("plain.txt/below"), "file not found"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason = "unset";
        FILE* f = ph::fopenRegularFile(c.path, &reason);
        EXPECT_EQ(ph::whyNotRegularFile(c.path), c.reason);
        if (*c.reason == '\0') {
            ASSERT_NE(f, nullptr);
            char buf[8] = {};
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);  // blocking reads again
            EXPECT_STREQ(buf, "abc");
            std::fclose(f);
        } else {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(reason, c.reason);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
