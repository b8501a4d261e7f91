// The application's and the console's script interfaces, on the process's Lua
// state with every binding of the program registered, and one application
// object (no window) for the whole suite.
#include "framework/lua/LuaHolder.h"

#include "app/lua/EntryBindings.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/FileSystem.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Application.h"
#include "framework/application/Console.h"
#include "framework/lua/ScriptCall.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The application and the Lua state live for the whole suite, so whatever a test sets stays for
// the next one. Tests therefore clear or overwrite what they leave behind, such as globals, the
// file system root and the stop request.
class AppScript : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The bindings must be in place before a script calls any of their functions.
        RegisterGameBindings(ScriptEngine::GetState());
        app = new wf::Application;
        app->SetDesignSize(1280, 720);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        wf::Console::DestroyMainConsole();
    }

    void SetUp() override { L = ScriptEngine::GetState(); }

    // One script callback, in its own pool; false when the chunk failed.
    bool run(const std::string& code)
    {
        // Objects the script leaves to autorelease are let go when run returns, so a test should
        // read results kept in Lua globals.
        ph::AutoreleasePool pool;
        return ScriptEngine::DoString(code.c_str());
    }
    luabind::object global(const char* name) { return luabind::globals(L)[name]; }
    template <class T>
    T field(const char* table, const char* key)
    {
        // The caller picks the C++ type, since a Lua number may be wanted as a float for a width
        // or as an int for a line count.
        return luabind::object_cast<T>(global(table)[key]);
    }

    static wf::Application* app;
    lua_State* L = nullptr;
};

wf::Application* AppScript::app = nullptr;

TEST_F(AppScript, ApplicationFunctionsAnswerFromTheApplication)
{
    // One chunk gathers the answers in a table, which C++ then reads field by field. The calls on
    // its last line store nothing; the screen effect is checked on the application itself.
    ASSERT_TRUE(run("local app = GetApplication()\n"
                    "r = { same = (app == GetApplication()),\n"
                    "  width = app:GetScreenWidth(), height = app:GetScreenHeight(),\n"
                    "  scaleX = app:GetScale().x, full = app:IsFullScreen(), language = app:getAppLanguage(),\n"
                    "  opengl = IsOpenGL(), maskIsNil = (SetMaskStencil(true) == nil),\n"
                    "  animIsNil = (GetAnimForScreenEffect(3) == nil), mouseX = GetMousePosX(),\n"
                    "  lines = app:GetLinesXmlApp(), text = app:GetStringFromXmlApp('hello', 'EN') }\n"
                    "SetScreenEffect(7) SetScreenExeption(2) GetMaskStencilSpriteEl(CreateSprite())"));
    EXPECT_TRUE(field<bool>("r", "same"));
    // The size is the design size given in SetUpTestSuite, as no window exists to supply another.
    EXPECT_EQ(field<float>("r", "width"), 1280.0f);
    EXPECT_EQ(field<float>("r", "height"), 720.0f);
    EXPECT_EQ(field<float>("r", "scaleX"), 1.0f);
    EXPECT_TRUE(field<bool>("r", "full"));
    EXPECT_EQ(field<std::string>("r", "language"), "EN");
    EXPECT_FALSE(field<bool>("r", "opengl"));
    EXPECT_TRUE(field<bool>("r", "maskIsNil"));
    EXPECT_TRUE(field<bool>("r", "animIsNil"));
    EXPECT_EQ(field<float>("r", "mouseX"), 0.0f);
    // No texts document has been loaded yet, so there are no lines and a lookup answers with the
    // marker text instead of failing.
    EXPECT_EQ(field<int>("r", "lines"), 0);
    EXPECT_EQ(field<std::string>("r", "text"), "INVALID_XML_FILE");
    // Set by the script and read from C++, which shows that both sides reach the same application.
    EXPECT_EQ(app->GetScreenEffect(), 7);
    EXPECT_TRUE(app->GetMaskStencil());
    run("r = nil");
}

TEST_F(AppScript, DoFileRunsAScriptAndReportsAMissingOne)
{
    test::TempDir dir;
    dir.write("extra.lua", "extraRan = 42");
    ph::FileSystem::instance()->setRoot(dir.path());
    test::LogCapture cap(0);
    // A missing file makes DoFile return false without raising an error, so the chunk runs to its
    // end and run still succeeds.
    ASSERT_TRUE(run("okRun = DoFile('extra.lua') missingRun = DoFile('nothing/here.lua')"));
    EXPECT_TRUE(luabind::object_cast<bool>(global("okRun")));
    EXPECT_EQ(luabind::object_cast<int>(global("extraRan")), 42);
    EXPECT_FALSE(luabind::object_cast<bool>(global("missingRun")));
    EXPECT_TRUE(cap.contains("Lua do file error:"));
    // The file system is one shared instance, so a root left on this test's directory would carry
    // over into later tests.
    ph::FileSystem::instance()->setRoot("");
}

TEST_F(AppScript, TextsDocumentLookups)
{
    test::TempDir dir;
    // The XML comment between the entries must not be counted: the document has two lines, not
    // three. The second entry has no DE text on purpose.
    dir.write("texts.xml",
              "<Texts><Text Id='hello' EN='Hello' DE='Hallo'/><!-- note --><Text Id='bye' EN='Bye'/></Texts>");
    dir.write("broken.xml", "<Texts><Text Id='x'");
    ph::FileSystem::instance()->setRoot(dir.path());
    // The last two cases differ: a known id without the language gives a marker with the id, while
    // an unknown id gives the id after a dollar sign.
    struct Case {
        const char* id;
        const char* language;
        const char* expected;
    } cases[] = {
        {"hello", "DE", "Hallo"}, {"bye", "EN", "Bye"}, {"bye", "DE", "NO_LACALIZATION|bye"}, {"gone", "EN", "$gone"},
    };
    app->SetTextsXmlApp("texts.xml");
    EXPECT_EQ(app->GetLinesXmlApp(), 2);
    for (const Case& c : cases) {
        ASSERT_TRUE(run(std::string("t = GetApplication():GetStringFromXmlApp('") + c.id + "', '" + c.language + "')"));
        EXPECT_EQ(luabind::object_cast<std::string>(global("t")), c.expected) << c.id << " " << c.language;
    }
    // A document that fails to parse replaces the good one, so the texts found a moment ago are no
    // longer there.
    ASSERT_TRUE(run("GetApplication():SetTextsXmlApp('broken.xml')"));
    EXPECT_EQ(app->GetLinesXmlApp(), 0);
    EXPECT_EQ(app->GetStringFromXmlApp("hello", "EN"), "INVALID_XML_FILE");
    // Names are looked up as the other files are; a folder is no document.
    ASSERT_EQ(system(("mkdir -p '" + dir.file("folder") + "'").c_str()), 0);
    // The good name comes first, so the empty name after it must bring the count from 2 back to 0.
    // Its capitals differ from the file's own name, which must not matter.
    for (const char* path : {"TEXTS.XML", "", "folder", "missing.xml"}) {
        app->SetTextsXmlApp(path);
        EXPECT_EQ(app->GetLinesXmlApp(), std::string(path) == "TEXTS.XML" ? 2 : 0) << path;
    }
    ph::FileSystem::instance()->setRoot("");
}

// A pointer position no screen has, which the system would convert to an int,
// is the script's error naming the call and the value; others pass.
TEST_F(AppScript, SetMousePosRefusesPositionsNoScreenHas)
{
    // The first message stops after "x is " because the text printed for not-a-number differs
    // between platforms, some adding a sign.
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"SetMousePos(0/0, 10)", "SetMousePos: x is "},
        {"SetMousePos(10, 1/0)", "SetMousePos: y is inf"},
        {"SetMousePos(-1/0, 10)", "SetMousePos: x is -inf"},
        {"SetMousePos(1e30, 10)", "SetMousePos: x is 1e+30"},
        {"SetMousePos(10, -3e9)", "SetMousePos: y is -3e+09"},
    };
    for (const auto& c : cases) {
        // pcall catches the error inside the script, so the chunk itself succeeds and leaves the
        // outcome in ok and err.
        ASSERT_TRUE(run(std::string("ok, err = pcall(function() ") + c.call + " end)"));
        EXPECT_FALSE(luabind::object_cast<bool>(global("ok"))) << c.call;
        // The type is checked before the cast, so a call that wrongly succeeds gives an empty text
        // and a readable failure for that case.
        const std::string error = luabind::type(global("err")) == LUA_TSTRING
                                      ? luabind::object_cast<std::string>(global("err"))
                                      : std::string();
        EXPECT_NE(error.find(c.message), std::string::npos) << c.call << ": " << error;
        EXPECT_NE(error.find("(a number from -1e+06 to 1e+06)"), std::string::npos) << c.call << ": " << error;
    }
    // The limit itself is allowed, and so are negative and fractional positions.
    ASSERT_TRUE(run("ok = pcall(SetMousePos, 1e6, -20.5)"));
    EXPECT_TRUE(luabind::object_cast<bool>(global("ok")));
    run("ok, err = nil, nil");
}

TEST_F(AppScript, PerformExitRequestsTheStop)
{
    // PerformExit only sets a request. The next ProcessFrame returns true for it and clears it,
    // which leaves the shared application without a pending stop.
    EXPECT_FALSE(app->GetRunLoop()->IsStopRequested());
    ASSERT_TRUE(run("GetApplication():PerformExit()"));
    EXPECT_TRUE(app->GetRunLoop()->IsStopRequested());
    EXPECT_TRUE(app->GetRunLoop()->ProcessFrame());
    EXPECT_FALSE(app->GetRunLoop()->IsStopRequested());
}

// Typed commands go through the built-in "ProcessConsoleCommand".
TEST_F(AppScript, ConsoleCommandsRunThroughTheScriptTable)
{
    wf::Console* console = wf::Console::GetMainConsole();
    // The first word is the command itself, so "hello world" passes "world" as words[2] and the
    // returned text becomes a console line. The other two commands cover a handler that returns
    // nothing and one that raises an error.
    ASSERT_TRUE(run("Console:Log('from a script') "
                    "ConsoleCommands.hello = function(words) return 'hi ' .. (words[2] or '?') end "
                    "ConsoleCommands.silent = function(words) end "
                    "ConsoleCommands.broken = function(words) error('bad command') end"));
    EXPECT_EQ(console->GetLines().back(), "from a script");

    struct Case {
        const char* typed;
        bool tab;
        const char* lastLine;
    } cases[] = {
        {"col", true, "calling garbage collector"},
        {"frob 1 2", false, "Command not found: 'frob 1 2'"},
        {"hello world", false, "hi world"},
        {"dropTextureCache", false, "dropping texture cahce"},
    };
    for (const Case& c : cases) {
        console->SetInputLine(c.typed);
        // Tab completes "col" to a full command name before Enter runs it; the other cases are
        // typed in full.
        if (c.tab)
            console->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, HGEK_TAB, 9));
        console->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, HGEK_ENTER, 13));
        EXPECT_EQ(console->GetLines().back(), c.lastLine) << c.typed;
    }
    // Counted before both commands, so a line added by the silent one would also be caught by the
    // loop below.
    const size_t before = console->GetLines().size();
    console->ExecuteCommand("silent");
    {
        test::LogCapture cap(0);
        console->ExecuteCommand("broken");
        EXPECT_TRUE(cap.contains("bad command"));
    }
    // Only the error's own log lines were added: no command text.
    auto line = console->GetLines().begin();
    // Below the maximum no old line has been dropped, so skipping the first "before" lines lands
    // on the first new one.
    ASSERT_LT(console->GetLines().size(), wf::Console::kMaxLines);
    std::advance(line, static_cast<long>(before));
    for (; line != console->GetLines().end(); ++line)
        EXPECT_TRUE(line->find("bad command") != std::string::npos || line->find("runtime error") != std::string::npos)
            << *line;

    // A request left over from an earlier test would make the check after "exit" pass whatever the
    // command did.
    if (app->GetRunLoop()->IsStopRequested()) {
        EXPECT_TRUE(app->GetRunLoop()->ProcessFrame());  // the stopping frame clears the request
    }
    ASSERT_FALSE(app->GetRunLoop()->IsStopRequested());
    console->ExecuteCommand("exit");
    EXPECT_EQ(console->GetLines().back(), "exiting.");
    // No frame runs after this, so the request is still set when the test ends.
    EXPECT_TRUE(app->GetRunLoop()->IsStopRequested());
}

// The console outlives every script: stray releases leave its count alone.
TEST_F(AppScript, ScriptsCannotReleaseTheConsole)
{
    wf::Console* console = wf::Console::GetMainConsole();
    // The count is compared with its value before the script, so the test does not depend on how
    // many references exist at the start.
    const int count = console->GetCount();
    test::LogCapture cap(1);
    ASSERT_TRUE(run("Console:Release() Console:Release() Console:Autorelease()"));
    EXPECT_EQ(console->GetCount(), count);
    // Each of the three calls must be refused and logged, Autorelease as well as Release.
    EXPECT_EQ(cap.count("never released by scripts"), 3);
}

// A drag followed by a script is still going when the application ends (the
// suite's teardown deletes it): its callbacks go before the Lua state closes,
// which the sanitizer build and valgrind would otherwise catch.
TEST_F(AppScript, TrackingCallbacksFromScriptsStartAtOnce)
{
    ASSERT_TRUE(run("tracked = 0 function onTrackMove(p) tracked = tracked + 1 end"));
    wf::PointCallback* move = wf::NewScriptInvocationArg<ph::Vector<float>>(global("onTrackMove"));
    app->TrackMouse(move, nullptr);
    // The application holds its own reference while it tracks, so the test gives up the one it got
    // on creation.
    move->Release();
    EXPECT_TRUE(app->IsTrackingMouse());
    // No mouse event has been sent, so the single call comes from TrackMouse itself.
    EXPECT_EQ(luabind::object_cast<int>(global("tracked")), 1);
}

// Without a frame loop to wait in, the block cannot be confirmed: it tells where
// it was asked for and gives up instead of hanging.
TEST_F(AppScript, BlockExecutionNamesTheCallersPlace)
{
    wf::Console* console = wf::Console::GetMainConsole();
    test::TempDir dir;
    // The call stands on the third line, after a comment and a blank line, which is where the
    // "line: 3" expected below comes from.
    dir.write("block.lua", "-- waits for the user\n\nConsole:BlockExecution()\n");
    ph::FileSystem::instance()->setRoot(dir.path());
    ASSERT_TRUE(run("DoFile('block.lua')"));
    ph::FileSystem::instance()->setRoot("");
    const ph::string& line = console->GetLines().back();
    // Lua puts "@" before the name of a chunk that comes from a file; the rest is the full path,
    // not the short name given to DoFile.
    EXPECT_EQ(line, "Script execution blocked at @" + dir.file("block.lua") + " line: 3. Continue?");
    EXPECT_FALSE(console->IsBlocked());
    // The quit state does not belong to one loop object, so it is cleared here to keep it from
    // reaching later tests.
    wf::RunLoop::ClearQuit();
}

}  // namespace
