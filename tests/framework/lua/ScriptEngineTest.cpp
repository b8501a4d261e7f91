/*
 * Enters Lua by the engine's roads (chunks, files, named globals, hooks of script subclasses,
 * calls that return values) and checks results, log lines and stack height. A failure on any of
 * them must stay inside the call and leave readable text in the log. The file tests add a
 * temporary folder as the file system's root, and the text-only tests build on that with Lua
 * helpers that turn an outcome into a string. The state is shared, so globals carry a prefix per
 * topic, and changes to _G's metatable or package.path are undone.
 */
#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/FileSystem.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/CallDepthLimit.h"
#include "framework/lua/ScriptCall.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every script test runs on the process's one state and must leave its stack
// as it found it.
class ScriptEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = ScriptEngine::GetState();
        // GoogleTest skips the test body after a fatal failure in SetUp, so no test goes on with a
        // null state.
        ASSERT_NE(L, nullptr);
        test::RegisterAll(L);
        // Taken after registration, so that the comparison in TearDown covers just what the test
        // itself leaves behind.
        top = lua_gettop(L);
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), top); }

    // Returns the captured texts and checks on the way that every line has level 0. Callers can
    // then compare texts alone, and a line at another level still fails the test.
    static Lines texts(const test::LogCapture& cap)
    {
        Lines out;
        for (const auto& line : cap.lines()) {
            EXPECT_EQ(line.level, 0) << line.text;
            out.push_back(line.text);
        }
        return out;
    }

    lua_State* L = nullptr;
    int top = 0;
};

TEST_F(ScriptEngineTest, DoStringRunsChunksAndLogsEachFailureOnce)
{
    struct Case {
        const char* code;
        bool ok;
        Lines lines;
    };
    // Syntax errors and raised errors get the same prefix. Lua adds the chunk's name and line to
    // error('kaboom'), while level 0 in error(42, 0) leaves the value bare. A table has no text,
    // so its type is logged.
    const Case cases[] = {
        {"", true, {}},
        {"ds_value = 41 + 1", true, {}},
        {"return 1, 2, 3", true, {}},
        {"ds_y = = 2", false, {"Lua do string error:\n[string \"ds_y = = 2\"]:1: unexpected symbol near '='"}},
        {"error('kaboom')", false, {"Lua do string error:\n[string \"error('kaboom')\"]:1: kaboom"}},
        {"error({})", false, {"Lua do string error:\n(error object is a table value)"}},
        {"error(42, 0)", false, {"Lua do string error:\n42"}},
    };
    for (const Case& c : cases) {
        test::LogCapture cap(4);
        EXPECT_EQ(ScriptEngine::DoString(c.code), c.ok) << c.code;
        EXPECT_EQ(texts(cap), c.lines) << c.code;
        EXPECT_EQ(lua_gettop(L), top) << c.code;
    }
    EXPECT_EQ(test::Number("ds_value"), 42);
}

// A failing named call logs Lua's message (the pcall callback) and then the
// call's own line; the caller goes on either way.
TEST_F(ScriptEngineTest, CallGlobalLogsLuaMessageThenItsOwnLine)
{
    test::Run("function cg_ok() cg_calls = (cg_calls or 0) + 1 end\n"
              "function cg_raise() error('bad thing', 0) end\n"
              "function cg_table() error({}) end\n"
              "cg_false = false");
    struct Case {
        const char* name;
        Lines lines;
    };
    const Case cases[] = {
        {"cg_ok", {}},
        {"cg_missing",
         {"attempt to call a nil value (global 'cg_missing')", "script call function cg_missing runtime error"}},
        {"cg_false",
         {"attempt to call a boolean value (global 'cg_false')", "script call function cg_false runtime error"}},
        {"cg_raise", {"bad thing", "script call function cg_raise runtime error"}},
        {"cg_table", {"(error object is a table value)", "script call function cg_table runtime error"}},
    };
    for (const Case& c : cases) {
        test::LogCapture cap(4);
        ScriptEngine::CallGlobal(c.name);
        EXPECT_EQ(texts(cap), c.lines) << c.name;
        EXPECT_EQ(lua_gettop(L), top) << c.name;
    }
    // The four failing cases leave the counter alone, and cg_ok ran once.
    EXPECT_EQ(test::Number("cg_calls"), 1);
}

TEST_F(ScriptEngineTest, CallGlobalPassesEngineObjectsAndTheKeyCode)
{
    test::Run("function cg_seen(w) cg_name = w:GetName() end\n"
              "function cg_key(w, k) cg_keyed = w:GetName() .. ':' .. k end\n"
              "function cg_key_fails(w, k) error('no key ' .. k, 0) end");
    ph::Pointer<test::Widget> w(new test::Widget("wid"));
    // Leaves w as the single owner, so a count of 1 after the calls proves that Lua kept no
    // reference.
    w->Release();
    // Passed as a plain engine object, it arrives with its registered class.
    ScriptEngine::CallGlobal("cg_seen", static_cast<ph::RefCounter*>(w.get()));
    EXPECT_EQ(test::String("cg_name"), "wid");
    ScriptEngine::CallGlobal("cg_key", w.get(), 27);
    EXPECT_EQ(test::String("cg_keyed"), "wid:27");
    EXPECT_EQ(w->GetCount(), 1);  // Lua held no reference

    // The form with a key code has a closing line of its own, with "cast" in it, unlike the other
    // named calls.
    test::LogCapture cap(4);
    ScriptEngine::CallGlobal("cg_key_fails", w.get(), 13);
    EXPECT_EQ(texts(cap), (Lines{"no key 13", "script call function cg_key_fails cast runtime error"}));
}

TEST_F(ScriptEngineTest, CallsForTextAndObjectResults)
{
    // After its Release, fr_widget is kept alive by the global alone. fr_object hands out that
    // same object, so the test can compare pointers.
    test::Run("function fr_text(w, cmd) return w:GetName() .. ':' .. cmd end\n"
              "function fr_number() return 42 end\n"
              "function fr_nothing() end\n"
              "function fr_raise() error('no answer', 0) end\n"
              "fr_widget = Widget('made'); fr_widget:Release()\n"
              "function fr_object() return fr_widget end\n"
              "function fr_point() return Point(1, 2) end\n"
              "function fr_table() return {} end");
    ph::Pointer<test::Widget> w(new test::Widget("console"));
    w->Release();

    struct TextCase {
        const char* name;
        bool ok;
        const char* text;
        Lines lines;
    };
    // A number is converted to text, and a function that returns nothing counts as success with
    // empty text. A failed call leaves empty text too, so the returned flag is what separates
    // fr_nothing from fr_raise.
    const TextCase textCases[] = {
        {"fr_text", true, "console:help", {}},
        {"fr_number", true, "42", {}},
        {"fr_nothing", true, "", {}},
        {"fr_raise", false, "", {"no answer", "script call function fr_raise runtime error"}},
        {"fr_missing",
         false,
         "",
         {"attempt to call a nil value (global 'fr_missing')", "script call function fr_missing runtime error"}},
    };
    for (const TextCase& c : textCases) {
        test::LogCapture cap(4);
        // A value no case expects: it shows that the output is overwritten even when the call
        // fails.
        std::string text = "stale";
        EXPECT_EQ(ScriptEngine::CallGlobalForText(c.name, {w.get(), "help"}, text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(texts(cap), c.lines) << c.name;
    }

    luabind::object made = luabind::globals(L)["fr_widget"];
    // Both sides are compared as ph::RefCounter pointers: the result must be the very object
    // behind the global, not a copy.
    EXPECT_EQ(ScriptEngine::CallGlobalForObject("fr_object", {}),
              static_cast<ph::RefCounter*>(luabind::object_cast<test::Widget*>(made)));
    // A point, a plain table and a failed call all answer null, so null alone does not tell a
    // caller what happened. The log line of the failed call does.
    EXPECT_EQ(ScriptEngine::CallGlobalForObject("fr_point", {}), nullptr);
    EXPECT_EQ(ScriptEngine::CallGlobalForObject("fr_table", {}), nullptr);
    test::LogCapture cap(4);
    EXPECT_EQ(ScriptEngine::CallGlobalForObject("fr_raise", {}), nullptr);
    EXPECT_EQ(texts(cap), (Lines{"no answer", "script call function fr_raise runtime error"}));
    test::Run("fr_widget = nil");
}

// A script that guards its globals with a raising __index must not take the
// engine down: the lookup happens inside the protected call.
TEST_F(ScriptEngineTest, CallGlobalSurvivesStrictGlobals)
{
    test::Run("setmetatable(_G, {__index = function(t, k) error('undeclared ' .. k, 2) end})");
    {
        test::LogCapture cap(4);
        ScriptEngine::CallGlobal("cg_undeclared");
        ASSERT_EQ(cap.lines().size(), 2u);
        // Level 2 lets Lua put a position before the message, so the text is searched for rather
        // than compared whole.
        EXPECT_NE(cap.lines()[0].text.find("undeclared cg_undeclared"), std::string::npos);
        EXPECT_EQ(cap.lines()[1].text, "script call function cg_undeclared runtime error");
    }
    // The metatable sits on globals that every later test uses; left there, reading any undefined
    // global would raise.
    test::Run("setmetatable(_G, nil)");
}

TEST_F(ScriptEngineTest, ErrorMessageIsTextOfStringsAndNumbersOnly)
{
    lua_pushnumber(L, 42);
    EXPECT_EQ(ScriptEngine::GetErrorMessage(L), "42");
    // lua_tolstring would turn the number in this stack slot into a string. The message has to be
    // read without changing the error value under the caller.
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);  // not converted in place
    lua_pushstring(L, "text");
    EXPECT_EQ(ScriptEngine::GetErrorMessage(L), "text");
    lua_newtable(L);
    EXPECT_EQ(ScriptEngine::GetErrorMessage(L), "");
    // Removes the number, the string and the table pushed above, which GetErrorMessage leaves in
    // place.
    lua_pop(L, 3);
}

// Whatever a script raises, the log says something: on each road into Lua
// (a chunk, a named call, a hook of a script subclass, which names the hook),
// error values that are not text are named by their __tostring or their type.
TEST_F(ScriptEngineTest, ErrorValuesOfEveryKindLogReadableText)
{
    // The hook and ev_raise read ev_value at the time of the call, so one definition of each
    // serves every case below.
    test::Run("class 'EvWidget' (Widget)\n"
              "function EvWidget:__init(n) Widget.__init(self, n) end\n"
              "function EvWidget:OnUpdate(dt) error(ev_value, 0) end\n"
              "function ev_raise() error(ev_value, 0) end\n"
              "ev_widget = EvWidget('ev'); ev_widget:Release()");
    // The pointer holds no reference. The global ev_widget keeps the object alive, so it must stay
    // set until the last use of the pointer.
    test::Widget* widget = luabind::object_cast<test::Widget*>(luabind::globals(L)["ev_widget"]);
    struct Case {
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"'plain text'", "plain text"},
        {"42", "42"},
        {"nil", "(error object is a nil value)"},
        {"{}", "(error object is a table value)"},
        {"true", "(error object is a boolean value)"},
        {"coroutine.create(print)", "(error object is a thread value)"},
        {"setmetatable({}, {__tostring = function() return 'told by tostring' end})", "told by tostring"},
        // A __tostring that fails, or answers with something else, leaves the type.
        {"setmetatable({}, {__tostring = function() error('worse') end})", "(error object is a table value)"},
        {"setmetatable({}, {__tostring = function() return {} end})", "(error object is a table value)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        test::Run(std::string("ev_value = ") + c.value);
        {
            // Level 0 keeps Lua from adding a position to the string case, so the same expected
            // text fits all three roads.
            test::LogCapture cap(4);
            EXPECT_FALSE(ScriptEngine::DoString((std::string("error(") + c.value + ", 0)").c_str()));
            EXPECT_EQ(texts(cap), (Lines{std::string("Lua do string error:\n") + c.text}));
        }
        {
            test::LogCapture cap(4);
            ScriptEngine::CallGlobal("ev_raise");
            EXPECT_EQ(texts(cap), (Lines{c.text, "script call function ev_raise runtime error"}));
        }
        {
            // A failed hook answers false and writes a single line with its name in front, where a
            // named call writes two.
            test::LogCapture cap(4);
            EXPECT_FALSE(widget->OnUpdate(1));
            EXPECT_EQ(texts(cap), (Lines{std::string("script hook OnUpdate failed: ") + c.text}));
        }
        EXPECT_EQ(lua_gettop(L), top);
    }
    test::Run("ev_widget = nil; ev_value = nil");
}

// A runaway recursion fails at the engine's depth limit, on every road and in
// a coroutine too: the calls made before the error are bounded (Lua's own
// limit lets some hundred thousand pile up, each frame of a hook that
// recurses), the log line is short, and the call returns. Recursion below the
// limit works.
TEST_F(ScriptEngineTest, RunawayRecursionStopsAtTheDepthLimit)
{
    using wf::script::kDepthCheckInterval;
    using wf::script::kMaxCallDepth;
    // The "+ 1" after the call matters: without it this would be a tail call, which reuses the
    // frame, and the recursion would run forever without getting deeper. rr_depth counts the calls
    // made before the error.
    test::Run("function rr_recurse() rr_depth = rr_depth + 1 return rr_recurse() + 1 end\n"
              "function rr_in_coroutine() local ok, e = coroutine.resume(coroutine.create(rr_recurse)) error(e, 0) end\n"
              "class 'RrWidget' (Widget)\n"
              "function RrWidget:__init(n) Widget.__init(self, n) end\n"
              "function RrWidget:OnUpdate(dt) return rr_recurse() end\n"
              "rr_widget = RrWidget('rr'); rr_widget:Release()");
    test::Widget* widget = luabind::object_cast<test::Widget*>(luabind::globals(L)["rr_widget"]);
    // The coroutine recurses on a Lua stack of its own, and resume returns the error instead of
    // raising it. rr_in_coroutine therefore raises it again, so that it reaches the log as on the
    // other roads.
    const std::vector<std::pair<const char*, std::function<void()>>> roads = {
        {"chunk", [] { EXPECT_FALSE(ScriptEngine::DoString("rr_recurse()")); }},
        {"named call", [] { ScriptEngine::CallGlobal("rr_recurse"); }},
        {"hook", [&] { EXPECT_FALSE(widget->OnUpdate(1)); }},
        {"coroutine", [] { ScriptEngine::CallGlobal("rr_in_coroutine"); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.first);
        // The counter is global and shared by the roads, so each starts from zero.
        test::Run("rr_depth = 0");
        test::LogCapture cap(0);
        road.second();
        const double depth = test::Number("rr_depth");
        // The lower bound leaves ten calls for the frames a road uses before rr_recurse starts.
        // The upper one allows the limit to be noticed up to kDepthCheckInterval calls late.
        EXPECT_GT(depth, kMaxCallDepth - 10);
        EXPECT_LE(depth, kMaxCallDepth + kDepthCheckInterval);
        ASSERT_FALSE(cap.lines().empty());
        // Lua's message comes first on every road; named calls add their own line after it.
        const std::string& line = cap.lines()[0].text;
        EXPECT_NE(line.find("stack overflow"), std::string::npos) << line;
        // A listing of the frames on the stack would not fit in this length.
        EXPECT_LT(line.size(), 200u) << line;
        EXPECT_EQ(lua_gettop(L), top);
    }
    // Again no tail call, so each step takes a frame. Counting down from kMaxCallDepth - 20 makes
    // kMaxCallDepth - 19 nested calls, the one for n == 0 included, and leaves room for the chunk
    // around them.
    test::Run("function rr_count(n) if n == 0 then return 0 end return rr_count(n - 1) + 1 end\n"
              "rr_counted = rr_count(" + std::to_string(kMaxCallDepth - 20) + ")");
    EXPECT_EQ(test::Number("rr_counted"), kMaxCallDepth - 20);
    test::Run("rr_widget = nil");
}

TEST_F(ScriptEngineTest, ValueCallsReturnTheFirstResultOrFail)
{
    test::Run("function vc_add(a, b) return a + b end\n"
              "vc_obj = {base = 10}\n"
              "function vc_obj:plus(n) return self.base + n end");
    auto sum = wf::script::CallGlobalValue(L, "vc_add", 2, 3.5);
    ASSERT_TRUE(sum.ok());
    EXPECT_EQ(luabind::object_cast<double>(sum.value), 5.5);

    luabind::object obj = luabind::globals(L)["vc_obj"];
    // The object itself is passed as self, so plus finds base: 10 + 5 gives 15.
    auto plus = wf::script::CallMethodValue(obj, "plus", 5);
    ASSERT_TRUE(plus.ok());
    EXPECT_EQ(luabind::object_cast<int>(plus.value), 15);

    test::LogCapture cap(4);
    auto missing = wf::script::CallMethodValue(obj, "minus", 5);
    // The failure reaches the caller as a status. Only Lua's message is logged, without the
    // closing line that CallGlobal adds.
    EXPECT_EQ(missing.status, wf::script::CallStatus::kLuaError);
    // A failed call may leave the value empty or nil. Validity is asked first, because an empty
    // luabind object belongs to no state that could tell its type.
    EXPECT_FALSE(missing.value.is_valid() && luabind::type(missing.value) != LUA_TNIL);
    EXPECT_EQ(texts(cap), (Lines{"attempt to call a nil value (method 'minus')"}));
}

// DoFile reads from the file system's root: a temporary folder here.
class ScriptFileTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        // Read before setRoot replaces it, so that TearDown can give it back.
        savedRoot = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(dir.path());
    }
    void TearDown() override
    {
        // A mounted archive is read in place of the files on disk, so one left open would serve
        // its scripts to the tests that follow.
        ph::FileSystem::instance()->closeArchive();
        ph::FileSystem::instance()->setRoot(savedRoot);
        ScriptEngineTest::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
        // Names such as data/scripts/ok.lua need their folders first, because opening a file for
        // writing does not create them.
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        dir.write(name, text);
    }

    test::TempDir dir;
    std::string savedRoot;
};

TEST_F(ScriptFileTest, RunsFilesAndLogsFailuresWithTheFilePrefix)
{
    write("data/scripts/ok.lua", "df_ok = (df_ok or 0) + 1");
    write("data/scripts/syntax.lua", "df = = 1");
    write("data/scripts/raise.lua", "error('file failed', 0)");

    struct Case {
        // A case gives just the start of the line, because the rest may hold the temporary
        // folder's path or Lua's own wording.
        const char* path;
        bool ok;
        const char* lineStart;  // null: no line
    };
    const Case cases[] = {
        {"data/scripts/ok.lua", true, nullptr},
        // Paths written for Windows: '\' and any case.
        {"Data\\Scripts\\OK.lua", true, nullptr},
        {"data/scripts/none.lua", false, "Lua do file error:\ncannot open "},
        {"data/scripts/syntax.lua", false, "Lua do file error:\n"},
        {"data/scripts/raise.lua", false, "Lua do file error:\nfile failed"},
    };
    for (const Case& c : cases) {
        test::LogCapture cap(4);
        EXPECT_EQ(ScriptEngine::DoFile(c.path), c.ok) << c.path;
        if (!c.lineStart) {
            EXPECT_TRUE(cap.lines().empty()) << cap.joined();
        } else {
            ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
            // rfind with position 0 can match at the very start only, which makes it a test for a
            // prefix.
            EXPECT_EQ(cap.lines()[0].text.rfind(c.lineStart, 0), 0u) << cap.lines()[0].text;
        }
        EXPECT_EQ(lua_gettop(L), top) << c.path;
    }
    // The plain path and the Windows spelling each ran ok.lua once, so both led to the same file.
    EXPECT_EQ(test::Number("df_ok"), 2);
}

TEST_F(ScriptFileTest, ExtendsThePackagePathOnce)
{
    write("data/scripts/ok.lua", "");
    write("data/scripts/animations/anim_mod.lua", "return {name = 'anim'}");
    ASSERT_TRUE(ScriptEngine::DoFile("data/scripts/ok.lua"));
    // The second run is the point of the test: it must find the entry already there and add no
    // other.
    ASSERT_TRUE(ScriptEngine::DoFile("data/scripts/ok.lua"));
    // Splits package.path at the semicolons and counts the entries with the expected ending. sub
    // takes the tail of an entry and == compares it literally, so the '?' and the dots need no
    // escaping as they would in a Lua pattern.
    test::Run("local n = 0\n"
              "for entry in package.path:gmatch('[^;]+') do\n"
              "  if entry:sub(-#'/data/scripts/animations/?.lua') == '/data/scripts/animations/?.lua' then n = n + 1 end\n"
              "end\n"
              "pp_entries = n\n"
              "pp_last = package.path:match('[^;]+$')");
    EXPECT_EQ(test::Number("pp_entries"), 1);
    const std::string last = test::String("pp_last");
    // 30 is the length of "/data/scripts/animations/?.lua". What comes before it depends on the
    // temporary folder.
    EXPECT_EQ(last.substr(last.size() - 30), "/data/scripts/animations/?.lua");
}

// Writes an archive with one deflated entry. The function returns void because the ASSERT macros
// leave it with a bare return. minizip writes the archive's directory in zipClose, so the file
// cannot be opened as an archive until this has returned.
void writeZip(const std::string& path, const std::string& name, const std::string& bytes)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK);
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
}

// With an archive mounted, scripts come from it and run as string chunks.
TEST_F(ScriptFileTest, ReadsScriptsFromAMountedArchive)
{
    // The same name exists on disk with another value, so df_packed tells which of the two was
    // read.
    write("data/scripts/packed.lua", "df_packed = 'disk'");
    writeZip(dir.file("pack.zip"), "data/scripts/packed.lua", "df_packed = 'archive'");
    ASSERT_TRUE(ph::FileSystem::instance()->openArchive("pack.zip", "", false));

    EXPECT_TRUE(ScriptEngine::DoFile("data/scripts/packed.lua"));
    EXPECT_EQ(test::String("df_packed"), "archive");

    test::LogCapture cap(4);
    // A script missing from the archive makes DoFile return false with no "Lua do" line, whereas a
    // file missing on disk is logged with the file prefix.
    EXPECT_FALSE(ScriptEngine::DoFile("data/scripts/absent.lua"));
    EXPECT_EQ(cap.count("Lua do"), 0) << cap.joined();
}

TEST_F(ScriptFileTest, ArchivedScriptErrorsUseTheStringPrefix)
{
    writeZip(dir.file("bad.zip"), "data/scripts/bad.lua", "error('packed failure', 0)");
    ASSERT_TRUE(ph::FileSystem::instance()->openArchive("bad.zip", "", false));
    test::LogCapture cap(4);
    EXPECT_FALSE(ScriptEngine::DoFile("data/scripts/bad.lua"));
    // The script ran as a string chunk, so its error carries the string prefix although DoFile was
    // called.
    EXPECT_EQ(texts(cap), (Lines{"Lua do string error:\npacked failure"}));
}


// Scripts load as text only: a precompiled chunk is refused on every road
// that loads one, and text chunks still load there with their arguments.
class TextOnlyTest : public ScriptFileTest {
protected:
    void SetUp() override
    {
        ScriptFileTest::SetUp();
        // The long brackets take the path without escapes. The path is joined directly to
        // 'data/scripts', so dir.path() has to end with a separator. package.path is cut down to
        // the test's folder, so require looks for Lua files nowhere else, and pieces gives load
        // its source through a reader function.
        test::Run("tc_dir = [[" + dir.path() + "]]\n"
                  "tc_path = package.path\n"
                  "package.path = tc_dir .. 'data/scripts/?.lua'\n"
                  "tc_bin = string.dump(function() return 7 end)\n"
                  "function tc_save(name, bytes)\n"
                  "  local f = assert(io.open(tc_dir .. name, 'wb')) f:write(bytes) f:close()\n"
                  "end\n"
                  "function P(name) return tc_dir .. 'data/scripts/' .. name end\n"
                  "function pieces(s) local done = false\n"
                  "  return function() if done then return nil end done = true return s end\n"
                  "end\n"
                  "function tc_try(f)\n"
                  "  local ok, a, b = pcall(f)\n"
                  "  if not ok then return 'error: ' .. tostring(a) end\n"
                  "  if a == nil then return 'nil: ' .. tostring(b) end\n"
                  "  return 'value: ' .. tostring(a)\n"
                  "end");
        write("data/scripts/text.lua", "return 7");
        write("data/scripts/env.lua", "return x");
        write("data/scripts/textmod.lua", "return {seven = 7}");
        // Must follow the writes above: they create data/scripts, and io.open would fail without
        // that folder.
        test::Run("tc_save('data/scripts/bin.lua', tc_bin) tc_save('data/scripts/binmod.lua', tc_bin)");
    }
    void TearDown() override
    {
        // require caches modules in package.loaded, so an entry left there would let a later test
        // pass without reading its file. tc_path brings back the search path saved in SetUp.
        test::Run("package.path = tc_path package.loaded.textmod = nil package.loaded.binmod = nil");
        ScriptFileTest::TearDown();
    }
    // What `expression` gives, through tc_try.
    std::string outcome(const std::string& expression)
    {
        // The expression runs inside a function so that pcall also covers errors raised while it
        // is evaluated. dofile and require raise on failure, whereas load and loadfile return nil
        // and a message; tc_try keeps the message either way, behind "error: " or "nil: ".
        test::Run("tc_result = tc_try(function() return " + expression + " end)");
        return test::String("tc_result");
    }
};

TEST_F(TextOnlyTest, EveryLuaRoadRefusesBinaryChunksAndLoadsText)
{
    struct Road {
        const char* text;    // must give 7
        const char* binary;  // must be refused
    };
    // Two binary cases ask for mode 'b', which in plain Lua permits binary chunks, and must be
    // refused all the same. The text cases with {x = 7} show that the mode and environment
    // arguments still get through, since their chunks return x.
    const Road roads[] = {
        {"dofile(P'text.lua')", "dofile(P'bin.lua')"},
        {"loadfile(P'text.lua')()", "loadfile(P'bin.lua')"},
        {"loadfile(P'env.lua', 't', {x = 7})()", "loadfile(P'bin.lua', 'b')"},
        {"load('return 7')()", "load(tc_bin)"},
        {"load('return x', 'c', 't', {x = 7})()", "load(tc_bin, 'c', 'b')"},
        {"load(pieces('return 7'))()", "load(pieces(tc_bin))"},
        {"loadstring('return 7')()", "loadstring(tc_bin)"},
        {"require('textmod').seven", "require('binmod')"},
    };
    for (const Road& road : roads) {
        EXPECT_EQ(outcome(road.text), "value: 7") << road.text;
        const std::string refused = outcome(road.binary);
        // Each road puts its own prefix or file name around the refusal, so only the common part
        // is looked for.
        EXPECT_NE(refused.find("attempt to load a binary chunk"), std::string::npos) << road.binary << ": " << refused;
    }
    // The file roads name the file.
    EXPECT_NE(outcome("dofile(P'bin.lua')").find("bin.lua: attempt"), std::string::npos);
    // require gives its caller the module's name, but the message has to name the file behind it.
    EXPECT_NE(outcome("require('binmod')").find("binmod.lua"), std::string::npos);
}

TEST_F(TextOnlyTest, DoFileRefusesBinaryChunksOnDiskAndInArchives)
{
    {
        test::LogCapture cap(4);
        EXPECT_FALSE(ScriptEngine::DoFile("data/scripts/bin.lua"));
        ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
        // On disk the script is loaded as a file, so the line has the file prefix and the file's
        // name.
        EXPECT_EQ(cap.lines()[0].text.rfind("Lua do file error:\n", 0), 0u) << cap.lines()[0].text;
        EXPECT_NE(cap.lines()[0].text.find("bin.lua: attempt to load a binary chunk"), std::string::npos)
            << cap.lines()[0].text;
    }
    test::Run("tc_bytes = tc_bin");
    // The same bytes now come from an archive and are loaded from memory, so the refusal has to
    // hold there too. It must be logged once.
    writeZip(dir.file("bin.zip"), "data/scripts/packed.lua", test::String("tc_bytes"));
    ASSERT_TRUE(ph::FileSystem::instance()->openArchive("bin.zip", "", false));
    test::LogCapture cap(4);
    EXPECT_FALSE(ScriptEngine::DoFile("data/scripts/packed.lua"));
    EXPECT_EQ(cap.count("attempt to load a binary chunk"), 1) << cap.joined();
}

// Lua opens a file to see whether it is there: a FIFO would hold the script
// until something writes to it (the alarm turns that into a failure), and a
// folder is no script either.
TEST_F(TextOnlyTest, FileRoadsRefuseWhatIsNotARegularFile)
{
    // Both names end in .lua so that the '?.lua' entry of package.path leads require to them.
    ASSERT_EQ(::mkfifo(dir.file("data/scripts/pipe.lua").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("data/scripts/folder.lua").c_str(), 0700), 0);
    ::alarm(10);
    const char* roads[] = {"dofile(P'pipe.lua')", "loadfile(P'pipe.lua')", "require('pipe')",
                           "dofile(P'folder.lua')", "require('folder')"};
    for (const char* road : roads) {
        const std::string refused = outcome(road);
        // Two answers count as a refusal. The roads given a path say that it is not a regular
        // file, while require may pass over such an entry and report the module as not found.
        const bool named = refused.find("not a regular file") != std::string::npos ||
                           refused.find("module 'pipe' not found") != std::string::npos ||
                           refused.find("module 'folder' not found") != std::string::npos;
        EXPECT_TRUE(named) << road << ": " << refused;
    }
    EXPECT_EQ(outcome("package.searchpath('pipe', package.path)").rfind("nil: ", 0), 0u);
    // The counterpart to the pipe: an ordinary file in the same folder is still found and its path
    // returned.
    EXPECT_EQ(outcome("package.searchpath('text', package.path)"), "value: " + dir.file("data/scripts/text.lua"));
    // require searches with its own function, as Lua's does: one a script put
    // in package.searchpath cannot hand it no name (which would read standard
    // input) or a name it never checked.
    test::Run("tc_searchpath = package.searchpath\n"
              "package.searchpath = function() return true end");
    // No such module exists. If require used the replaced function, it would take the answer true
    // for a find, and the message below would not appear.
    const std::string replaced = outcome("require('nothing')");
    test::Run("package.searchpath = tc_searchpath");
    EXPECT_NE(replaced.find("module 'nothing' not found"), std::string::npos) << replaced;
    ::alarm(0);
}

// A damaged precompiled chunk, which Lua would run without a check: refused on
// each road before anything runs (the process survives to exit normally).
TEST_F(TextOnlyTest, DamagedBinaryChunksAreRefusedBeforeTheyRun)
{
    // The child runs the test again from its start rather than forking this
    // process, whose logging has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first instruction becomes a jump far past the function's code.
    test::Run("local b = tc_bin\n"
              "local jump = string.char(0x17, 0xC0, 0xFF, 0xFF)\n"
              "tc_damaged = b:sub(1, 33) .. jump .. b:sub(38)\n"
              "tc_save('data/scripts/damaged.lua', tc_damaged)");
    // The child exits with 0 only if DoFile failed and both Lua roads named a binary chunk. A
    // crash ends it by a signal, which ExitedWithCode does not accept. std::_Exit leaves at once,
    // without destructors or exit handlers, so the status depends on the three results alone.
    EXPECT_EXIT(
        {
            test::LogCapture cap(4);
            const bool ran = ScriptEngine::DoFile("data/scripts/damaged.lua");
            const std::string loaded = outcome("load(tc_damaged)");
            const std::string done = outcome("dofile(P'damaged.lua')");
            const bool refused = loaded.find("binary chunk") != std::string::npos &&
                                 done.find("binary chunk") != std::string::npos;
            std::_Exit(!ran && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
