/*
 * Builds small zips with minizip's writer and reads them back on two levels. Through
 * ph::FileSystemImpl it checks what a mounted archive hides, what closing it brings back and how
 * an archive inside another is mounted. Through the archive handles it checks that damaged
 * entries, malformed directories and files that are no zips are refused, with the expected log
 * lines. Streams, entries and buffers are released by whoever received or created them, and
 * handles are closed by the test that opened them.
 */
#include "foundation/FileStreams.h"
#include "foundation/FileSystem.h"
#include "foundation/ZipArchive.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes a zip with minizip's writer; level 0 stores the bytes as they are.
void writeZip(const std::string& path, const Entries& entries, int level = Z_DEFAULT_COMPRESSION)
{
    // A failed ASSERT returns from this helper only; the calling test carries on.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      level == 0 ? 0 : Z_DEFLATED, level),
                  ZIP_OK);
        // An empty entry is still opened and closed, so it gets its header in the directory with a
        // size of 0.
        if (!bytes.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Reads the whole stream in one call, sized by size(). The caller keeps its reference and has to
// release it.
std::string readAll(ph::IInputStream* in)
{
    std::string out(in->size(), '\0');
    if (!out.empty())
        in->read(&out[0], in->size());
    return out;
}

// The spelling of the folder differs on purpose, for lookups that ignore case. ArchiveDirectory
// relies on there being three entries, numbered 0 to 2 in its messages.
const Entries kEntries = {
    {"data/a.txt", "alpha"},
    {"Data/Scripts/Main.lua", "print('main')"},
    {"data/empty.txt", ""},
};

// Gives each test a fresh root with pack.zip beside loose files. data/a.txt exists in both with
// different bytes, so the text that comes back tells which source served it.
struct MountedArchive : ::testing::Test {
    test::TempDir dir;
    ph::FileSystemImpl files;

    void SetUp() override
    {
        files.setRoot(dir.path());
        writeZip(dir.file("pack.zip"), kEntries);
        dir.write("disk-only.txt", "on disk");
        dir.write("data/a.txt", "disk alpha");
    }
    // The entry's bytes through the mounted file system, or "<null>".
    std::string readThrough(const std::string& path)
    {
        // The marker "<null>" keeps a refused open apart from a stream without bytes.
        ph::IInputStream* in = files.openForReading(path);
        if (!in)
            return "<null>";
        std::string bytes = readAll(in);
        in->Release();
        return bytes;
    }
};

TEST_F(MountedArchive, ReadsComeFromTheArchiveOnly)
{
    ASSERT_TRUE(files.openArchive("pack.zip", "", false));
    ASSERT_TRUE(files.isArchiveOpen());
    test::LogCapture log;
    // Lookups ignore case and take backslashes. An empty entry gives no stream, just like a
    // missing one, and neither is logged.
    const std::pair<std::string, std::string> cases[] = {
        {"data/a.txt", "alpha"},
        {"DATA\\A.TXT", "alpha"},
        {"data/scripts/main.lua", "print('main')"},
        {"data/empty.txt", "<null>"},
        {"data/missing.txt", "<null>"},
        {"disk-only.txt", "<null>"},  // the disk is not consulted while mounted
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(readThrough(path), expected) << path;
    EXPECT_EQ(log.lines().size(), 0u) << log.joined();
    // exists and writing still use the disk.
    EXPECT_TRUE(files.exists("disk-only.txt"));

    files.closeArchive();
    EXPECT_FALSE(files.isArchiveOpen());
    EXPECT_EQ(readThrough("data/a.txt"), "disk alpha");
}

TEST_F(MountedArchive, AKeyMakesEveryReadNull)
{
    // Mounting succeeds even with a key that does not suit the plain entries; the effect shows
    // only when something is read.
    ASSERT_TRUE(files.openArchive("pack.zip", "secret", false));
    EXPECT_EQ(readThrough("data/a.txt"), "<null>");
    // A new mount replaces the old one and its key.
    ASSERT_TRUE(files.openArchive("pack.zip", "", false));
    EXPECT_EQ(readThrough("data/a.txt"), "alpha");
}

TEST_F(MountedArchive, FailedMountsLeaveNothingMounted)
{
    dir.write("not-a-zip.zip", "this is not a zip archive at all");
    // The flag asks for a nested mount, which looks inside the zip for an entry with the zip's own
    // path.
    const std::pair<const char*, bool> cases[] = {
        {"missing.zip", false},
        {"not-a-zip.zip", false},
        {"missing.zip", true},
        {"pack.zip", true},  // has no entry named like itself
    };
    for (const auto& [path, nested] : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(files.openArchive(path, "", nested));
        EXPECT_FALSE(files.isArchiveOpen());
        // Reading from the disk again proves that the failed mount is not half in place.
        EXPECT_EQ(readThrough("disk-only.txt"), "on disk");
    }
}

TEST_F(MountedArchive, NestedArchiveIsReadFromMemory)
{
    writeZip(dir.file("inner.tmp"), {{"levels/one.txt", "level one"}, {"levels/two.txt", std::string(5000, 'z')}});
    std::string inner = dir.read("inner.tmp");
    // The outer zip at packs/outer.zip holds the inner one under its own path.
    dir.write("packs/outer.zip", "");
    // minizip creates the file but not its folder, which is why an empty file is written there
    // first. Level 0 stores the inner zip uncompressed.
    writeZip(dir.file("packs/outer.zip"), {{"readme.txt", "outer"}, {"packs/outer.zip", inner}}, 0);

    ASSERT_TRUE(files.openArchive("packs/outer.zip", "", true));
    EXPECT_EQ(readThrough("levels/one.txt"), "level one");
    EXPECT_EQ(readThrough("LEVELS\\TWO.TXT"), std::string(5000, 'z'));
    // Only the inner archive is mounted, so entries of the outer one cannot be found.
    EXPECT_EQ(readThrough("readme.txt"), "<null>");
    files.closeArchive();

    // A key is reversed for the outer entry, and the outer entry is then not read.
    EXPECT_FALSE(files.openArchive("packs/outer.zip", "key", true));
}

TEST(ArchiveEntry, DamagedEntryIsNotReturned)
{
    test::TempDir dir;
    const std::string body = "stored bytes that the test damages";
    writeZip(dir.file("stored.zip"), {{"entry.txt", body}}, 0);
    std::string zip = dir.read("stored.zip");

    // Opens the bytes as an archive and returns the entry or a marker for the step that failed.
    // The buffer is released right after opening, also when that failed, so the archive has to
    // hold a reference of its own while it is read.
    auto entryOf = [](const std::string& zipBytes) {
        auto* buffer = new ph::Data<char>(static_cast<uint32_t>(zipBytes.size()));
        zipBytes.copy(buffer->bytes, zipBytes.size());
        ph::ArchiveHandle archive = ph::openArchiveInMemory(buffer, "stored.zip");
        buffer->Release();
        std::string result = "<no archive>";
        if (archive) {
            ph::Data<char>* entry = ph::readArchiveEntry("", archive, "ENTRY.TXT");
            result = entry ? std::string(entry->bytes, entry->size) : "<null>";
            if (entry)
                entry->Release();
            ph::closeArchiveHandle(archive);
        }
        return result;
    };
    EXPECT_EQ(entryOf(zip), body);

    size_t at = zip.find(body);
    ASSERT_NE(at, std::string::npos);
    // Level 0 left the body readable in the file, so it can be found and changed. Flipping one bit
    // turns the 'r' of "stored" into 'R': the sizes still fit, but the CRC does not.
    zip[at + 3] ^= 0x20;
    EXPECT_EQ(entryOf(zip), "<null>");

    // The directory and its end record stand at the tail of a zip, so half a file has lost what is
    // needed to open it.
    EXPECT_EQ(entryOf(zip.substr(0, zip.size() / 2)), "<no archive>");
    EXPECT_EQ(ph::readArchiveEntry("", nullptr, "entry.txt"), nullptr);
}

// Sets the little-endian field of `count` bytes at `at`.
void putField(std::string& bytes, size_t at, uint32_t value, int count)
{
    // The lowest byte goes first: 54448 is 0xD4B0 and is stored as B0 D4.
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t field(const std::string& bytes, size_t at)
{
    // Reads two bytes, low one first. Without the casts a signed char such as 0xB0 would widen to
    // a negative number and spoil the sum.
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// minizip trusts the lengths in a directory header and reads a declared extra
// field four bytes at a time, past the end of the file if need be: a zip whose
// headers leave the directory is refused before minizip sees it, from a file
// and from memory alike. Zips that merely look unusual still open.
TEST(ArchiveDirectory, HeadersThatLeaveTheDirectoryAreRefused)
{
    test::TempDir dir;
    writeZip(dir.file("pack.zip"), kEntries);
    const std::string zip = dir.read("pack.zip");
    // PK 01 02 opens each header of the central directory, and PK 05 06 opens the end record.
    const size_t first = zip.find("PK\x01\x02");
    const size_t last = zip.rfind("PK\x01\x02");
    const size_t end = zip.rfind("PK\x05\x06");
    ASSERT_NE(first, last);
    ASSERT_NE(end, std::string::npos);
    // A directory header has 46 fixed bytes, followed by name, extra field and comment, whose
    // lengths stand at offsets 28, 30 and 32.
    const size_t lastLength = 46 + field(zip, last + 28) + field(zip, last + 30) + field(zip, last + 32);
    ASSERT_EQ(last + lastLength, end) << "the last header ends where the end record starts";

    struct Case {
        const char* what;
        std::string bytes;
        const char* refusal;  // empty: it opens
    };
    // The damage is applied below by index, so a row moved or inserted here needs the same change
    // there. The 100 bytes in front make the recorded offsets too small by 100, and the archive
    // must open all the same.
    std::vector<Case> cases = {
        {"as written", zip, ""},
        {"with an archive comment", zip, ""},
        {"after 100 bytes of something else", std::string(100, 'x') + zip, ""},
        {"extra field of 54,448 bytes in the first header", zip,
         "entry 0 of the central directory claims 54504 bytes, the directory has"},
        {"comment of the last header one byte longer", zip, "entry 2 of the central directory claims"},
        {"one entry more than the directory holds", zip, "entry 3 of the central directory is not where"},
    };
    // Offset 20 of the end record holds the comment length, 7 for the text appended next.
    putField(cases[1].bytes, end + 20, 7, 2);
    cases[1].bytes += "comment";
    // The claim becomes 46 fixed bytes, 10 for the name "data/a.txt" and 54448 extra, which is the
    // 54504 in the expected message.
    putField(cases[3].bytes, first + 30, 54448, 2);
    // The last header touches the end record, so a single byte more already leaves the directory.
    putField(cases[4].bytes, last + 32, field(zip, last + 32) + 1, 2);
    // Both entry counts, for this disk and in total, go from 3 to 4. Where a fourth header should
    // start, the end record stands.
    putField(cases[5].bytes, end + 8, 4, 2);
    putField(cases[5].bytes, end + 10, 4, 2);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool opens = std::string(c.refusal).empty();
        dir.write("case.zip", c.bytes);
        test::LogCapture log;
        ph::ArchiveHandle fromFile = ph::openArchiveFile(dir.file("case.zip"));
        EXPECT_EQ(fromFile != nullptr, opens);
        // Refused archives come here as a null handle, so closing has to accept null.
        ph::closeArchiveHandle(fromFile);

        auto* buffer = new ph::Data<char>(static_cast<uint32_t>(c.bytes.size()));
        c.bytes.copy(buffer->bytes, c.bytes.size());
        ph::ArchiveHandle fromMemory = ph::openArchiveInMemory(buffer, "case.zip in memory");
        buffer->Release();
        EXPECT_EQ(fromMemory != nullptr, opens);
        if (fromMemory) {
            ph::Data<char>* entry = ph::readArchiveEntry("", fromMemory, "data/a.txt");
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::string(entry->bytes, entry->size), "alpha");
            entry->Release();
        }
        ph::closeArchiveHandle(fromMemory);

        if (opens) {
            EXPECT_EQ(log.count("not opened"), 0) << log.joined();
        } else {
            // The expected text is only the start of the reason: "the directory has" stops before
            // a number that depends on the size of the zip.
            EXPECT_EQ(log.count("Archive " + dir.file("case.zip") + " not opened: " + c.refusal), 1) << log.joined();
            EXPECT_EQ(log.count(std::string("Archive case.zip in memory not opened: ") + c.refusal), 1)
                << log.joined();
        }
    }
}

TEST(ZipArchive, OnlyARegularZipFileIsOpenedAndARefusalSaysWhy)
{
    test::TempDir dir;
    writeZip(dir.file("Pack.zip"), {{"a.txt", "alpha"}});
    dir.write("text.zip", "not a zip at all");
    // Opening a FIFO without a writer in the ordinary way would block the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.zip").c_str(), 0700), 0);
    // "PACK.ZIP" has to find Pack.zip, so the file name is matched without regard to case. A
    // missing file is refused silently, while one that exists but cannot serve gives a reason.
    const struct {
        const char* name;
        const char* refusal;  // null: it opens; empty: refused without a word
    } cases[] = {
        {"PACK.ZIP", nullptr},
        {"none.zip", ""},
        {"pipe.zip", "not a regular file"},  // and never waited on
        {"folder.zip", "not a regular file"},
        {"text.zip", "not a zip archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        ph::ArchiveHandle zip = ph::openArchiveFile(dir.file(c.name));
        EXPECT_EQ(zip != nullptr, c.refusal == nullptr);
        if (zip) {
            ph::Data<char>* entry = ph::readArchiveEntry("", zip, "a.txt");
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::string(entry->bytes, entry->size), "alpha");
            entry->Release();
        }
        ph::closeArchiveHandle(zip);
        // Null and empty both mean that nothing may be logged, so the pointer is tested before it
        // is read.
        if (!c.refusal || !*c.refusal) {
            EXPECT_TRUE(log.lines().empty()) << log.joined();
        } else {
            EXPECT_EQ(log.count("Archive " + dir.file(c.name) + " not opened: " + c.refusal), 1) << log.joined();
        }
    }
}

}  // namespace
