#include "framework/lua/LuaHolder.h"

#include "TestBindings.h"

#include "foundation/FileSystem.h"
#include "framework/ScriptEngine.h"
#include "framework/lua/ScriptCall.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>

#include <string>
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
        ASSERT_NE(L, nullptr);
        test::RegisterAll(L);
        top = lua_gettop(L);
    }
    void TearDown() override { EXPECT_EQ(lua_gettop(L), top); }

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
    const Case cases[] = {
        {"", true, {}},
        {"ds_value = 41 + 1", true, {}},
        {"return 1, 2, 3", true, {}},
        {"ds_y = = 2", false, {"Lua do string error:\n[string \"ds_y = = 2\"]:1: unexpected symbol near '='"}},
        {"error('kaboom')", false, {"Lua do string error:\n[string \"error('kaboom')\"]:1: kaboom"}},
        // An error value that is neither a string nor a number has no text.
        {"error({})", false, {"Lua do string error:\n"}},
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
        {"cg_missing", {"attempt to call a nil value", "script call function cg_missing runtime error"}},
        {"cg_false", {"attempt to call a boolean value", "script call function cg_false runtime error"}},
        {"cg_raise", {"bad thing", "script call function cg_raise runtime error"}},
        {"cg_table", {"", "script call function cg_table runtime error"}},
    };
    for (const Case& c : cases) {
        test::LogCapture cap(4);
        ScriptEngine::CallGlobal(c.name);
        EXPECT_EQ(texts(cap), c.lines) << c.name;
        EXPECT_EQ(lua_gettop(L), top) << c.name;
    }
    EXPECT_EQ(test::Number("cg_calls"), 1);
}

TEST_F(ScriptEngineTest, CallGlobalPassesEngineObjectsAndTheKeyCode)
{
    test::Run("function cg_seen(w) cg_name = w:GetName() end\n"
              "function cg_key(w, k) cg_keyed = w:GetName() .. ':' .. k end\n"
              "function cg_key_fails(w, k) error('no key ' .. k, 0) end");
    ph::Pointer<test::Widget> w(new test::Widget("wid"));
    w->Release();
    // Passed as a plain engine object, it arrives with its registered class.
    ScriptEngine::CallGlobal("cg_seen", static_cast<ph::RefCounter*>(w.get()));
    EXPECT_EQ(test::String("cg_name"), "wid");
    ScriptEngine::CallGlobal("cg_key", w.get(), 27);
    EXPECT_EQ(test::String("cg_keyed"), "wid:27");
    EXPECT_EQ(w->GetCount(), 1);  // Lua held no reference

    test::LogCapture cap(4);
    ScriptEngine::CallGlobal("cg_key_fails", w.get(), 13);
    EXPECT_EQ(texts(cap), (Lines{"no key 13", "script call function cg_key_fails cast runtime error"}));
}

TEST_F(ScriptEngineTest, CallsForTextAndObjectResults)
{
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
    const TextCase textCases[] = {
        {"fr_text", true, "console:help", {}},
        {"fr_number", true, "42", {}},
        {"fr_nothing", true, "", {}},
        {"fr_raise", false, "", {"no answer", "script call function fr_raise runtime error"}},
        {"fr_missing", false, "", {"attempt to call a nil value", "script call function fr_missing runtime error"}},
    };
    for (const TextCase& c : textCases) {
        test::LogCapture cap(4);
        std::string text = "stale";
        EXPECT_EQ(ScriptEngine::CallGlobalForText(c.name, {w.get(), "help"}, text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(texts(cap), c.lines) << c.name;
    }

    luabind::object made = luabind::globals(L)["fr_widget"];
    EXPECT_EQ(ScriptEngine::CallGlobalForObject("fr_object", {}),
              static_cast<ph::RefCounter*>(luabind::object_cast<test::Widget*>(made)));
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
        EXPECT_NE(cap.lines()[0].text.find("undeclared cg_undeclared"), std::string::npos);
        EXPECT_EQ(cap.lines()[1].text, "script call function cg_undeclared runtime error");
    }
    test::Run("setmetatable(_G, nil)");
}

TEST_F(ScriptEngineTest, ErrorMessageIsTextOfStringsAndNumbersOnly)
{
    lua_pushnumber(L, 42);
    EXPECT_EQ(ScriptEngine::GetErrorMessage(L), "42");
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);  // not converted in place
    lua_pushstring(L, "text");
    EXPECT_EQ(ScriptEngine::GetErrorMessage(L), "text");
    lua_newtable(L);
    EXPECT_EQ(ScriptEngine::GetErrorMessage(L), "");
    lua_pop(L, 3);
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
    auto plus = wf::script::CallMethodValue(obj, "plus", 5);
    ASSERT_TRUE(plus.ok());
    EXPECT_EQ(luabind::object_cast<int>(plus.value), 15);

    test::LogCapture cap(4);
    auto missing = wf::script::CallMethodValue(obj, "minus", 5);
    EXPECT_EQ(missing.status, wf::script::CallStatus::kLuaError);
    EXPECT_FALSE(missing.value.is_valid() && luabind::type(missing.value) != LUA_TNIL);
    EXPECT_EQ(texts(cap), (Lines{"attempt to call a nil value"}));
}

// DoFile reads from the file system's root: a temporary folder here.
class ScriptFileTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        savedRoot = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(dir.path());
    }
    void TearDown() override
    {
        ph::FileSystem::instance()->closeArchive();
        ph::FileSystem::instance()->setRoot(savedRoot);
        ScriptEngineTest::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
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
            EXPECT_EQ(cap.lines()[0].text.rfind(c.lineStart, 0), 0u) << cap.lines()[0].text;
        }
        EXPECT_EQ(lua_gettop(L), top) << c.path;
    }
    EXPECT_EQ(test::Number("df_ok"), 2);
}

TEST_F(ScriptFileTest, ExtendsThePackagePathOnce)
{
    write("data/scripts/ok.lua", "");
    write("data/scripts/animations/anim_mod.lua", "return {name = 'anim'}");
    ASSERT_TRUE(ScriptEngine::DoFile("data/scripts/ok.lua"));
    ASSERT_TRUE(ScriptEngine::DoFile("data/scripts/ok.lua"));
    test::Run("local n = 0\n"
              "for entry in package.path:gmatch('[^;]+') do\n"
              "  if entry:sub(-#'/data/scripts/animations/?.lua') == '/data/scripts/animations/?.lua' then n = n + 1 end\n"
              "end\n"
              "pp_entries = n\n"
              "pp_last = package.path:match('[^;]+$')");
    EXPECT_EQ(test::Number("pp_entries"), 1);
    const std::string last = test::String("pp_last");
    EXPECT_EQ(last.substr(last.size() - 30), "/data/scripts/animations/?.lua");
}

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
    write("data/scripts/packed.lua", "df_packed = 'disk'");
    writeZip(dir.file("pack.zip"), "data/scripts/packed.lua", "df_packed = 'archive'");
    ASSERT_TRUE(ph::FileSystem::instance()->openArchive("pack.zip", "", false));

    EXPECT_TRUE(ScriptEngine::DoFile("data/scripts/packed.lua"));
    EXPECT_EQ(test::String("df_packed"), "archive");

    test::LogCapture cap(4);
    EXPECT_FALSE(ScriptEngine::DoFile("data/scripts/absent.lua"));
    EXPECT_EQ(cap.count("Lua do"), 0) << cap.joined();
}

TEST_F(ScriptFileTest, ArchivedScriptErrorsUseTheStringPrefix)
{
    writeZip(dir.file("bad.zip"), "data/scripts/bad.lua", "error('packed failure', 0)");
    ASSERT_TRUE(ph::FileSystem::instance()->openArchive("bad.zip", "", false));
    test::LogCapture cap(4);
    EXPECT_FALSE(ScriptEngine::DoFile("data/scripts/bad.lua"));
    EXPECT_EQ(texts(cap), (Lines{"Lua do string error:\npacked failure"}));
}

}  // namespace
