/*
 * Checks the file layer against real files in temporary folders: reading from files and from
 * memory, writing that replaces a file only once the new one is complete, and path lookup without
 * regard to case. Both readers run through the same table of steps, which shows where they differ
 * on short reads and on the end of the data. Writer tests look at the folder before and after
 * closing, and fork a child where a process has to die or run under a file size limit. Path tests
 * share a fixture whose tree has names in mixed case. Log lines are captured where the reason for
 * a failure matters.
 */
#include "foundation/FileStreams.h"
#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "foundation/PathResolve.h"
#include "foundation/TempFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The byte at offset n is the digit n, so a read's expected text follows from the position alone.
const std::string kTen = "0123456789";

// The caller owns the one reference the new object starts with and has to release it. The bytes
// are copied without a terminating zero.
ph::Data<char>* makeData(const std::string& bytes)
{
    auto* d = new ph::Data<char>(static_cast<uint32_t>(bytes.size()));
    bytes.copy(d->bytes, bytes.size());
    return d;
}

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- readers ----

enum class Op { Read, Seek };
// One call on a reader and the state expected after it. Position and end flag carry over, so the
// order of the steps in a table matters.
struct Step {
    Op op;
    uint32_t arg;
    uint32_t result;  // bytes for Read, 0/1 for Seek
    uint32_t tell;
    bool eof;
};

void runSteps(ph::IInputStream& in, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // Taken before the call, as it says which part of the ten digits a read has to deliver.
        uint32_t before = in.tell();
        if (s.op == Op::Read) {
            // A step must not ask for more than these 32 bytes.
            char buf[32] = {};
            uint32_t got = in.read(buf, s.arg);
            EXPECT_EQ(got, s.result);
            EXPECT_EQ(std::string(buf, got), kTen.substr(before, got));
        } else {
            EXPECT_EQ(in.seek(s.arg), s.result != 0);
        }
        EXPECT_EQ(in.tell(), s.tell);
        EXPECT_EQ(in.eof(), s.eof);
    }
}

TEST(FileReader, ReadsSeeksAndReportsEnd)
{
    test::TempDir dir;
    dir.write("ten.bin", kTen);
    ph::FileReader in(dir.file("ten.bin"));
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.size(), 10u);
    // The end is reported only once a read comes up short: 8 bytes asked at offset 4 give the
    // remaining 6 and set it, while exactly 10 bytes from offset 0 leave it unset. A seek clears
    // it again.
    runSteps(in, {
                     {Op::Read, 4, 4, 4, false},
                     {Op::Read, 8, 6, 10, true},  // short read delivers the rest
                     {Op::Seek, 0, 1, 0, false},
                     {Op::Read, 10, 10, 10, false},
                     {Op::Seek, 3, 1, 3, false},
                     {Op::Read, 0, 0, 3, false},
                 });
    // data() gives the whole file and leaves the position alone.
    const char* all = in.data();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::string(all, 10), kTen);
    EXPECT_EQ(in.tell(), 3u);
    // A second call gives the same block, so the first pointer stays valid between calls.
    EXPECT_EQ(in.data(), all);
    char c = 0;
    // The read goes on at offset 3, where the seek left it, and so gets the digit 3.
    EXPECT_EQ(in.read(&c, 1), 1u);
    EXPECT_EQ(c, '3');
}

TEST(FileReader, EmptyMissingAndDirectoryPaths)
{
    test::TempDir dir;
    dir.write("empty.bin", "");
    fs::create_directory(dir.file("folder"));

    ph::FileReader empty(dir.file("empty.bin"));
    EXPECT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.size(), 0u);
    // An open file can give null here too, so null alone does not mean that the file is missing.
    EXPECT_EQ(empty.data(), nullptr);

    // A folder counts as no file, with or without the slash at its end.
    for (const char* name : {"missing.bin", "folder", "folder/"}) {
        SCOPED_TRACE(name);
        ph::FileReader in(dir.file(name));
        EXPECT_FALSE(in.isOpen());
        char c;
        EXPECT_EQ(in.read(&c, 1), 0u);
        EXPECT_FALSE(in.seek(0));
        EXPECT_EQ(in.data(), nullptr);
        EXPECT_EQ(in.tell(), 0u);
    }
}

TEST(FileReader, WholeContentOnlyWithinTheLimit)
{
    test::TempDir dir;
    // Sparse: the size costs no disk.
    for (uint64_t size : {limits::kMaxWholeFileBytes, limits::kMaxWholeFileBytes + 1}) {
        SCOPED_TRACE(size);
        dir.write("big.bin", "x");
        // Growing the file keeps its first byte, which the small read at the end looks for.
        fs::resize_file(dir.file("big.bin"), size);
        ph::FileReader in(dir.file("big.bin"));
        test::LogCapture log;
        const char* bytes = in.data();
        // The limit itself is still allowed: 67108864 bytes are read without a log line, one byte
        // more gives null and exactly one line.
        const bool within = size <= limits::kMaxWholeFileBytes;
        EXPECT_EQ(bytes != nullptr, within);
        EXPECT_EQ(log.count("File " + dir.file("big.bin") + " not read: 67108865 bytes, beyond the limit of 67108864"),
                  within ? 0 : 1)
            << log.joined();
        // Reads in pieces still work.
        char c = 0;
        EXPECT_EQ(in.read(&c, 1), 1u);
        EXPECT_EQ(c, 'x');
    }
}

TEST(MemoryReader, AllOrNothingReads)
{
    ph::Data<char>* bytes = makeData(kTen);
    {
        ph::MemoryReader in(bytes);
        // The reader holds a reference of its own beside the test's, and gives it back when the
        // block ends.
        EXPECT_EQ(bytes->GetCount(), 2);
        EXPECT_EQ(in.size(), 10u);
        EXPECT_EQ(in.data(), bytes->bytes);
        // Unlike the file reader, this one copies nothing when a read does not fit: 12 bytes asked
        // at offset 4 give 0 and move to the end. The end flag here means that the position equals
        // the size, so an exact read of all 10 bytes sets it. Seeking to 10 is allowed, and
        // seeking to 11 fails and leaves the position alone.
        runSteps(in, {
                         {Op::Read, 4, 4, 4, false},
                         {Op::Read, 12, 0, 10, true},  // does not fit: nothing copied, at the end
                         {Op::Seek, 11, 0, 10, true},
                         {Op::Seek, 0, 1, 0, false},
                         {Op::Read, 10, 10, 10, true},
                         {Op::Seek, 10, 1, 10, true},
                         {Op::Read, 0, 0, 10, true},
                     });
    }
    EXPECT_EQ(bytes->GetCount(), 1);
    bytes->Release();
}

TEST(MemoryReader, HugeCountDoesNotWrapTheBoundCheck)
{
    ph::Data<char>* bytes = makeData(kTen);
    ph::MemoryReader in(bytes);
    // From here on the reader's reference alone keeps the bytes alive.
    bytes->Release();
    ASSERT_TRUE(in.seek(4));
    // A read let through by a wrapped sum would write far beyond these 16 bytes.
    char small[16];
    // 4 + (2^32 - 2) wraps to 2 in 32 bits; the read must still be refused.
    EXPECT_EQ(in.read(small, 0xFFFFFFFEu), 0u);
    EXPECT_EQ(in.tell(), 10u);

    // Without data the reader acts as an empty stream that is already at its end.
    ph::MemoryReader none(nullptr);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.read(small, 1), 0u);
    EXPECT_TRUE(none.eof());
}

// ---- writer ----

TEST(FileWriter, WritesExactBytesAndSeeksRelative)
{
    test::TempDir dir;
    {
        // There is no call to close() here, so the file is finished by the destructor, and its
        // content is checked only after the block.
        ph::FileWriter out(dir.file("out.bin"));
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.write("abcdef", 6), 6u);
        // The offset counts from the current position: 6 - 2 = 4, so XY replaces ef.
        EXPECT_TRUE(out.seek(-2));
        EXPECT_EQ(out.write("XY", 2), 2u);
        // A target before the start of the file is refused. The content checked below shows that
        // nothing was damaged by it.
        EXPECT_FALSE(out.seek(-100));
        EXPECT_EQ(out.write("", 0), 0u);
    }
    EXPECT_EQ(dir.read("out.bin"), "abcdXY");
    // Nothing is left beside the file.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(FileWriter, UnwritablePathsGiveAWriterWithoutFileAndTheReason)
{
    test::TempDir dir;
    fs::create_directory(dir.file("folder"));
    dir.write("plain", "a file, not a folder");
    struct Case {
        const char* name;
        const char* reason;
    };
    // Deterministic also for root, whom permissions do not stop.
    for (const Case c : {Case{"no/such/folder/out.bin", "No such file or directory"},
                         Case{"folder", "not a regular file"}, Case{"plain/out.bin", "Not a directory"}}) {
        SCOPED_TRACE(c.name);
        // The capture has to exist before the writer, or a line logged while opening would be
        // missed.
        test::LogCapture log;
        ph::FileWriter out(dir.file(c.name));
        EXPECT_FALSE(out.isOpen());
        EXPECT_EQ(out.write("abc", 3), 0u);
        EXPECT_FALSE(out.seek(0));
        // A caller that checks only close() still learns that nothing was saved.
        EXPECT_FALSE(out.close());
        EXPECT_TRUE(log.contains("cannot write file " + dir.file(c.name) + ": " + c.reason)) << log.joined();
    }
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    // Missing parent folders are not created on the way to the failure.
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

TEST(FileWriter, ReadOnlyFolderNamesPermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    test::TempDir dir;
    fs::create_directory(dir.file("ro"));
    fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    test::LogCapture log;
    ph::FileWriter out(dir.file("ro/save.dat"));
    // The folder is writable again before close() is called, so the false below comes from the
    // failed opening and is not a new attempt.
    fs::permissions(dir.file("ro"), fs::perms::owner_all);
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(log.contains("cannot write file " + dir.file("ro/save.dat") + ": Permission denied")) << log.joined();
}

TEST(FileWriter, OldFileSurvivesUntilTheNewOneIsComplete)
{
    test::TempDir dir;
    dir.write("save.dat", "old profile");
    // Permissions unlike those a new file usually gets, so that the check after closing can tell
    // whether they were carried over to the replacement.
    fs::permissions(dir.file("save.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        ph::FileWriter out(dir.file("save.dat"));
        out.setTrailer(true);
        ASSERT_EQ(out.write("new profile, longer", 19), 19u);
        // Until close() a reader of the path still sees the whole old content.
        EXPECT_EQ(dir.read("save.dat"), "old profile");
        ASSERT_TRUE(out.close());
        EXPECT_EQ(dir.read("save.dat").substr(0, 19), "new profile, longer");
        // The 19 bytes written plus a trailer of 4.
        EXPECT_EQ(dir.read("save.dat").size(), 23u);  // with the trailer
        EXPECT_EQ(fs::status(dir.file("save.dat")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        // Destruction after close() changes nothing more.
        dir.write("save.dat", "edited after close");
        // A repeated close() reports the first result again and does not touch the file, which
        // would otherwise lose the edit made just before.
        EXPECT_TRUE(out.close());
        EXPECT_EQ(out.write("x", 1), 0u);
    }
    EXPECT_EQ(dir.read("save.dat"), "edited after close");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"save.dat"});
}

TEST(FileWriter, ProcessDyingMidWriteKeepsTheOldFileAndItsLeftoverIsCleaned)
{
    test::TempDir dir;
    dir.write("save.dat", "old profile");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _Exit: returning from here would run the rest of the test
    // program a second time.
    if (child == 0) {
        static ph::FileWriter* out = new ph::FileWriter(dir.file("save.dat"));
        out->write("half of a new", 13);
        std::_Exit(3);  // no destructor, no close: as if the game crashed here
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code 3 shows that the child came as far as its own exit and did not fail earlier.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(dir.read("save.dat"), "old profile");
    // Whatever was written went only to a temporary file beside it, named
    // with the dead process's pid, which the next start removes.
    std::vector<std::string> names = namesIn(dir.path());
    ASSERT_EQ(names.size(), 2u);
    // The temporary name begins with the full name of its target, so it sorts second.
    EXPECT_EQ(names[0], "save.dat");
    EXPECT_EQ(names[1].rfind("save.dat.tmp" + std::to_string(child) + "-", 0), 0u) << names[1];
    // The child has been waited for, so its pid no longer belongs to a running process and the
    // file counts as left over. The result is the number of files removed.
    EXPECT_EQ(ph::removeStaleTempFiles(dir.path()), 1);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"save.dat"});
    EXPECT_EQ(dir.read("save.dat"), "old profile");
}

TEST(FileWriter, FailedWriteKeepsTheOldFileAndSaysSo)
{
    test::TempDir dir;
    dir.write("save.dat", "old profile");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The size limit would hold for the rest of the process, so it is set in a child, which
    // answers by exit code: 0 for the expected failure, 1 if close() reported success, 2 if the
    // log lacks the reason.
    if (child == 0) {
        // A full disk, as far as this process can tell: files stop at 8 bytes.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond 8 bytes fails with an error instead of killing the
        // process.
        rlimit limit = {8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        test::LogCapture log;
        ph::FileWriter out(dir.file("save.dat"));
        out.setTrailer(true);
        // 35 bytes against a limit of 8. The result is not looked at here, as it is close() that
        // has to report the failure.
        out.write("a new profile longer than the limit", 35);
        if (out.close())
            std::_Exit(1);
        // The system's word for a write beyond the limit, as "No space left" for a full disk.
        std::_Exit(log.contains("cannot write file " + dir.file("save.dat") + ": File too large") ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "close() reported success";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the log line lacks the reason";
    EXPECT_EQ(dir.read("save.dat"), "old profile");
    // The failed writer also removed its own temporary file.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"save.dat"});
}

// ---- paths and the file system ----

// A tree with mixed-case names, as game data written on Windows would have.
struct FileSystemPaths : ::testing::Test {
    // Declared before the file system object, so the folder outlives it.
    test::TempDir dir;
    ph::FileSystemImpl files;

    void SetUp() override
    {
        dir.write("data/a.png", "png bytes");
        dir.write("Data2/Sub/File.TXT", "text bytes");
        // Two folders that differ only in case; only the second holds the file.
        dir.write("Mix/other.txt", "x");
        // Needs a file system that tells case apart; elsewhere both names would mean one folder.
        dir.write("mix/only.txt", "only");
        // A folder named like an image, to show that the kind of entry decides and not its
        // extension.
        fs::create_directories(dir.file("data/folder.png"));
        files.setRoot(dir.path());
    }
};

TEST_F(FileSystemPaths, PathRuleAndLookups)
{
    struct Case {
        std::string path;
        const char* content;  // null: not a readable file
    };
    // MIX/ONLY.TXT matches both Mix and mix, so the lookup must not settle for the first folder
    // that fits: only mix holds the file. The rows with null exist in part, such as a folder, or a
    // path that goes on behind a file.
    const Case cases[] = {
        {"data/a.png", "png bytes"},
        {"DATA/A.PNG", "png bytes"},
        {"data\\a.png", "png bytes"},
        {"Data\\A.png", "png bytes"},
        {"data2/sub/file.txt", "text bytes"},
        {"DATA2\\SUB\\FILE.TXT", "text bytes"},
        {"MIX/ONLY.TXT", "only"},
        {"./data/../data/a.png", "png bytes"},
        {"data", nullptr},
        {"data/", nullptr},
        {"data/folder.png", nullptr},
        {"data/missing.png", nullptr},
        {"data/a.png/x", nullptr},
        {"", nullptr},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files.exists(c.path), c.content != nullptr);
        // With true the path is taken as it stands and not below the root, so the folder goes in
        // front. The answer must be the same either way.
        EXPECT_EQ(files.exists(dir.path() + c.path, true), c.content != nullptr);
        ph::Pointer<ph::IInputStream> in;
        in = files.openForReading(c.path);
        if (c.content) {
            ASSERT_TRUE(in);
            // The smart pointer took a reference of its own on assignment, so the stream lives on
            // until the end of the round.
            in->Release();  // the creation reference
            ASSERT_EQ(in->size(), std::string(c.content).size());
            EXPECT_EQ(std::string(in->data(), in->size()), c.content);
        } else {
            EXPECT_FALSE(in);
        }
    }
    // Relative paths do not fall back to the current directory.
    EXPECT_FALSE(files.exists("data/a.png", true));
}

TEST_F(FileSystemPaths, AFailedOpenLogsOneLineWithWhatThePathIs)
{
    // Opening a pipe for reading normally blocks until somebody writes to it, so a lookup that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("data/pipe.png").c_str(), 0600), 0);
    // Climbs past the top of the file system, where further steps up stay at the root, so that
    // dev/zero behind it names the endless device.
    const std::string climb = "data/../../../../../../../../../../";
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {"data/x.png", "file not found data/x.png"},
        {"data/x/y.png", "file not found data/x/y.png"},
        // Found without regard to case, as a file would be; never waited on.
        {"DATA/PIPE.PNG", "cannot read file DATA/PIPE.PNG: not a regular file"},
        {"data/folder.png", "cannot read file data/folder.png: not a regular file"},
        {climb + "dev/zero", "cannot read file " + climb + "dev/zero: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        test::LogCapture log;
        EXPECT_EQ(files.openForReading(c.path), nullptr);
        // An assertion that stops the test, because the lines below index the first entry.
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        EXPECT_EQ(log.lines()[0].level, 0);
        EXPECT_EQ(log.lines()[0].text, c.line);
    }
}

TEST_F(FileSystemPaths, RemoveDeletesOnlyFiles)
{
    files.remove("DATA/A.PNG");
    EXPECT_FALSE(fs::exists(dir.file("data/a.png")));
    // Folders, even an empty one, and missing paths are left alone without an exception.
    files.remove("data/folder.png");
    files.remove("data");
    files.remove("no/such/file");
    EXPECT_TRUE(fs::is_directory(dir.file("data/folder.png")));
}

TEST_F(FileSystemPaths, WritingFollowsExistingNames)
{
    struct Case {
        std::string path;
        std::string onDisk;
    };
    // Each existing part of the path keeps its spelling on disk, and only a part that does not
    // exist yet is spelled as given.
    const Case cases[] = {
        {"DATA/A.PNG", "data/a.png"},             // replaces the existing file
        {"data2\\sub\\New.bin", "Data2/Sub/New.bin"},  // lands in the existing folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ph::IOutputStream* out = files.openForWriting(c.path);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->write("written", 7), 7u);
        // The caller owns the stream. Releasing the last reference finishes the file, so it can be
        // read only after this.
        out->Release();
        EXPECT_EQ(dir.read(c.onDisk), "written");
    }
    // Writing to DATA/A.PNG must not have made a second folder beside data.
    EXPECT_FALSE(fs::exists(dir.file("DATA")));
}

TEST(PathResolve, ResolvesToTheOnDiskSpelling)
{
    test::TempDir dir;
    dir.write("Scripts/Main.lua", "x");
    EXPECT_EQ(ph::resolveExistingPath(dir.path() + "scripts\\main.LUA"), dir.path() + "Scripts/Main.lua");
    // This lookup is for files only, so a folder gives an empty string even though it exists. The
    // next call is the one for folders.
    EXPECT_EQ(ph::resolveExistingPath(dir.path() + "scripts"), "");
    EXPECT_EQ(ph::resolveExistingDirectory(dir.path() + "SCRIPTS"), dir.path() + "Scripts");
    EXPECT_EQ(ph::resolvePathForWriting(dir.path() + "SCRIPTS/new.lua"), dir.path() + "Scripts/new.lua");

    std::string reason;
    // On success the reason stays empty. On failure the path is empty and the reason tells a wrong
    // kind of entry from a missing one.
    EXPECT_EQ(ph::resolveRegularFile(dir.path() + "scripts/MAIN.lua", reason), dir.path() + "Scripts/Main.lua");
    EXPECT_EQ(reason, "");
    EXPECT_EQ(ph::resolveRegularFile(dir.path() + "SCRIPTS", reason), "");
    EXPECT_EQ(reason, "not a regular file");
    EXPECT_EQ(ph::resolveRegularFile(dir.path() + "scripts/none.lua", reason), "");
    EXPECT_EQ(reason, "file not found");
}

TEST(FileSystemSingleton, IsOneImplementation)
{
    ph::FileSystem* files = ph::FileSystem::instance();
    EXPECT_EQ(files, ph::FileSystem::instance());
    // The shared object is of the same class the fixture creates for itself, so the path tests
    // above cover its behaviour too.
    EXPECT_NE(dynamic_cast<ph::FileSystemImpl*>(files), nullptr);
    EXPECT_FALSE(files->isArchiveOpen());
}

}  // namespace
