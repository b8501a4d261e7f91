// Hostile text tables, string tables, saves and paths, one small file each, made
// here and read as the game reads them: each must end quickly, cost at most
// 64 MiB of heap, and be named in a WARN or ERROR line with the reason. Every
// case runs in a child process, so a hang ends that child and not the run.
// The bounds hold where they can be measured: heap and CPU time in builds
// without sanitizers (whose allocator the meter cannot see, and which run
// several times slower); the CPU time, not the wall time, so that the machine's
// load does not decide. A hang shows in every build, as a child still running
// at the timeout.
#include "RunApart.h"

#include "app/profiles/Profiles.h"
#include "app/profiles/lua/ProfileBindings.h"
#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/LuaHolder.h"
#include "support/AllocationMeter.h"
#include "system/services/localization/StringTables.h"
#include "system/services/res/ResourcePacks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>

using test::ApartRun;
using test::TempDir;

namespace {

const size_t kMaxExtraHeap = size_t(64) << 20;
const double kMaxSeconds = 1.0;
// Long enough for a sanitizer build; a hang of the code under test ends there.
const unsigned kTimeoutSeconds = 20;

std::string le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

std::string floatRecord(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return le32(bits);
}

std::string stringRecord(const std::string& text) { return le32(uint32_t(text.size())) + text; }

// Records followed by the CRC-32 trailer the engine's writer appends.
std::string save(const std::string& body)
{
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return body + le32(uint32_t(crc));
}

// The demo's profile: its magic, a count, then that many names.
const char kDemoSave[] = "demo_profile.dat";
std::string demoSaveHead(float count) { return stringRecord("VEYL-DEMO") + floatRecord(count); }

// Distinct four-letter names filling a save to the limit on saves.
const int kSmallNames = int((limits::kMaxProfileBytes - 21) / 8);
std::string smallNames()
{
    std::string records;
    records.reserve(size_t(kSmallNames) * 8);
    for (int i = 0; i < kSmallNames; ++i)
        records += stringRecord({char('a' + i % 26), char('a' + i / 26 % 26), char('a' + i / 676 % 26),
                                 char('a' + i / 17576 % 26)});
    return records;
}

std::string readSourceFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names the demo's own profile.lua reads from the save folder: their count,
// or "nil" when it reads none.
std::string readWithDemoScript(const std::string& folder)
{
    lua_State* L = ScriptEngine::GetState();
    RegisterProfileBindings(L);
    app::SetProfileFolder(folder);
    const std::string script = readSourceFile(DEMO_SCRIPTS_DIR "profile.lua");
    if (script.empty() || !ScriptEngine::DoString(script.c_str()))
        return "profile.lua not run";
    if (!ScriptEngine::DoString("local names = ReadProfile() hostile_result = tostring(names and #names)"))
        return "ReadProfile failed";
    return luabind::object_cast<std::string>(luabind::globals(L)["hostile_result"]);
}

std::string lookupText(const std::string& file)
{
    StringTables tables;
    tables.SetTextXml(file);
    return tables.GetStringFromXml("TITLE");
}

std::string lookupStrings(const std::string& file, const std::vector<std::string>& keys)
{
    hgeStringTable table(file);
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* value = table.GetString(keys[i]);
        out += (i ? "|" : "") + std::string(value ? value : "<none>");
    }
    return out;
}

// 4 MiB of pairs with distinct three-character names and empty values.
std::string manyKeys(size_t& count, std::string& first, std::string& last)
{
    std::string text = "[HGESTRINGTABLE]\n";
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.:,!?()[]{}<>@#$%^&*+/|~'`\\";
    count = 0;
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet) {
                const std::string name{a, b, c};
                if (text.size() + name.size() + 3 > limits::kMaxTextFileBytes)
                    return text;
                if (count == 0)
                    first = name;
                last = name;
                text += name + "=\"\"";
                ++count;
            }
    return text;
}

std::string repeatTo(const std::string& head, const std::string& unit, size_t total, const std::string& tail = "")
{
    std::string text = head;
    while (text.size() + unit.size() + tail.size() <= total)
        text += unit;
    return text + tail;
}

struct Case {
    const char* what;
    const char* file;  // as the case writes it in its folder; the log names it
    std::function<void(const TempDir&)> make;
    std::function<std::string(const TempDir&)> read;
    std::string expected;  // what the read returns
    const char* reason;    // in the WARN or ERROR line that names the file; null: no such line
};

void mkfifoIn(const TempDir& dir, const char* name)
{
    ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0) << std::strerror(errno);
}

}  // namespace

TEST(HostileTexts, EachFileEndsQuicklyWithinTheHeapBoundAndIsNamedWithItsReason)
{
    std::string firstKey, lastKey;
    size_t keyCount = 0;
    const std::string keys = manyKeys(keyCount, firstKey, lastKey);
    ASSERT_GT(keyCount, 699000u);

    const Case cases[] = {
        // Hangs before: a count of 3e38 read by the demo's script, which then
        // reads past the end for ever, each empty name kept.
        {"a 29-byte save whose count is 3e38", kDemoSave,
         [](const TempDir& d) { d.write(kDemoSave, save(demoSaveHead(3e38f) + stringRecord("menu"))); },
         [](const TempDir& d) { return readWithDemoScript(d.path()); }, "1", "past"},
        {"a save string claiming 0xFFFFFFF0 bytes", kDemoSave,
         [](const TempDir& d) { d.write(kDemoSave, save(demoSaveHead(1) + le32(0xFFFFFFF0u) + "ab")); },
         [](const TempDir& d) { return readWithDemoScript(d.path()); }, "0", "4294967280"},
        {"a 60 MB save of one string", kDemoSave,
         [](const TempDir& d) { d.write(kDemoSave, save(demoSaveHead(1) + stringRecord(std::string(60 << 20, 'x')))); },
         [](const TempDir& d) { return readWithDemoScript(d.path()); }, "nil", "beyond the limit"},
        // Not hostile: the most a save within the limit can make the script keep.
        {"a save at the limit, of the most short names", kDemoSave,
         [](const TempDir& d) { d.write(kDemoSave, save(demoSaveHead(kSmallNames) + smallNames())); },
         [](const TempDir& d) { return readWithDemoScript(d.path()); }, std::to_string(kSmallNames), nullptr},
        {"a save that is a FIFO", kDemoSave, [](const TempDir& d) { mkfifoIn(d, kDemoSave); },
         [](const TempDir& d) { return readWithDemoScript(d.path()); }, "nil", "not a regular file"},

        {"4 MiB of <a/>x in a text table", "texts.xml",
         [](const TempDir& d) {
             d.write("texts.xml", repeatTo("<Texts>", "<a/>x", limits::kMaxTextFileBytes, "</Texts>"));
         },
         [](const TempDir&) { return lookupText("texts.xml"); }, "INVALID_XML_FILE", "limit"},
        {"4 MiB of unclosed <a> in a text table", "texts.xml",
         [](const TempDir& d) { d.write("texts.xml", repeatTo("<Texts>", "<a>", limits::kMaxTextFileBytes)); },
         [](const TempDir&) { return lookupText("texts.xml"); }, "INVALID_XML_FILE", "limit"},
        {"a text table that is a FIFO", "texts.xml", [](const TempDir& d) { mkfifoIn(d, "texts.xml"); },
         [](const TempDir&) { return lookupText("texts.xml"); }, "INVALID_XML_FILE", "not a regular file"},

        // The entries read before the limit stay, like those before a format error.
        {"a string table of 699,000 keys", "strings.txt", [&](const TempDir& d) { d.write("strings.txt", keys); },
         [&](const TempDir&) { return lookupStrings("strings.txt", {firstKey, lastKey}); }, "|<none>", "limit"},
        {"an escaped NUL inside a string table's value", "strings.txt",
         [](const TempDir& d) {
             d.write("strings.txt", std::string("[HGESTRINGTABLE]\na=\"x\\\0y\"\nb=\"2\"\n", 30));
         },
         [](const TempDir&) { return lookupStrings("strings.txt", {"a", "b"}); }, "x|2", "zero byte"},
        {"a string table that is a FIFO", "strings.txt", [](const TempDir& d) { mkfifoIn(d, "strings.txt"); },
         [](const TempDir&) { return lookupStrings("strings.txt", {"a"}); }, "<none>", "not a regular file"},
        {"a string table that is a folder", "strings.txt",
         [](const TempDir& d) { ASSERT_EQ(::mkdir(d.file("strings.txt").c_str(), 0700), 0); },
         [](const TempDir&) { return lookupStrings("strings.txt", {"a"}); }, "<none>", "not a regular file"},

        // A font page names whatever path its descriptor gives.
        {"a page path that climbs to /dev/zero", "dev/zero",
         [](const TempDir& d) { ASSERT_EQ(::mkdir(d.file("fonts").c_str(), 0700), 0); },
         [](const TempDir&) {
             ph::IInputStream* in = ph::FileSystem::instance()->openForReading("fonts/../../../../../../../../dev/zero");
             if (in)
                 in->Release();
             return std::string(in ? "opened" : "refused");
         },
         "refused", "not a regular file"},
        // Hangs before: the script loader opened whatever the path named.
        {"a script that is a FIFO", "main.lua", [](const TempDir& d) { mkfifoIn(d, "main.lua"); },
         [](const TempDir&) { return std::string(ScriptEngine::DoFile("main.lua") ? "ran" : "refused"); }, "refused",
         "not a regular file"},
        {"a resource pack that is a FIFO", "pack.zip", [](const TempDir& d) { mkfifoIn(d, "pack.zip"); },
         [](const TempDir& d) {
             svc::ResourcePacks packs(d.path());
             return std::string(packs.attach("pack.zip", nullptr) ? "attached" : "refused");
         },
         "refused", "not a regular file"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        const ApartRun run = test::RunApart(
            [&] {
                ph::FileSystem::instance()->setRoot(dir.path());
                return c.read(dir);
            },
            kTimeoutSeconds);
        EXPECT_EQ(run.ended, "") << "the read did not return";
        if (!run.ended.empty())
            continue;
        EXPECT_EQ(run.result, c.expected);
        std::printf("[ COST     ] %-46s %6.1f MiB %6.3f s (CPU %5.3f s)\n", c.what, double(run.peakHeap) / (1 << 20),
                    run.seconds, run.cpuSeconds);
        if (test::AllocationMeter::Available()) {
            EXPECT_LE(run.peakHeap, kMaxExtraHeap) << "peak " << (run.peakHeap >> 20) << " MiB";
            EXPECT_LE(run.cpuSeconds, kMaxSeconds);
        }
        int named = 0;
        std::string lines;
        for (const auto& line : run.log) {
            lines += line.text + "\n";
            if (line.text.find(c.file) != std::string::npos && c.reason && line.text.find(c.reason) != std::string::npos)
                ++named;
        }
        EXPECT_EQ(named, c.reason ? 1 : 0) << "log at WARN or ERROR:\n" << lines;
        if (!c.reason) {
            EXPECT_TRUE(run.log.empty()) << lines;
        }
    }
}
