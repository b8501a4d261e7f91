/*
 * Checks how files are replaced through temporary files and how leftovers are cleared away. A
 * temporary name carries the pid of its writer; tempFileOwner reads it back, and
 * removeStaleTempFiles spares the files of processes that still live. The tests work on real files
 * and compare the complete listing afterwards, so a file too many or too few shows up.
 */
#include "foundation/TempFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The pid of a process that has ended and been reaped.
pid_t DeadPid()
{
    // The child leaves through _Exit, which skips exit handlers and does not flush output buffers
    // copied from the parent. Without waitpid it would stay a zombie, and its pid would still
    // count as existing.
    pid_t child = ::fork();
    if (child == 0)
        std::_Exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::vector<std::string> FilesUnder(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // is_directory follows links, so is_symlink is asked first to list a link to a folder by
        // its own name. The iterator does not descend into such links by default.
        if (e.is_symlink() || !e.is_directory())
            names.push_back(e.path().lexically_relative(root).string());
    }
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TempFiles, NamesCarryThePid)
{
    struct Case {
        const char* name;
        pid_t pid;  // 0: not a temporary name
    };
    // Accepted is a non-empty name, ".tmp", a positive pid, a dash and a number, with nothing
    // after it. The eleven-digit pid does not fit a 32-bit pid_t.
    for (const Case c : {Case{"save.dat.tmp123-4", 123}, Case{"app.ini.tmp7-1", 7}, Case{"x.tmp99999-12", 99999},
                         Case{"save.dat", 0}, Case{"notes.tmp", 0}, Case{".tmp12-3", 0}, Case{"a.tmp-3", 0},
                         Case{"a.tmp12-", 0}, Case{"a.tmp1x-3", 0}, Case{"a.tmp12-3.bak", 0},
                         Case{"a.tmp0-1", 0}, Case{"a.tmp12345678901-1", 0}}) {
        SCOPED_TRACE(c.name);
        pid_t pid = -1;
        EXPECT_EQ(ph::tempFileOwner(c.name, pid), c.pid != 0);
        if (c.pid) {
            EXPECT_EQ(pid, c.pid);
        }
    }
    test::TempDir dir;
    std::string temp;
    int fd = ph::createTempBeside(dir.file("save.dat"), temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    pid_t pid = 0;
    ASSERT_TRUE(ph::tempFileOwner(fs::path(temp).filename().string(), pid));
    EXPECT_EQ(pid, ::getpid());
    // A match of rfind at position 0 is a prefix test: the temporary file stands in the target's
    // own folder.
    EXPECT_EQ(temp.rfind(dir.file("save.dat.tmp"), 0), 0u);
}

TEST(TempFiles, LeftoversOfEndedProcessesAreRemovedAndNothingElse)
{
    test::TempDir dir;
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(::getpid());
    for (const std::string& name : std::vector<std::string>{
             "saves/save.dat", "saves/app.ini", "saves/notes.tmp", "saves/save.dat.tmp" + dead + "-1",
             "saves/app.ini.tmp" + dead + "-2", "saves/profiles/slot1.dat",
             "saves/profiles/slot1.dat.tmp" + dead + "-3",
             "saves/profiles/deep/a/b/c/d.tmp" + dead + "-4", "saves/save.dat.tmp" + alive + "-5",
             "saves/init.tmp1-1", "elsewhere/other.tmp" + dead + "-6"})
        dir.write(name, "bytes");
    // The link makes a dead process's file reachable from saves; a sweep that followed links would
    // delete it.
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("saves/link"));

    test::LogCapture log(1);
    // Five names carry the dead pid, but only those ending in -1, -2 and -3 may go.
    EXPECT_EQ(ph::removeStaleTempFiles(dir.file("saves")), 3);
    EXPECT_EQ(log.count("Removed 3 temporary files of interrupted saves"), 1) << log.joined();
    // Too deep to be a save, a live process's (this one's, and pid 1's), the
    // real files and anything behind a link stay.
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"elsewhere/other.tmp" + dead + "-6", "saves/app.ini", "saves/init.tmp1-1",
                                        "saves/link", "saves/notes.tmp",
                                        "saves/profiles/deep/a/b/c/d.tmp" + dead + "-4",
                                        "saves/profiles/slot1.dat", "saves/save.dat",
                                        "saves/save.dat.tmp" + alive + "-5"}));
    EXPECT_EQ(dir.read("saves/save.dat"), "bytes");
    EXPECT_EQ(ph::removeStaleTempFiles(dir.file("saves")), 0);
}

TEST(TempFiles, ReplacingKeepsTheOldFileOnFailureAndSaysWhy)
{
    test::TempDir dir;
    dir.write("app.ini", "[SYSTEM]\n");
    std::string reason;
    ASSERT_TRUE(ph::replaceFileContent(dir.file("app.ini"), "[SYSTEM]\nWindowed=1\n", reason)) << reason;
    EXPECT_EQ(dir.read("app.ini"), "[SYSTEM]\nWindowed=1\n");
    dir.write("plain", "a file");
    // "plain" is a file, so nothing can be created below it; this fails for every user, root
    // included, unlike a missing permission.
    EXPECT_FALSE(ph::replaceFileContent(dir.file("plain/app.ini"), "x", reason));
    EXPECT_EQ(reason, "Not a directory");
    // Neither the successful nor the failed replacement leaves a temporary file behind.
    EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"app.ini", "plain"}));
}
