// Save profiles from Lua: the byte-exact records and the CRC-32 trailer, "Close"
// and collection ending a profile, damaged files failing the check, missing and
// deleted profiles, refused names, and the string list and comparison helpers.
#include "framework/lua/LuaHolder.h"

#include "app/profiles/Profiles.h"
#include "app/profiles/lua/ProfileBindings.h"
#include "foundation/AutoreleasePool.h"
#include "framework/ScriptEngine.h"
#include "support/LogCapture.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <string>

namespace {

// Shifting the bytes out one by one gives the little-endian order of the file on any host: 3
// becomes 03 00 00 00.
std::string le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

// The checksum covers the body alone and follows it as four bytes. An empty body has CRC 0, so its
// whole file is four zero bytes.
std::string withTrailer(const std::string& body)
{
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return body + le32(uint32_t(crc));
}

// True for anything stat() can reach, folders included.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The golden profile: "abc", 2, ("x", 0.5).
const std::string kGoldenBody = std::string("\x03\x00\x00\x00" "abc", 7) + std::string("\x00\x00\x00\x40", 4) +
                                std::string("\x01\x00\x00\x00" "x", 5) + std::string("\x00\x00\x00\x3F", 4);

// Leaves the writer open in the global w, so each test chooses how the profile ends. SerializePair
// adds no mark of its own: its output is a string record, then a number record, and the body comes
// to 7 + 4 + 5 + 4 = 20 bytes.
const char* kWriteGolden = R"(
    w = CreateProfileSerializer("save.dat")
    w:WriteString("abc")
    w:WriteNumber(2)
    w:SerializePair("x", 0.5)
)";

// Must return void, because ASSERT_TRUE leaves its function with a plain return.
void registerBindings(lua_State* L)
{
    ASSERT_TRUE(RegisterProfileBindings(L));
}

// Runs each script against a temporary save folder. Scripts leave their results in Lua globals,
// which the tests read through global() and flag().
class ProfileScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        poolPerChunk = false;  // chunks run inside the fixture's pool
        app::SetProfileFolder(dir.path());
    }
    void TearDown() override
    {
        // A collected writer ends its profile, so one left open is let go here, before the save
        // folder is reset and while dir and pool still exist. Scripts that keep objects under
        // other global names are not covered by this.
        ScriptEngine::DoString("w, r, list = nil, nil, nil collectgarbage()");
        // The folder is set outside the fixture and would otherwise go on naming this test's
        // directory.
        app::SetProfileFolder(ph::string());
        ExpectBalancedStack();
    }

    luabind::object global(const char* name) { return luabind::globals(L)[name]; }
    bool flag(const char* name) { return luabind::object_cast<bool>(global(name)); }

    // Declared before the pool, so it is destroyed after it: what the pool releases goes while the
    // folder is still there.
    test::TempDir dir;
    ph::AutoreleasePool pool;
};

}  // namespace

TEST_F(ProfileScript, CloseWritesTheRecordsAndTheTrailerAndAReaderGetsThemBack)
{
    // Closing twice is allowed and answers true again. The late string must not reach the file,
    // which the byte comparison below would show.
    run(std::string(kWriteGolden) + R"(
        closed = w:Close()
        again = w:Close()
        w:WriteString("late")  -- after Close: nothing
    )");
    EXPECT_TRUE(flag("closed"));
    EXPECT_TRUE(flag("again"));
    EXPECT_EQ(dir.read("save.dat"), withTrailer(kGoldenBody));

    // Records carry neither names nor types, so reads must follow the order of the writes; a
    // string read where a number lies would take its bytes for a length.
    run(R"(
        r = CreateProfileDeserializer("save.dat")
        ok = r:testCheckSum()
        s = r:ReadString()
        n = r:ReadNumber()
        ok2 = r:testCheckSum()  -- between reads: the position stays
        pn, pv = r:ReadString(), r:ReadNumber()
        result = s .. "|" .. n .. "|" .. pn .. "|" .. pv
    )");
    EXPECT_TRUE(flag("ok"));
    EXPECT_TRUE(flag("ok2"));
    // 2 and 0.5 are exact in single precision, so they print without rounding digits.
    EXPECT_EQ(luabind::object_cast<std::string>(global("result")), "abc|2|x|0.5");
}

TEST_F(ProfileScript, ACollectedWriterEndsItsProfileToo)
{
    // No Close here: dropping the only reference and forcing a full collection runs the writer's
    // finalizer at once.
    run(std::string(kWriteGolden) + "w = nil collectgarbage()");
    EXPECT_EQ(dir.read("save.dat"), withTrailer(kGoldenBody));
}

TEST_F(ProfileScript, TheOldProfileStaysUntilTheNewOneIsClosed)
{
    dir.write("save.dat", "old");
    run(R"(
        w = CreateProfileSerializer("save.dat")
        w:WriteString("new")
    )");
    // The records written so far must not show under the final name; only Close replaces the old
    // content.
    EXPECT_EQ(dir.read("save.dat"), "old");
    run("w:Close()");
    EXPECT_EQ(dir.read("save.dat"), withTrailer(std::string("\x03\x00\x00\x00" "new", 7)));
}

// A save the game would not read back (2.2 MB, beyond the limit on saves) is
// not committed: "Close" answers false, the log says why, and the previous
// save is still there to read.
TEST_F(ProfileScript, ASaveBeyondTheLimitLeavesThePreviousOneAndCloseAnswersFalse)
{
    run(R"(
        w = CreateProfileSerializer("save.dat") w:WriteString("progress") w:Close()
        w = CreateProfileSerializer("save.dat")
        w:WriteString(string.rep("x", 2200000))
    )");
    // Opened after the writes, so it holds only what Close and the reader report.
    test::LogCapture log(0);
    run(R"(
        closed = w:Close()
        r = CreateProfileDeserializer("save.dat")
        back = r and r:ReadString()
    )");
    EXPECT_FALSE(flag("closed"));
    EXPECT_EQ(luabind::object_cast<std::string>(global("back")), "progress");
    // 4 bytes of length, 2,200,000 of text and 4 of trailer make 2,200,008; the limit is 2 x 1024
    // x 1024. The size counted is that of the whole file, trailer included.
    EXPECT_EQ(log.count("cannot write file " + dir.file("save.dat") + ": 2200008 bytes, beyond the limit of 2097152 "
                        "on saves (the game would not read it back)"),
              1)
        << log.joined();
}

TEST_F(ProfileScript, AnyFlippedByteFailsTheCheck)
{
    const std::string good = withTrailer(kGoldenBody);
    for (size_t i = 0; i < good.size(); ++i) {
        // The lowest and the highest bit of each of the 24 bytes, trailer included. CRC-32 detects
        // every single-bit error, so none of the 48 variants may pass.
        for (unsigned char mask : {0x01, 0x80}) {
            std::string bad = good;
            bad[i] = char(bad[i] ^ mask);
            dir.write("bad.dat", bad);
            // Only the check is called, with no read before it, so a damaged length cannot get in
            // the way.
            run(R"(ok = CreateProfileDeserializer("bad.dat"):testCheckSum())");
            EXPECT_FALSE(flag("ok")) << "byte " << i << " mask " << int(mask);
        }
    }
}

TEST_F(ProfileScript, ShortOrUntrailedFilesFailTheCheck)
{
    // The last four bytes are always taken as the trailer. Without one, the bytes of 0.5 stand in
    // its place and do not match; the truncated row keeps 22 of 24 bytes, so the wrong four are
    // compared. Three bytes cannot hold a trailer at all.
    const struct {
        const char* what;
        std::string bytes;
        bool ok;
    } rows[] = {
        {"3 bytes", std::string("\x01\x02\x03", 3), false},
        {"4 zero bytes (CRC of nothing)", std::string(4, '\0'), true},
        {"records without trailer", kGoldenBody, false},
        {"truncated", withTrailer(kGoldenBody).substr(0, kGoldenBody.size() + 2), false},
    };
    for (const auto& row : rows) {
        dir.write("p.dat", row.bytes);
        run(R"(ok = CreateProfileDeserializer("p.dat"):testCheckSum())");
        EXPECT_EQ(flag("ok"), row.ok) << row.what;
    }
}

TEST_F(ProfileScript, ReadingPastTheEndGivesEmptyValuesAndOneWarningNamingTheSave)
{
    // The literal is split because a and b are hex digits and would be read as part of the escape
    // before them. The explicit size keeps the zero bytes.
    dir.write("p.dat", std::string("\x09\x00\x00\x00" "ab", 6));  // the length claims more than is there
    test::LogCapture cap(1);
    chunkLogLevel = kKeepLogLevel;
    // The first reader fails at once on the string. The second reads bytes 0 to 3 as a number and
    // fails on the next, at byte 4. Each then makes one more failing read, which must add no
    // warning.
    run(R"(
        r = CreateProfileDeserializer("p.dat")
        s = r:ReadString()
        s2 = r:ReadString()
        r2 = CreateProfileDeserializer("p.dat")
        r2:ReadNumber() r2:ReadNumber()
        n = r2:ReadNumber()
        r2 = nil
    )");
    EXPECT_EQ(luabind::object_cast<std::string>(global("s")), "");
    EXPECT_EQ(luabind::object_cast<std::string>(global("s2")), "");
    EXPECT_EQ(luabind::object_cast<double>(global("n")), 0.0);
    // One for each reader, the first time.
    ASSERT_EQ(cap.lines().size(), 2u) << cap.joined();
    // The position is where the record starts, while the 2 bytes left are counted after its length
    // field: 6 - 4 = 2.
    EXPECT_EQ(cap.lines()[0].text, "Profile " + dir.file("p.dat") + " read past its data: a string at byte 0 claims "
                                   "9 bytes, 2 are left; such records read as \"\" or 0");
    EXPECT_EQ(cap.lines()[1].text, "Profile " + dir.file("p.dat") + " read past its data: a number at byte 4 needs "
                                   "4 bytes, 2 are left; such records read as \"\" or 0");
    for (const auto& line : cap.lines()) {
        EXPECT_EQ(line.level, 1);
    }
}

TEST_F(ProfileScript, NumbersComeBackInSinglePrecision)
{
    run(R"(
        w = CreateProfileSerializer("n.dat") w:WriteNumber(0.1) w:Close()
        n = CreateProfileDeserializer("n.dat"):ReadNumber()
    )");
    // The file holds four-byte floats, so 0.1 returns as the nearest float, about 0.100000001, and
    // not as Lua's own double.
    EXPECT_EQ(luabind::object_cast<double>(global("n")), double(0.1f));
}

TEST_F(ProfileScript, MissingOrDeletedProfilesReadAsNilWithTheLogLine)
{
    test::LogCapture cap(4);
    run(R"(
        missing = CreateProfileDeserializer("none.dat") == nil
        w = CreateProfileSerializer("gone.dat") w:WriteNumber(1) w:Close()
        DeleteProfileFile("gone.dat")
        deleted = CreateProfileDeserializer("gone.dat") == nil
        DeleteProfileFile("never.dat")
    )");
    EXPECT_TRUE(flag("missing"));
    EXPECT_TRUE(flag("deleted"));
    EXPECT_FALSE(exists(dir.file("gone.dat")));
    // One line for the profile that never existed and one for the deleted one.
    ASSERT_EQ(cap.count("file not found "), 2) << cap.joined();
    EXPECT_TRUE(cap.contains("file not found " + dir.file("none.dat")));
    for (const auto& line : cap.lines()) {
        // The capture may hold other lines too, so the level is checked only on these.
        if (line.text.find("file not found") != std::string::npos) {
            EXPECT_EQ(line.level, 0);
        }
    }
    EXPECT_EQ(cap.count("never.dat"), 0) << "deleting a missing profile reports nothing";
}

TEST_F(ProfileScript, AProfileThatCannotBeCreatedWritesNothing)
{
    // Creation still hands back a writer and the write raises no error; the failure shows in the
    // answer of Close.
    run(R"(
        w = CreateProfileSerializer("no-such-folder/p.dat")
        w:WriteString("abc")
        closed = w:Close()
        readable = CreateProfileDeserializer("no-such-folder/p.dat") ~= nil
    )");
    EXPECT_FALSE(flag("closed"));
    EXPECT_FALSE(flag("readable"));
}

TEST_F(ProfileScript, NamesThatLeaveTheSaveFolderAreRefused)
{
    test::TempDir outside;
    // An absolute path into a second folder, so that a write that got through would be found there
    // afterwards.
    const std::string escape = outside.path() + "p.dat";
    for (const std::string& name : {std::string("../p.dat"), std::string("a/../../p.dat"), std::string("..\\p.dat"),
                                   escape, std::string("")}) {
        test::LogCapture cap(0);
        // Long brackets keep the backslash of one name as it is; in a quoted Lua string it would
        // begin an escape.
        run("name = [[" + name + "]]" + R"(
            w = CreateProfileSerializer(name)
            w:WriteString("abc")
            closed = w:Close()
            readable = CreateProfileDeserializer(name) ~= nil
            DeleteProfileFile(name)
        )");
        EXPECT_FALSE(flag("closed")) << name;
        EXPECT_FALSE(flag("readable")) << name;
        // One refusal each for the writer, the reader and the deletion; writing to and closing the
        // refused writer add none.
        EXPECT_EQ(cap.count("profile name refused"), 3) << name;
    }
    EXPECT_FALSE(exists(escape));
    EXPECT_FALSE(exists(dir.file("../p.dat")));
    // Dots inside names are fine.
    EXPECT_TRUE(app::IsValidProfileName("slot..1/p.dat"));
    EXPECT_TRUE(app::IsValidProfileName("sub/p.dat"));
}

TEST_F(ProfileScript, CaseInsensitiveCompare)
{
    // The second pair shares a prefix but differs in length, so comparing only up to the shorter
    // string would wrongly call it equal.
    run(R"(
        results = table.concat({
            tostring(CaseInsensitiveCompare("Level1", "LEVEL1")),
            tostring(CaseInsensitiveCompare("Level1", "Level10")),
            tostring(CaseInsensitiveCompare("", "")),
            tostring(CaseInsensitiveCompare("a", "b")),
        }, ",")
    )");
    EXPECT_EQ(luabind::object_cast<std::string>(global("results")), "true,false,true,false");
}

TEST_F(ProfileScript, StringListKeepsOrderAndRefusesIndexesOutsideIt)
{
    // Indexes start at 0, unlike in Lua tables: get(1) is the second entry, and erase(0) moves it
    // down to 0.
    run(R"(
        list = vector_string()
        list:push_back("a") list:push_back("b")
        assert(list:size() == 2 and list:get(1) == "b")
        list:erase(0)
        assert(list:get(0) == "b" and list:size() == 1)
    )");
    // One entry is left, so 1 is the first index past the end. Each call must raise a Lua error
    // that names the list.
    for (const char* call : {"list:get(1)", "list:get(-1)", "list:erase(1)", "list:erase(-1)"}) {
        const std::string message = fail(call);
        EXPECT_NE(message.find("vector_string index"), std::string::npos) << call << ": " << message;
    }
    // The refused calls must have left the list as it was.
    run("assert(list:size() == 1 and list:get(0) == 'b')");
}
