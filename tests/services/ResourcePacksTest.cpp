/*
 * Builds zip archives at run time and checks how ResourcePacks finds and reads resources in
 * attached packs and in the application folder. writeZip() makes the archives; given a password,
 * it compresses and encrypts each entry itself, writes the result raw, and has markEncrypted() set
 * the flags once the archive is closed. The fixture prepares disk files and three packs but
 * attaches none, so each test decides which packs exist and in what order. The load() helper turns
 * a result into text and releases its buffer. Most names exist in several places with different
 * contents, so the text returned tells which source answered.
 */
#include "system/services/res/ResourcePacks.h"
#include "system/services/res/ResourcePath.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>
// After zlib: crypt.h is a set of static functions over it.
#include <minizip/crypt.h>

#include <fstream>

#include <sys/stat.h>

#include <memory>

using svc::ResourcePacks;

namespace {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool deflate = true;
};

// The elements of zlib's table can be narrower than unsigned long, so the values are copied one by
// one; casting the pointer would read them wrongly. Repeated calls refill the static array with
// the same values.
const unsigned long* cryptTable()
{
    static unsigned long table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = get_crc_table()[i];
    return table;
}

// Traditional PKWARE encryption of an entry's stored or deflated bytes, with
// the 12-byte header whose last byte repeats the CRC's high byte.
std::string encrypt(const std::string& body, const char* password, uLong crc)
{
    const unsigned long* table = cryptTable();
    unsigned long keys[3];
    init_keys(password, keys, table);
    // Ten fixed bytes and two from the CRC make up the 12-byte header. With a CRC of 0x12345678
    // the last two are 0x34 and 0x12. Real writers use random filler; fixed filler keeps the
    // archives repeatable.
    std::string plain = "0123456789";
    plain += char((crc >> 16) & 0xff);
    plain += char((crc >> 24) & 0xff);
    plain += body;
    std::string out;
    for (char ch : plain) {
        // zencode updates the keys with each plain byte, so the header has to pass through before
        // the body, in order. Going through unsigned char keeps bytes from 0x80 up from turning
        // negative, and t is the macro's scratch variable.
        int c = (unsigned char)ch, t;
        out += char(zencode(keys, table, c, t));
    }
    return out;
}

std::string rawDeflate(const std::string& bytes)
{
    z_stream s{};
    // Negative window bits give a bare deflate stream without the zlib header and checksum, which
    // is the form a zip entry holds.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
    // without a loop.
    std::string out(deflateBound(&s, uLong(bytes.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // total_out is read while the stream is still alive; the unused tail of the buffer is cut off.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Reads four bytes, lowest first: 50 4b 05 06 gives 0x06054b50. The casts to unsigned char stop a
// byte such as 0xff from spreading its sign into the higher bits. The caller must keep at + 3
// inside the string.
uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8 |
           uint32_t((unsigned char)b[at + 2]) << 16 | uint32_t((unsigned char)b[at + 3]) << 24;
}

// Sets the "encrypted" flag of every entry, in the central directory and in
// the local headers it points at.
void markEncrypted(const std::string& path)
{
    std::string b;
    {
        std::ifstream in(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The end record is 22 bytes long only when the archive has no comment. writeZip() passes
    // none, and the signature check below catches other layouts.
    size_t eocd = b.size() - 22;
    ASSERT_EQ(le32(b, eocd), 0x06054b50u);
    // The end record holds the entry count at offset 10 and the start of the central directory at
    // offset 16.
    size_t count = (unsigned char)b[eocd + 10] | (unsigned char)b[eocd + 11] << 8;
    size_t at = le32(b, eocd + 16);
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(le32(b, at), 0x02014b50u);
        // Bit 0 of the flags means encrypted. The flags sit at offset 8 in the central record and
        // at offset 6 in the local header, whose position is stored at offset 42. Both copies are
        // set so that they agree.
        b[at + 8] |= 1;
        b[le32(b, at + 42) + 6] |= 1;
        size_t n = (unsigned char)b[at + 28] | (unsigned char)b[at + 29] << 8;
        size_t x = (unsigned char)b[at + 30] | (unsigned char)b[at + 31] << 8;
        size_t k = (unsigned char)b[at + 32] | (unsigned char)b[at + 33] << 8;
        // A central record is 46 fixed bytes followed by name, extra field and comment, whose
        // lengths were just read. A wrong step here fails the signature check of the next round.
        at += 46 + n + x + k;
    }
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

// Writes a zip with minizip's writer; a non-null password encrypts every
// entry. The writer's own encryption is not used: Debian's build of it makes
// entries that no reader (Info-ZIP's unzip included) accepts. The entries are
// encrypted here and written raw instead.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries, const char* password = nullptr)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT leaves only this helper, not the test that called it, so later checks still
    // run against an incomplete archive.
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // The CRC covers the plain bytes, before compression and encryption. The encryption header
        // and the raw close below both need this same value.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), uInt(e.bytes.size()));
        int method = e.deflate ? Z_DEFLATED : 0;
        if (!password) {
            ASSERT_EQ(zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                          e.deflate ? Z_DEFAULT_COMPRESSION : 0),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, e.bytes.data(), unsigned(e.bytes.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
            continue;
        }
        // Compression comes first, since encrypted bytes hardly compress and a reader undoes the
        // steps in the opposite order.
        std::string raw = encrypt(e.deflate ? rawDeflate(e.bytes) : e.bytes, password, crc);
        // The final 1 selects raw mode: minizip stores the bytes as they come and only records the
        // method. It then cannot work out the original size and CRC, so the closing call supplies
        // them.
        ASSERT_EQ(zipOpenNewFileInZip2(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                       Z_DEFAULT_COMPRESSION, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, raw.data(), unsigned(raw.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZipRaw64(zip, e.bytes.size(), crc), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    // The central directory is written by zipClose, so the flags can be set only after it.
    if (password)
        markEncrypted(path);
}

// The loaded bytes as text, or "<null>" with the failure kept in `error`.
std::string load(ResourcePacks& packs, const std::string& name, std::string* error = nullptr)
{
    // The odd starting value exposes a load that succeeds without setting the size, as the text
    // would then get the wrong length.
    uint32_t size = 12345;
    // The buffer goes back through ResourcePacks::free on each way out; unique_ptr does not call
    // the deleter for null.
    std::unique_ptr<void, void (*)(void*)> data(packs.load(name.c_str(), &size), ResourcePacks::free);
    if (!data) {
        if (error)
            *error = packs.lastError();
        return "<null>";
    }
    return std::string(static_cast<const char*>(data.get()), size);
}

// Gives 48,890 bytes of lines that all differ, so a lost or repeated block would show in a
// comparison.
std::string bigText()
{
    std::string s;
    for (int i = 0; i < 5000; ++i)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

}  // namespace

TEST(ResourcePath, MakePath)
{
    struct Case {
        const char* folder;
        const char* name;  // null: the folder itself
        const char* expected;
    } cases[] = {
        {"/opt/g/", "data/a.png", "/opt/g/data/a.png"},
        {"/opt/g/", "data\\a.png", "/opt/g/data/a.png"},
        {"/opt/g", "x.png", "/opt/g/x.png"},  // the folder gets its final '/'
        {"/opt/g/", "/abs/x.png", "/abs/x.png"},
        {"/opt/g/", "\\abs\\x.png", "/abs/x.png"},
        {"/opt/g/", "D:/x.png", "D:/x.png"},
        {"/opt/g/", nullptr, "/opt/g/"},
        {"/opt/g/", "", "/opt/g/"},
    };
    // A leading slash of either kind or a drive letter makes a name absolute, and the folder is
    // then left out. A null and an empty name both give the folder itself.
    for (const Case& c : cases)
        EXPECT_EQ(svc::makeResourcePath(c.folder, c.name), c.expected) << (c.name ? c.name : "(null)");
}

class ResourcePacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("data/a.png", "disk a");
        dir.write("data/only-disk.txt", "disk only");
        writeZip(dir.file("first.zip"), {{"Data/A.PNG", "pack a (first)"},
                                         {"data/stored.txt", "stored bytes", false},
                                         {"empty.bin", ""},
                                         {"big.txt", bigText()}});
        writeZip(dir.file("second.zip"), {{"data/a.png", "pack a (second)"}});
        writeZip(dir.file("secret.zip"), {{"s/deflated.txt", "secret deflated"},
                                          {"s/stored.txt", "secret stored", false}},
                 "sesame");
        // Relative pack names such as "first.zip" are resolved against this folder, so it has to
        // be set before a test attaches anything.
        packs.setAppFolder(dir.path());
    }

    test::TempDir dir;
    ResourcePacks packs;
};

TEST_F(ResourcePacksTest, DiskWithoutPacks)
{
    EXPECT_EQ(load(packs, "data/a.png"), "disk a");
    EXPECT_EQ(load(packs, "DATA\\A.png"), "disk a");  // slashes and case as on Windows
    EXPECT_EQ(load(packs, dir.file("data/a.png")), "disk a");

    std::string error;
    test::LogCapture cap(1);
    EXPECT_EQ(load(packs, "data/missing.png", &error), "<null>");
    EXPECT_EQ(error, "Can't load resource: data/missing.png");
    // A missing resource is reported through lastError() alone; only something present but
    // unreadable earns a log line.
    EXPECT_TRUE(cap.lines().empty()) << cap.joined();
    // A folder or a FIFO is no resource, and says so; a FIFO is never waited on.
    ASSERT_EQ(::mkfifo(dir.file("data/pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(load(packs, "data", &error), "<null>");
    EXPECT_EQ(load(packs, "DATA/PIPE.PNG", &error), "<null>");
    EXPECT_EQ(error, "Can't load resource: DATA/PIPE.PNG");
    EXPECT_EQ(cap.count("File " + dir.file("data") + " not read: not a regular file"), 1) << cap.joined();
    // The log keeps the spelling of the request, although the entry on disk is data/pipe.png.
    EXPECT_EQ(cap.count("File " + dir.file("DATA/PIPE.PNG") + " not read: not a regular file"), 1) << cap.joined();
    EXPECT_EQ(load(packs, "", &error), "<null>");
    EXPECT_EQ(error, "Can't load resource: ");
    error.clear();
    // A null name fails like an empty one, and the size pointer may be null as well.
    EXPECT_EQ(packs.load(nullptr, nullptr), nullptr);
    EXPECT_EQ(packs.lastError(), "Can't load resource: ");
}

TEST_F(ResourcePacksTest, PacksComeBeforeTheDiskNewestFirst)
{
    ASSERT_TRUE(packs.attach("first.zip", nullptr));
    EXPECT_EQ(load(packs, "data\\a.png"), "pack a (first)");  // entry Data/A.PNG
    EXPECT_EQ(load(packs, "data/stored.txt"), "stored bytes");
    EXPECT_EQ(load(packs, "big.txt"), bigText());
    EXPECT_EQ(load(packs, "data/only-disk.txt"), "disk only");  // not in a pack: the disk
    EXPECT_EQ(load(packs, dir.file("data/a.png")), "disk a");   // absolute: never the packs

    uint32_t size = 99;
    void* empty = packs.load("EMPTY.BIN", &size);
    ASSERT_NE(empty, nullptr);  // an empty entry is a resource of size 0
    EXPECT_EQ(size, 0u);
    ResourcePacks::free(empty);
    void* noSize = packs.load("data/a.png", nullptr);
    EXPECT_NE(noSize, nullptr);
    ResourcePacks::free(noSize);
    ResourcePacks::free(nullptr);

    ASSERT_TRUE(packs.attach("second.zip", nullptr));
    EXPECT_EQ(load(packs, "data/a.png"), "pack a (second)");
    // Removing null must leave both packs attached. The next call finds second.zip despite the
    // case and uncovers the entry of first.zip again.
    packs.remove(nullptr);
    packs.remove("SECOND.ZIP");
    EXPECT_EQ(load(packs, "data/a.png"), "pack a (first)");
    packs.removeAll();
    EXPECT_EQ(packs.count(), 0u);
    EXPECT_EQ(load(packs, "data/a.png"), "disk a");
}

TEST_F(ResourcePacksTest, AttachRejectsRepeatsAndNonArchives)
{
    dir.write("fake.zip", "PK but not really a zip archive");
    test::LogCapture cap(1);
    EXPECT_TRUE(packs.attach("first.zip", nullptr));
    // The same archive counts as a repeat in other case or as an absolute path, so the comparison
    // cannot rest on the text passed in.
    EXPECT_FALSE(packs.attach("FIRST.ZIP", nullptr));
    EXPECT_FALSE(packs.attach(dir.file("first.zip").c_str(), nullptr));
    EXPECT_FALSE(packs.attach(nullptr, nullptr));
    EXPECT_FALSE(packs.attach("fake.zip", nullptr));
    EXPECT_TRUE(cap.contains("not a readable zip archive"));
    cap.clear();
    // A missing pack returns false silently, while something that exists but is no archive is
    // logged.
    EXPECT_FALSE(packs.attach("missing.zip", nullptr));
    EXPECT_TRUE(cap.lines().empty()) << cap.joined();
    EXPECT_FALSE(packs.attach("data", nullptr));
    EXPECT_TRUE(cap.contains("resource pack " + dir.file("data") + " is not a readable zip archive: not a regular file"))
        << cap.joined();
    EXPECT_EQ(packs.count(), 1u);
}

TEST_F(ResourcePacksTest, PasswordPacks)
{
    struct Case {
        const char* password;
        const char* name;
        const char* expected;
    } cases[] = {
        {"sesame", "s/deflated.txt", "secret deflated"},
        {"sesame", "S\\STORED.TXT", "secret stored"},
        {"wrong", "s/deflated.txt", "<null>"},
        {"wrong", "s/stored.txt", "<null>"},  // only the CRC shows this one
        {nullptr, "s/deflated.txt", "<null>"},
        {nullptr, "s/stored.txt", "<null>"},
    };
    for (const Case& c : cases) {
        ResourcePacks p(dir.path());
        // attach() succeeds even with a wrong password or none; the failure appears when an entry
        // is loaded.
        ASSERT_TRUE(p.attach("secret.zip", c.password));
        // Capturing starts after attach(), so the pack name found below comes from the load.
        test::LogCapture cap(1);
        std::string error;
        EXPECT_EQ(load(p, c.name, &error), c.expected) << (c.password ? c.password : "(none)") << " " << c.name;
        if (std::string(c.expected) == "<null>") {
            EXPECT_EQ(error, std::string("Can't load resource: ") + c.name);
            EXPECT_TRUE(cap.contains("secret.zip"));  // the log says which pack failed
        }
    }
}

TEST_F(ResourcePacksTest, PasswordLeavesPlainEntriesReadable)
{
    // A password given for a pack without encrypted entries must not get in the way of reading
    // them.
    ASSERT_TRUE(packs.attach("first.zip", "sesame"));
    EXPECT_EQ(load(packs, "data/a.png"), "pack a (first)");
    EXPECT_EQ(load(packs, "data/stored.txt"), "stored bytes");
}

TEST_F(ResourcePacksTest, DamagedEntryIsLoggedWithTheDecompressorsReason)
{
    writeZip(dir.file("damaged.zip"), {{"d.txt", bigText()}});
    std::string zip = dir.read("damaged.zip");
    // The deflated bytes start after the 30-byte local header and the name.
    for (size_t i = 30 + 5 + 40; i < 30 + 5 + 80; ++i)
        zip[i] = '\xFF';
    dir.write("damaged.zip", zip);
    ASSERT_TRUE(packs.attach("damaged.zip", nullptr));
    test::LogCapture log(1);
    EXPECT_EQ(load(packs, "d.txt"), "<null>");
    EXPECT_EQ(log.count("resource d.txt in pack " + dir.file("damaged.zip") + " cannot be read (data error)"), 1)
        << log.joined();
}

TEST_F(ResourcePacksTest, UnreadableEntryDoesNotFallBackToTheDisk)
{
    // The disk holds the same name, but the pack that has it cannot give it.
    dir.write("s/stored.txt", "disk copy");
    ASSERT_TRUE(packs.attach("secret.zip", "wrong"));
    // The search ends at the pack that holds the name, even if reading fails there. Going on to
    // the disk would return "disk copy" and hide the failure.
    EXPECT_EQ(load(packs, "s/stored.txt"), "<null>");
}
