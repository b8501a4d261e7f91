// The system layer's ini, resource, pack and enumeration operations, its inert
// sound operations, and the seeding of the engine's shared generator.
#include "FakePlatform.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>
// After zlib: crypt.h is a set of static functions over it.
#include <minizip/crypt.h>

#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every library this test process asks the dynamic loader for passes here, so
// a look-up of the sound library would be seen.
std::atomic<int> gSoundLibraryLookups{0};

// Searches for the name at every position of the path and ignores case, so a folder in front or a
// suffix behind does not hide it: "libbass.so" matches from its fourth character.
bool NamesSoundLibrary(const char* file)
{
    static const char kName[] = "bass";
    for (const char* p = file; *p; ++p) {
        size_t i = 0;
        // Only the path's character is lowered, so kName must stay in lower case. The test of p[i]
        // stops at the path's end when fewer characters are left than the name has.
        while (kName[i] && p[i] && std::tolower((unsigned char)p[i]) == kName[i])
            ++i;
        // Standing on kName's terminator means that all its letters matched.
        if (!kName[i])
            return true;
    }
    return false;
}

}  // namespace

// A definition in the test program takes the place of the C library's dlopen, so the call is
// counted and then passed on with its arguments unchanged. The atomic counter allows for calls
// from several threads.
extern "C" void* dlopen(const char* file, int mode) noexcept
{
    using Real = void* (*)(const char*, int);
    // RTLD_NEXT asks for the definition that comes after this one; a plain look-up by name could
    // find this function again and recurse without end. The result is kept, so the look-up happens
    // once.
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "dlopen"));
    // A null file is a valid request for the main program's handle, so it must not reach the
    // string search.
    if (file && NamesSoundLibrary(file))
        ++gSoundLibraryLookups;
    return real ? real(file, mode) : nullptr;
}

namespace {

using test::FakeSystem;

// ---- Zip packs made with minizip's writer.

struct ZipEntry {
    std::string name;
    std::string bytes;
    // Read only for plain packs; entries written with a password are stored whatever this says.
    bool deflate;
};

// Writes plain entries; with a password every entry is stored encrypted
// (traditional PKWARE). Debian's writer cannot encrypt (its crypt.h indexes a
// 32-bit CRC table as longs), so the bytes are encrypted here and written raw
// under the "encrypted" flag.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const char* password = nullptr)
{
    // Each table entry is widened to an unsigned long of its own, because the crypt.h functions
    // used below step through the table in units of that type.
    static unsigned long table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = get_crc_table()[i];
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT leaves only the function it stands in, and needs that function to return
    // void. The caller goes on, with the failure recorded.
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        if (!password) {
            // Method 0 means stored, and the compression level is 0 to go with it.
            int method = e.deflate ? Z_DEFLATED : 0;
            ASSERT_EQ(zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                          e.deflate ? Z_DEFAULT_COMPRESSION : 0),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, e.bytes.data(), unsigned(e.bytes.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
            continue;
        }
        // The CRC covers the bytes before encryption, since a reader compares it with what it gets
        // after decrypting.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), uInt(e.bytes.size()));
        unsigned long keys[3];
        // The keys change with every byte that is encrypted, so each entry has to start again from
        // the password. Carrying them over would make the second entry unreadable on its own.
        init_keys(password, keys, table);
        // The 12-byte header ends with the CRC's two high bytes; the last one
        // is what a reader checks the password against.
        std::string plain = std::string("0123456789") + char((crc >> 16) & 0xff) + char((crc >> 24) & 0xff) + e.bytes;
        std::string raw;
        for (char ch : plain) {
            int t;
            // The header goes through the cipher first and the content follows with the keys it
            // left behind, so the order of the bytes matters. zencode is a macro that uses t as
            // scratch space and names its character more than once, so the argument must have no
            // side effects.
            raw += char(zencode(keys, table, (unsigned char)ch, t));
        }
        // The first 1 after the method and level selects raw mode, in which minizip writes the
        // bytes as they come. The later 1 is the flag word, whose lowest bit marks the entry as
        // encrypted. The password stays null so that minizip does not try to encrypt.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, raw.data(), unsigned(raw.size())), ZIP_OK);
        // In raw mode the writer cannot know the original size and CRC, so they are given here.
        // The size leaves out the 12-byte header: "hidden text" counts as 11 bytes although 23 are
        // stored.
        ASSERT_EQ(zipCloseFileInZipRaw64(zip, e.bytes.size(), crc), ZIP_OK);
    }
    // Closing writes the central directory, without which a reader finds no entries.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// A system object on fakes whose application folder is a fresh temporary folder.
class SystemServices : public ::testing::Test {
protected:
    // Relative names in the tests now resolve inside the temporary folder, so files written
    // through dir can be named without their path.
    void SetUp() override { hge->System_SetStateString(HGE_APPPATH, dir.path().c_str()); }

    // The loaded bytes, or "<null>" with the error text in `error`.
    std::string Load(const char* name, std::string* error = nullptr)
    {
        // An odd starting size, so that a load which returned data without setting the size would
        // give a text of the wrong length.
        uint32_t size = 12345;
        // The block has to go back through Resource_Free, also on the early return. unique_ptr
        // skips its deleter for a null pointer, so a failed load frees nothing.
        std::unique_ptr<void, std::function<void(void*)>> data(hge->Resource_Load(name, &size),
                                                               [this](void* p) { hge->Resource_Free(p); });
        if (!data) {
            if (error)
                *error = hge->System_GetErrorMessage();
            return "<null>";
        }
        return std::string(static_cast<const char*>(data.get()), size);
    }

    // A call with a wildcard opens the search and calls without one continue it until null. The
    // names are copied at once and kept in the order given, which the tests compare too.
    std::vector<std::string> Enumerate(const char* wildcard, bool folders)
    {
        std::vector<std::string> names;
        const char* n = folders ? hge->Resource_EnumFolders(wildcard) : hge->Resource_EnumFiles(wildcard);
        for (; n; n = folders ? hge->Resource_EnumFolders() : hge->Resource_EnumFiles())
            names.push_back(n);
        return names;
    }

    // The order of these members counts: hge is initialised from sys, so it must come after it,
    // and sys is destroyed before dir.
    test::TempDir dir;
    FakeSystem sys;
    HGE* hge = sys.hge;
};

// ---- Ini files.

const char kIni[] =
    "; settings\r\n"
    "[Display]\r\n"
    "Width=1280\r\n"
    "  height = 720  \r\n"
    "Junk=12abc\r\n"
    "Word=abc\r\n"
    "Empty=\r\n"
    "Scale=1.5x\r\n"
    "Neg= -42\r\n"
    "Quoted=\"two words\"\r\n"
    "\r\n"
    "[Other]\r\n"
    "Width=7\r\n";

TEST_F(SystemServices, IniReadsValuesCaseAndDefaults)
{
    dir.write("app.ini", kIni);
    hge->System_SetStateString(HGE_INIFILE, "app.ini");
    struct Case {
        const char* section;
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {"Display", "Width", 1280, 1280.0f, "1280"},
        {"DISPLAY", "HEIGHT", 720, 720.0f, "720"},  // names without regard to case, trimmed
        {"display", "junk", 12, 12.0f, "12abc"},    // numbers end at the first other character
        {"Display", "Word", 0, 0.0f, "abc"},        // a value that is no number is 0, not the default
        {"Display", "Empty", -1, -2.5f, ""},        // an empty value: the number defaults
        {"Display", "Scale", 1, 1.5f, "1.5x"},
        {"Display", "Neg", -42, -42.0f, "-42"},
        {"Display", "Quoted", 0, 0.0f, "two words"},
        {"Other", "Width", 7, 7.0f, "7"},           // keys belong to their own section
        {"Other", "Height", -1, -2.5f, "dflt"},     // missing key
        {"Missing", "Width", -1, -2.5f, "dflt"},    // missing section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The defaults -1, -2.5 and "dflt" occur nowhere in the file, so a result shows whether it
        // was read or defaulted.
        EXPECT_EQ(c.asInt, hge->Ini_GetInt(c.section, c.key, -1));
        EXPECT_FLOAT_EQ(c.asFloat, hge->Ini_GetFloat(c.section, c.key, -2.5f));
        EXPECT_STREQ(c.asString, hge->Ini_GetString(c.section, c.key, "dflt"));
    }
    // Null names and defaults are empty texts.
    EXPECT_EQ(3, hge->Ini_GetInt(nullptr, nullptr, 3));
    // The key does not exist and the default is null, yet the caller gets an empty text and not a
    // null pointer.
    EXPECT_STREQ("", hge->Ini_GetString("Display", "Nothing", nullptr));
}

TEST_F(SystemServices, IniWritesReplaceInPlaceAndReadBack)
{
    dir.write("app.ini", kIni);
    hge->System_SetStateString(HGE_INIFILE, "app.ini");
    // The names differ in case from the file's. The write must find the existing line and change
    // its value while the file's own spelling, "Width", stays.
    hge->Ini_SetInt("display", "WIDTH", 1920);
    // Floats are written with six decimals, so 0.5 is expected below as 0.500000.
    hge->Ini_SetFloat("Display", "Gamma", 0.5f);
    hge->Ini_SetString("New", "Name", "Ann");
    hge->Ini_SetString("New", "Nothing", nullptr);
    std::string text = dir.read("app.ini");
    // One search over several lines checks that the comment, the section line and the oddly spaced
    // height line around the changed value are untouched.
    EXPECT_NE(std::string::npos, text.find("; settings\r\n[Display]\r\nWidth=1920\r\n  height = 720  \r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Gamma=0.500000\r\n")) << text;
    // Another section has a key of the same name, and its value must still be 7.
    EXPECT_NE(std::string::npos, text.find("[Other]\r\nWidth=7\r\n")) << text;
    EXPECT_EQ(1920, hge->Ini_GetInt("Display", "Width", 0));
    EXPECT_FLOAT_EQ(0.5f, hge->Ini_GetFloat("Display", "Gamma", 0.0f));
    EXPECT_STREQ("Ann", hge->Ini_GetString("new", "name", ""));
    // The null written above was stored as an empty value. For texts a present but empty key gives
    // "", while the number getters fall back to their default.
    EXPECT_STREQ("", hge->Ini_GetString("New", "Nothing", "dflt"));

    // A text longer than any fixed buffer comes back whole, and stays until
    // the next Ini_GetString.
    std::string longText(1000, 'x');
    hge->Ini_SetString("New", "Long", longText.c_str());
    const char* got = hge->Ini_GetString("New", "Long", "");
    // This call sits between getting the text and comparing it on purpose: reading a number must
    // not overwrite the text that got points to.
    hge->Ini_GetInt("New", "Name", 0);
    EXPECT_EQ(longText, got);
    std::string longDefault(700, 'd');
    EXPECT_EQ(longDefault, hge->Ini_GetString("New", "Absent", longDefault.c_str()));
}

TEST_F(SystemServices, IniWithoutAFileWritesNothingAndReadsDefaults)
{
    hge->Ini_SetInt("S", "i", 5);
    hge->Ini_SetFloat("S", "f", 1.0f);
    hge->Ini_SetString("S", "s", "text");
    // The application folder was empty at the start, so a file written there by the three setters
    // would be listed.
    EXPECT_EQ(nullptr, hge->Resource_EnumFiles("*")) << "nothing was written";
    EXPECT_EQ(4, hge->Ini_GetInt("S", "i", 4));
    EXPECT_FLOAT_EQ(2.0f, hge->Ini_GetFloat("S", "f", 2.0f));
    EXPECT_STREQ("dflt", hge->Ini_GetString("S", "s", "dflt"));
    EXPECT_STREQ("", hge->Ini_GetString("S", "s", nullptr));

    // Clearing the state stops the use of a file that was set.
    dir.write("app.ini", "[S]\ni=9\n");
    hge->System_SetStateString(HGE_INIFILE, "app.ini");
    EXPECT_EQ(9, hge->Ini_GetInt("S", "i", 4));
    hge->System_SetStateString(HGE_INIFILE, nullptr);
    EXPECT_EQ(4, hge->Ini_GetInt("S", "i", 4));
    hge->Ini_SetInt("S", "i", 1);
    // The whole text is compared, so neither the write after clearing nor the clearing itself may
    // have touched the file.
    EXPECT_EQ("[S]\ni=9\n", dir.read("app.ini"));
}

// ---- Paths.

TEST_F(SystemServices, MakePathJoinsRelativeNamesToTheApplicationFolder)
{
    hge->System_SetStateString(HGE_APPPATH, "/opt/g/");
    // Longer than common path limits such as 260 characters, to show that the joined path is not
    // cut. It must outlive the table, which keeps only a pointer to its characters.
    std::string longName(600, 'n');
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"data/a.png", "/opt/g/data/a.png"},
        {"data\\a.png", "/opt/g/data/a.png"},
        {"/abs/x.png", "/abs/x.png"},
        {"\\abs\\x.png", "/abs/x.png"},
        {"D:/x.png", "D:/x.png"},
        {nullptr, "/opt/g/"},
        {longName.c_str(), "/opt/g/" + longName},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, hge->Resource_MakePath(c.name)) << (c.name ? c.name : "(null)");
    // Without a closing slash in the folder one has to be added, or the result would be "/opt/hx".
    hge->System_SetStateString(HGE_APPPATH, "/opt/h");
    EXPECT_STREQ("/opt/h/x", hge->Resource_MakePath("x"));
}

// ---- Resources and packs.

class SystemPacks : public SystemServices {
protected:
    // The base SetUp comes first because it sets the application folder. Files that exist both on
    // disk and in a pack have different contents, so the text a test loads shows where it came
    // from.
    void SetUp() override
    {
        SystemServices::SetUp();
        dir.write("data/a.png", "disk a");
        dir.write("data/disk-only.txt", "disk only");
        dir.write("data/empty.txt", "");
        dir.write("s/secret.txt", "disk secret");
        dir.write("not-a-zip.zip", "this is no zip archive");
        // One entry is deflated and one stored, to cover both ways of reading. "Data/A.PNG"
        // differs in case from the disk's name on purpose.
        WriteZip(dir.file("plain.zip"), {{"Data/A.PNG", "pack a", true}, {"data/stored.txt", "stored bytes", false}});
        WriteZip(dir.file("secret.zip"), {{"s/secret.txt", "hidden text", false}}, "sesame");
    }
};

TEST_F(SystemPacks, PacksComeBeforeTheDiskForRelativeNames)
{
    ASSERT_TRUE(hge->Resource_AttachPack("plain.zip"));
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"data\\a.png", "pack a"},  // case and slash direction do not matter
        {"data/stored.txt", "stored bytes"},
        {"data/disk-only.txt", "disk only"},
        {"data/empty.txt", ""},  // an empty file is a resource, not a failure
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Load(c.name)) << c.name;
    EXPECT_EQ("disk a", Load(dir.file("data/a.png").c_str())) << "absolute names come from the disk";

    std::string error;
    // The error has to repeat the name as the caller gave it, not the full path that was tried.
    EXPECT_EQ("<null>", Load("data/none.png", &error));
    EXPECT_EQ("Can't load resource: data/none.png", error);
    // The size is optional for the caller, and leaving it out must not stop the load.
    uint32_t* noSize = nullptr;
    void* data = hge->Resource_Load("data/a.png", noSize);
    ASSERT_NE(nullptr, data);
    // Compares exactly the six bytes of the entry, so the check does not depend on a terminator
    // after them.
    EXPECT_EQ(0, std::memcmp(data, "pack a", 6));
    hge->Resource_Free(data);
    hge->Resource_Free(nullptr);

    // Packs are found for removal without regard to case, as they are for attaching. The disk's
    // file with the same name then becomes visible again.
    hge->Resource_RemovePack("PLAIN.ZIP");
    EXPECT_EQ("disk a", Load("data/a.png"));
    ASSERT_TRUE(hge->Resource_AttachPack(dir.file("plain.zip").c_str()));
    hge->Resource_RemoveAllPacks();
    EXPECT_EQ("disk a", Load("data/a.png"));
}

TEST_F(SystemPacks, AttachRefusesRepeatsAndWhatIsNoZip)
{
    // The rows depend on their order: the second is refused only because the first has attached
    // the pack and nothing has removed it.
    struct Case {
        const char* file;
        bool attached;
    } cases[] = {
        {"plain.zip", true},
        {"PLAIN.ZIP", false},  // the same pack again
        {"not-a-zip.zip", false},
        {"missing.zip", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.attached, hge->Resource_AttachPack(c.file)) << (c.file ? c.file : "(null)");
}

TEST_F(SystemPacks, EncryptedEntriesNeedTheRightPassword)
{
    struct Case {
        const char* password;
        const char* expected;
    } cases[] = {
        {"wrong", "<null>"},
        {nullptr, "<null>"},
        {"sesame", "hidden text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "(none)");
        // Attaching succeeds with a wrong or absent password too, since the password matters only
        // when an entry is read.
        ASSERT_TRUE(hge->Resource_AttachPack("secret.zip", c.password));
        std::string error;
        // An entry that the pack holds but cannot give is a failure, not a
        // reason to read the disk's copy.
        EXPECT_EQ(c.expected, Load("s/secret.txt", &error));
        if (std::string(c.expected) == "<null>") {
            EXPECT_EQ("Can't load resource: s/secret.txt", error);
        }
        // Without this the next round's attach would be refused as a repeat, and its password
        // would not be used.
        hge->Resource_RemovePack("secret.zip");
    }
}

TEST_F(SystemPacks, LoadsFollowTheApplicationFolder)
{
    test::TempDir other;
    other.write("data/a.png", "other a");
    hge->System_SetStateString(HGE_APPPATH, other.path().c_str());
    // No pack is attached yet, so this text can only come from the new folder on disk.
    EXPECT_EQ("other a", Load("data/a.png"));
    EXPECT_FALSE(hge->Resource_AttachPack("plain.zip")) << "packs are named under the new folder too";
    // A full path finds the pack wherever the application folder is, and its entries then come
    // before the new folder's files.
    EXPECT_TRUE(hge->Resource_AttachPack(dir.file("plain.zip").c_str()));
    EXPECT_EQ("pack a", Load("data/a.png"));
}

// ---- Enumeration.

class SystemEnumeration : public SystemServices {
protected:
    // The names are chosen in pairs: two that differ in case for the matching and the order, and
    // two that differ by one digit for the question mark. "only" holds nothing but a folder.
    void SetUp() override
    {
        SystemServices::SetUp();
        for (const char* f : {"a.txt", "B.TXT", "c.png", "shot000.bmp", "shot0000.bmp", "sub1/x.txt",
                              "Sub2/y.txt", "only/inner/z.txt"})
            dir.write(f, "x");
    }
};

TEST_F(SystemEnumeration, WildcardsListFilesOrFolders)
{
    using Names = std::vector<std::string>;
    // The expected order ignores case: "a.txt" comes before "B.TXT", although 'B' is 66 and 'a' is
    // 97. Results are bare names, so "SUB1\\*.TXT" gives "x.txt" without its folder.
    struct Case {
        const char* wildcard;
        bool folders;
        Names expected;
    } cases[] = {
        {"*.txt", false, {"a.txt", "B.TXT"}},
        {"*", false, {"a.txt", "B.TXT", "c.png", "shot000.bmp", "shot0000.bmp"}},
        {"shot???.bmp", false, {"shot000.bmp"}},
        {"*", true, {"only", "sub1", "Sub2"}},  // never "." or ".."
        {"SUB*", true, {"sub1", "Sub2"}},
        {"only/*", false, {}},  // a folder holding only folders
        {"SUB1\\*.TXT", false, {"x.txt"}},
        {"missing/*", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Enumerate(c.wildcard, c.folders)) << c.wildcard << (c.folders ? " folders" : " files");
}

TEST_F(SystemEnumeration, OneSearchAtATimeClosedByItsEndANewWildcardOrShutdown)
{
    EXPECT_EQ(nullptr, hge->Resource_EnumFiles()) << "no search open";
    EXPECT_STREQ("a.txt", hge->Resource_EnumFiles("*.txt"));
    // The first search still had B.TXT to give. Opening another drops it, so the next call returns
    // null and not the rest of the old list.
    EXPECT_STREQ("c.png", hge->Resource_EnumFiles("*.png"));
    EXPECT_EQ(nullptr, hge->Resource_EnumFiles());
    // A call after the end must not start the list over.
    EXPECT_EQ(nullptr, hge->Resource_EnumFiles()) << "the end closed the search";

    ASSERT_TRUE(sys.Start());
    // The search is left open with names still to come, so that the shutdown has something to
    // close.
    EXPECT_STREQ("a.txt", hge->Resource_EnumFiles("*"));
    hge->System_Shutdown();
    EXPECT_EQ(nullptr, hge->Resource_EnumFiles());
}

// ---- Sound.

TEST_F(SystemServices, SoundOperationsAnswerAsWithoutTheLibraryAndNeverLookForIt)
{
    // Files the operations could take if they loaded anything.
    dir.write("a.wav", "RIFF");
    // A file with the library's name lies in the application folder, so a look-up there would have
    // something to find.
    dir.write("bass.dll", "MZ");
    // Marker values: Music_GetPos must fail without writing to either of them.
    int order = 7, row = 7;
    struct Case {
        const char* name;
        // Wraps operations with different result types as double, so one table can hold them all.
        // Handles and yes-or-no answers are expected as 0, lengths, positions and volumes as -1,
        // apart from Music_GetPos, which reports failure.
        std::function<double()> call;  // an operation without result gives 0
        double expected;
    } cases[] = {
        {"Effect_Load", [&] { return double(hge->Effect_Load("a.wav")); }, 0},
        {"Effect_Free", [&] { hge->Effect_Free(1); return 0.0; }, 0},
        {"Effect_Play", [&] { return double(hge->Effect_Play(1)); }, 0},
        {"Effect_PlayEx", [&] { return double(hge->Effect_PlayEx(1, 50, 10, 1.5f, true)); }, 0},
        {"Music_Load", [&] { return double(hge->Music_Load("a.wav", 4)); }, 0},
        {"Music_Free", [&] { hge->Music_Free(1); return 0.0; }, 0},
        {"Music_Play", [&] { return double(hge->Music_Play(1, true)); }, 0},
        {"Music_SetAmplification", [&] { hge->Music_SetAmplification(1, 50); return 0.0; }, 0},
        {"Music_GetAmplification", [&] { return double(hge->Music_GetAmplification(1)); }, -1},
        {"Music_GetLength", [&] { return double(hge->Music_GetLength(1)); }, -1},
        {"Music_SetPos", [&] { hge->Music_SetPos(1, 2, 3); return 0.0; }, 0},
        {"Music_GetPos", [&] { return double(hge->Music_GetPos(1, &order, &row)); }, 0},
        {"Music_SetInstrVolume", [&] { hge->Music_SetInstrVolume(1, 0, 50); return 0.0; }, 0},
        {"Music_GetInstrVolume", [&] { return double(hge->Music_GetInstrVolume(1, 0)); }, -1},
        {"Music_SetChannelVolume", [&] { hge->Music_SetChannelVolume(1, 0, 50); return 0.0; }, 0},
        {"Music_GetChannelVolume", [&] { return double(hge->Music_GetChannelVolume(1, 0)); }, -1},
        {"Stream_Load", [&] { return double(hge->Stream_Load("a.wav")); }, 0},
        {"Stream_Free", [&] { hge->Stream_Free(1); return 0.0; }, 0},
        {"Stream_Play", [&] { return double(hge->Stream_Play(1, false)); }, 0},
        {"Channel_SetPanning", [&] { hge->Channel_SetPanning(1, -50); return 0.0; }, 0},
        {"Channel_SetVolume", [&] { hge->Channel_SetVolume(1, 50); return 0.0; }, 0},
        {"Channel_SetPitch", [&] { hge->Channel_SetPitch(1, 2.0f); return 0.0; }, 0},
        {"Channel_Pause", [&] { hge->Channel_Pause(1); return 0.0; }, 0},
        {"Channel_Resume", [&] { hge->Channel_Resume(1); return 0.0; }, 0},
        {"Channel_Stop", [&] { hge->Channel_Stop(1); return 0.0; }, 0},
        {"Channel_PauseAll", [&] { hge->Channel_PauseAll(); return 0.0; }, 0},
        {"Channel_ResumeAll", [&] { hge->Channel_ResumeAll(); return 0.0; }, 0},
        {"Channel_StopAll", [&] { hge->Channel_StopAll(); return 0.0; }, 0},
        {"Channel_IsPlaying", [&] { return double(hge->Channel_IsPlaying(1)); }, 0},
        {"Channel_GetLength", [&] { return double(hge->Channel_GetLength(1)); }, -1},
        {"Channel_GetPos", [&] { return double(hge->Channel_GetPos(1)); }, -1},
        {"Channel_SetPos", [&] { hge->Channel_SetPos(1, 1.0f); return 0.0; }, 0},
        {"Channel_SlideTo", [&] { hge->Channel_SlideTo(1, 1.0f, 0); return 0.0; }, 0},
        {"Channel_IsSliding", [&] { return double(hge->Channel_IsSliding(1)); }, 0},
    };
    // The counter belongs to the whole process and may not be zero here, so only its change during
    // this test is judged.
    const int lookupsBefore = gSoundLibraryLookups;
    // Before a window, and after sound start-up failed with one.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            ASSERT_TRUE(sys.Start());
            hge->System_SetStateBool(HGE_USESOUND, true);
            EXPECT_STREQ("Can't load BASS.DLL", hge->System_GetErrorMessage());
        }
        std::string errorBefore = hge->System_GetErrorMessage();
        for (const Case& c : cases)
            EXPECT_EQ(c.expected, c.call()) << c.name << " pass " << pass;
        // In the second pass the message is still the one from enabling sound, which shows that
        // the operations neither clear nor replace it.
        EXPECT_EQ(errorBefore, hge->System_GetErrorMessage()) << "nothing was loaded or reported";
        EXPECT_EQ(7, order);
        EXPECT_EQ(7, row);
    }
    hge->System_SetStateBool(HGE_USESOUND, false);
    // This also covers switching sound on: the message names the library although the loader was
    // not asked for it.
    EXPECT_EQ(lookupsBefore, gSoundLibraryLookups) << "the sound library was looked for";
}

// ---- The shared generator.

class SystemSeeding : public ::testing::Test {
protected:
    // The generator outlives the fixture, so it goes back to a fixed seed. Otherwise later tests
    // would draw numbers that depend on this one having run.
    void TearDown() override { ph::crtRandom().Seed(1); }
    FakeSystem sys;
};

TEST_F(SystemSeeding, RandomSeedReachesTheSharedGenerator)
{
    // The -1 shows that the seed passes as an unsigned 32-bit value, 4294967295, and is not
    // refused or made positive.
    for (int seed : {1234, -1, 7}) {
        sys.hge->Random_Seed(seed);
        // A separate generator with the same seed runs beside the shared one; four equal draws
        // show that the whole state was set, not just the first result.
        ph::Random expected(static_cast<uint32_t>(seed));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(expected.Next(), ph::crtRandom().Next()) << "seed " << seed;
    }
    // Seed 0 takes the clock's milliseconds.
    sys.clock.now = 5000;
    sys.hge->Random_Seed(0);
    // The fake clock stands at 5000, so seed 0 must act just like seed 5000.
    ph::Random expected(5000);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected.Next(), ph::crtRandom().Next());
}

}  // namespace
