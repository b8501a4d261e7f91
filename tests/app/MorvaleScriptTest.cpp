// The game application's script side: every name of the registration list, the
// command-line globals, the game's own functions, the key hook and the credits.
#include "framework/lua/LuaHolder.h"

#include "app/MorvaleApp.h"
#include "app/widgets/GUIEffects.h"
#include "app/lua/EntryBindings.h"
#include "foundation/AutoreleasePool.h"
#include "framework/InputEvent.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Console.h"
#include "game/core/ScreenStack.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs against one application shared by the suite and one script state, so globals set by a test
// remain for the next unless they are reset.
class MorvaleScript : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterGameBindings(ScriptEngine::GetState());
        app = new MorvaleApp;
    }
    static void TearDownTestSuite()
    {
        {
            // Objects autoreleased while the application is destroyed are released at this brace,
            // before the main console goes.
            ph::AutoreleasePool pool;
            delete app;
        }
        app = nullptr;
        wf::Console::DestroyMainConsole();
    }

    void SetUp() override
    {
        L = ScriptEngine::GetState();
        // Scripts report through note, which stores texts in order. The list is replaced for each
        // test because the state outlives it.
        run("calls = {}  function note(s) calls[#calls + 1] = tostring(s) end");
    }
    void TearDown() override
    {
        {
            // The pool closes before the collection below, so references handed over by the stack
            // are already gone when Lua finalizes its wrappers.
            ph::AutoreleasePool pool;
            app->getMainScreenStack()->Clear();
        }
        run("collectgarbage()");
    }

    // Runs a chunk that is expected to succeed, with the captured log in the failure message. The
    // pool ends with the call: an object the script autoreleased survives only if something else
    // holds it, such as the screen stack.
    void run(const std::string& code)
    {
        ph::AutoreleasePool pool;
        test::LogCapture cap(0);
        EXPECT_TRUE(ScriptEngine::DoString(code.c_str())) << code << "\n" << cap.joined();
    }
    // Gives a value as text, by way of a global because a chunk returns nothing here. Nil and
    // booleans come back as words, so "nil" is an ordinary result to compare with.
    std::string eval(const std::string& expression)
    {
        run("evalText = tostring(" + expression + ")");
        return luabind::object_cast<std::string>(luabind::globals(L)["evalText"]);
    }
    // The noted texts joined by commas, or an empty text if there are none.
    std::string calls() { return eval("table.concat(calls, ',')"); }

    static MorvaleApp* app;
    lua_State* L = nullptr;
};

// Created in SetUpTestSuite and deleted in TearDownTestSuite, so it is valid for the length of any
// test.
MorvaleApp* MorvaleScript::app = nullptr;

TEST_F(MorvaleScript, EveryNameOfTheRegistrationListExists)
{
    // Classes and free functions alike: a name counts as present when its global is not nil,
    // whatever its type.
    const char* const names[] = {
        "RefCounter", "Object", "CompositeObject", "Element", "Console", "ShowConsole", "ConsoleCommands",
        "Sprite", "Animation", "CreateAnimationByTextureName", "SpriteElement", "Application", "GetApplication",
        "RenderClipper", "Animator", "CompositionElement", "CompositionSequence", "Timer", "CreateTimer",
        "CreateEchoTimer", "AudioManager", "SoundElement", "VoiceElement", "AmbientElement", "GUIElement",
        "Cursor", "ParticleSystem", "MovieElement", "DistortionMesh", "WaterMesh", "GFApp", "vector_string",
        "OutputStream", "IInputStream", "MorvaleApp", "getMorvale", "isThisElement", "OpenSurveyURL",
        "FillCredits", "CreateProfileSerializer", "CreateProfileDeserializer", "Point", "Rect",
        "getElementWorldPosition", "moveElementToPath", "scaleElementTo", "angleElementTo", "opacityElementTo",
        "moveElementTo", "EventDispatcher", "Event", "ScreenStack", "BaseScreen", "Screen", "GameScreen",
        "GameObject", "Task", "KestrunePhysWorld", "CreateKestrunePhysWorld", "VSetLogLevel", "VLog",
        "BaseEffect", "PulsatingEffect", "MorvaleGUIElement", "SimpleButton", "SimpleLabel", "SimplePanel",
        "GetLocalizedString", "GetStringFromXml", "SetTextXml", "SetStringTable", "GUIControl", "ScrollView",
        "ProgressBar", "Slider", "TextField", "ListView", "wfButton", "PhysCloth", "PhysTree", "split_string",
    };
    // Gathers the absent names so that a failure lists them together and does not stop at the
    // first.
    std::vector<std::string> missing;
    luabind::object globals = luabind::globals(L);
    for (const char* name : names) {
        if (luabind::type(globals[name]) == LUA_TNIL)
            missing.push_back(name);
    }
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);

    // Classes see their bases' methods: a Lua level reaches the element, the
    // screen and the game screen, the application the game application's.
    run(R"(
        class 'Probe' (GameScreen)
        function Probe:__init(name) GameScreen.__init(self, name) end
        local p = Probe("probe")
        p:Autorelease()
        p:SetXY(3, 4)
        note(p:GetName())
        note(p:GetTask() == nil)
        note(getMorvale():getMainScreenStack() ~= nil)
    )");
    // The name comes from a base of the script's class, and a new screen has no task.
    EXPECT_EQ(calls(), "probe,true,true");
}

TEST_F(MorvaleScript, CommandLineOptionsBecomeGlobals)
{
    using Options = std::map<std::string, std::string>;
    // expected shows the four globals in a fixed order, with nil for one that was not set.
    struct Case {
        Options options;
        const char* expected;  // kill, logo, level, fullscreen
    };
    // For the music and logo options being present is enough: killmusic with "0" still gives true.
    // loadlevel wins over l when both are given. For fullscreen, "1" is true and the other texts
    // here, even "true", give false.
    const Case cases[] = {
        {{}, "nil nil nil nil"},
        {{{"killmusic", "0"}}, "true nil nil nil"},
        {{{"n", "true"}}, "nil false nil nil"},
        {{{"nologo", "true"}}, "nil false nil nil"},
        {{{"loadlevel", "hall"}, {"l", "yard"}}, "nil nil hall nil"},
        {{{"l", "42"}}, "nil nil 42/string nil"},
        {{{"fullscreen", "1"}}, "nil nil nil true"},
        {{{"fullscreen", "true"}}, "nil nil nil false"},
        {{{"fullscreen", "0"}}, "nil nil nil false"},
        {{{"fullscreen", "yes"}}, "nil nil nil false"},
        {{{"fullscreen", ""}}, "nil nil nil false"},
    };
    for (const Case& c : cases) {
        // An absent option leaves its global untouched, so values of the row before must be
        // cleared or they would show up in this one.
        run("_KILL_MUSIC, _START_WITH_LOGO, _START_WITH_LEVEL, _FULLSCREEN = nil, nil, nil, nil");
        PublishOptions(L, c.options);
        // A level made of digits gets "/string" appended if it is stored as a string. Without that
        // mark the number 42 and the text "42" would print alike.
        const std::string got =
            eval("tostring(_KILL_MUSIC) .. ' ' .. tostring(_START_WITH_LOGO) .. ' ' .. "
                 "(type(_START_WITH_LEVEL) == 'string' and _START_WITH_LEVEL:match('^%d+$') "
                 "and _START_WITH_LEVEL .. '/string' or tostring(_START_WITH_LEVEL)) .. ' ' .. tostring(_FULLSCREEN)");
        EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.options);
    }
}

TEST_F(MorvaleScript, GameFunctionsAnswerAsTheGameNeeds)
{
    EXPECT_EQ(eval("getMorvale() == GetApplication()"), "true");
    EXPECT_EQ(eval("getMorvale():getSecondSprite()"), "nil");
    // select('#') counts results, so this tells a function that returns nothing from one that
    // returns nil.
    EXPECT_EQ(eval("select('#', OpenSurveyURL())"), "0");
    // The table holds nine values and nil is asked separately, as a nil entry would leave a hole
    // in the list.
    run(R"(
        local screen, level = Screen("screen"), GameScreen("level")
        screen:Autorelease()
        level:Autorelease()
        local values = { 5, "text", {}, false, Point(1, 2), CreateSprite(), screen, level, getMorvale() }
        for i = 1, 9 do note(isThisElement(values[i])) end
        note(isThisElement(nil))
    )");
    // The sprite and the two screens are elements. The application is an engine object too, yet it
    // is not an element, just like the plain values and the Point.
    EXPECT_EQ(calls(), "false,false,false,false,false,true,true,true,false,false");
}

TEST_F(MorvaleScript, GameScreenIsTheFirstFromTheBottomTheScriptsAccept)
{
    // The hook notes each screen it is asked about, which reveals the order of the search.
    // Autorelease gives up the script's own reference, leaving the stack to hold the screens.
    run(R"(
        function isGameScreen(screen) note(screen:GetName()) return screen:GetName():sub(1, 5) == "level" end
        local stack = getMorvale():getMainScreenStack()
        for _, name in ipairs({"menu", "level1", "level2"}) do
            local s = Screen(name)
            s:Autorelease()
            stack:Push(s)
        end
        found = getMorvale():getGameScreen()
    )");
    EXPECT_EQ(eval("found:GetName()"), "level1");
    // The search goes up from the bottom and stops at the first yes, so level2 is not asked.
    EXPECT_EQ(calls(), "menu,level1");

    // A failing hook answers "no" for that screen and is logged.
    test::LogCapture cap(0);
    // The run's own capture is active while the error is logged, and the outer one still receives
    // the line.
    run("function isGameScreen(screen) error('broken hook') end  found = getMorvale():getGameScreen()");
    EXPECT_EQ(eval("found"), "nil");
    EXPECT_TRUE(cap.contains("broken hook")) << cap.joined();
}

// A hook that empties the stack while the search walks it: the screen found
// outlives the stack's entries for the rest of the callback, whichever class
// it is and whichever screen the hook accepts.
TEST_F(MorvaleScript, GameScreenOutlivesAHookThatEmptiesTheStack)
{
    run(R"(
        class 'Level' (Screen)
        function Level:__init(name) Screen.__init(self, name) end
        function pushScreens()
            local stack = getMorvale():getMainScreenStack()
            for _, made in ipairs({Screen("menu"), Level("level")}) do
                made:Autorelease()
                stack:Push(made)
            end
        end
    )");
    struct Case {
        const char* hook;
        const char* found;
    };
    // In the Pop row the first call, for menu, removes level from the top and answers no. The
    // search must still go on to level, although it has left the stack; that call pops menu and
    // answers yes.
    const Case cases[] = {
        {"getMorvale():getMainScreenStack():Clear() return true", "menu"},
        {"getMorvale():getMainScreenStack():Clear() return screen:GetName() == 'level'", "level"},
        {"getMorvale():getMainScreenStack():Pop() return screen:GetName() == 'level'", "level"},
        {"getMorvale():getMainScreenStack():Clear() collectgarbage() return true", "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        run(std::string("function isGameScreen(screen) ") + c.hook + " end");
        run("pushScreens()");  // the stack and the tree hold them, nothing else
        // The collection between finding and using the screen would expose a result that nothing
        // keeps alive. The last part checks that the stack really is empty.
        run(R"(
            local found = getMorvale():getGameScreen()
            collectgarbage()
            note(found:GetName() .. " " .. tostring(getMorvale():getMainScreenStack():Top()))
        )");
        EXPECT_EQ(calls(), std::string(c.found) + " nil");
        // Starts the next row with an empty list and without the screens' wrappers.
        run("calls = {} collectgarbage()");
    }
    // The script state is shared, so the hook would otherwise answer in later tests.
    run("isGameScreen = nil");
}

// A class without a script constructor, called itself or through a script
// class derived from it (whether its __init calls the base's or not), says so
// and names where its objects come from.
TEST_F(MorvaleScript, AClassWithoutAScriptConstructorSaysSoAndNamesItsFactories)
{
    struct Case {
        const char* engine;
        const char* error;  // after "<class>: " for a script class
    };
    // The text is searched for inside the message, so the RefCounter row can stop after "come from
    // " and leave the list of functions open.
    const Case cases[] = {
        {"Timer", "Timer cannot be constructed from scripts: its objects come from CreateEchoTimer or CreateTimer"},
        {"Sprite",
         "Sprite cannot be constructed from scripts: objects of classes derived from it come from "
         "CreateAnimation or CreateAnimationByTextureName"},
        {"AudioManager", "AudioManager cannot be constructed from scripts: its objects come from GetAudioManager"},
        {"RefCounter", "RefCounter cannot be constructed from scripts: objects of classes derived from it come from "},
        {"Rect", "Rect cannot be constructed from scripts: scripts receive its objects from the engine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        const std::string engine = c.engine;
        const std::string script = "Made" + engine;
        // Two script classes per engine class: one without __init, and one whose __init calls the
        // base's.
        run("class '" + script + "' (" + engine + ")\n" + "class '" + script + "Init' (" + engine + ")\n" +
            "function " + script + "Init:__init() " + engine + ".__init(self) end");
        // The array hides the fixture's calls() within this loop. The script classes expect their
        // own name in front of the engine's message.
        const std::pair<std::string, std::string> calls[] = {
            {engine + "()", c.error},
            {script + "()", script + ": " + c.error},
            {script + "Init()", script + "Init: " + c.error},
        };
        for (const auto& call : calls) {
            // pcall turns the error into values, so the chunk itself succeeds and run() does not
            // report a failure.
            run("ok, message = pcall(function() return " + call.first + " end)");
            EXPECT_EQ(eval("ok"), "false") << call.first;
            const std::string message = eval("message");
            // rfind with position 0 can match at the start alone, so this is a test for a prefix.
            // With the ":1: " below it requires the error to point at the script line that made
            // the call.
            EXPECT_EQ(message.rfind("[string \"ok, message = pcall(function() return ", 0), 0u) << message;
            EXPECT_NE(message.find("]:1: " + call.second), std::string::npos) << call.first << "\n" << message;
        }
    }
}

TEST_F(MorvaleScript, KeyDownCallsTheScriptHookOnceAndIsConsumed)
{
    // The hook returns nothing, yet OnKeyDown must answer true: whether the key is consumed does
    // not depend on the script.
    run("function onKeyDown(app, key) note(tostring(app == getMorvale()) .. ' ' .. key) end");
    EXPECT_TRUE(app->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 27)));
    EXPECT_EQ(calls(), "true 27");

    test::LogCapture cap(0);
    run("function onKeyDown(app, key) error('no keys today') end");
    // A hook that fails is logged and the key still counts as consumed.
    EXPECT_TRUE(app->OnKeyDown(wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 13)));
    EXPECT_TRUE(cap.contains("script call function onKeyDown cast runtime error")) << cap.joined();
}

TEST_F(MorvaleScript, MessagesUseTheNativeBoxUntilTheScriptsStarted)
{
    // This function would note its call and supply a screen. Neither may happen here, so the list
    // of calls and the screen stack must both stay empty.
    run(R"(function MessageBoxScreen() note("screen asked") return CreateScreen("box") end)");
    test::LogCapture cap(2);
    app->DisplayMessage("Title", "Text");
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(app->getMainScreenStack()->GetSize(), 0u);
    EXPECT_TRUE(cap.contains("Displaying system message Title : Text")) << cap.joined();
}

// Each call as one letter: I image, S space, T title, H entry, 1 closing line.
const char* const kRecorder = R"(
    class 'Recorder' (Screen)
    function Recorder:__init() Screen.__init(self, "credits") self.seq = {} self.texts = {} end
    function Recorder:add(letter, text) self.seq[#self.seq + 1] = letter self.texts[#self.texts + 1] = text end
    function Recorder:addImage(path) self:add("I", path) end
    function Recorder:addSpace() self:add("S", "") if failSpace then error("no space left") end end
    function Recorder:addTitle(text) self:add("T", text) end
    function Recorder:addHeading2(text) self:add("H", text) end
    function Recorder:addHeading1(text) self:add("1", text) end
    function Recorder:sequence() return table.concat(self.seq) end
)";

TEST_F(MorvaleScript, CreditsAreLaidOutInTheirFixedOrder)
{
    // Defines a screen class that records the layout calls, keeping letters and texts at matching
    // positions.
    run(kRecorder);
    run("failSpace = false  rec = Recorder()  rec:Autorelease()  result = FillCredits(rec)");
    EXPECT_EQ(eval("result"), "true");

    // Entries per role, and the music role's four untitled groups.
    const int entries[] = {1, 1, 2, 1, 10, 1, 3, 3, 1, 5, 7, 1, 2, 5, 1, 7};
    // These follow the titled entries of the role at index 10, each after a space of its own.
    const int musicGroups[] = {3, 3, 4, 3};
    std::string expected = "I";
    // Each role is a space, a title and its entries, so the first one adds "STH". Index 10 adds
    // "ST" with seven entries and then the four groups, starting with "SHHH".
    for (size_t role = 0; role < 16; ++role) {
        expected += "ST" + std::string(entries[role], 'H');
        if (role == 10) {
            for (int group : musicGroups)
                expected += "S" + std::string(group, 'H');
        }
    }
    expected += "SSS1";
    EXPECT_EQ(eval("rec:sequence()"), expected);
    // Lua counts from 1: the image is at 1, the first space at 2, the first title at 3 and the
    // first entry at 4.
    EXPECT_EQ(eval("rec.texts[1]"), "data/textures/gui/main_menu/Logo.png");
    // No "Texts" document is loaded: the lookups show their miss text.
    EXPECT_EQ(eval("rec.texts[3]"), "INVALID_XML_FILE");
    EXPECT_EQ(eval("rec.texts[#rec.texts]"), "INVALID_XML_FILE");
    // The entry shows a text other than the miss text, even though no document is loaded.
    EXPECT_EQ(eval("rec.texts[4] ~= '' and rec.texts[4] ~= rec.texts[3]"), "true");
}

TEST_F(MorvaleScript, CreditsStopAtTheFirstFailingCallAndRefuseNonObjects)
{
    run(kRecorder);
    test::LogCapture cap(0);
    run("failSpace = true  rec = Recorder()  rec:Autorelease()  result = FillCredits(rec)");
    EXPECT_EQ(eval("result"), "false");
    // The recorder stores the letter before it raises the error, so the failing space is in the
    // sequence and nothing follows it.
    EXPECT_EQ(eval("rec:sequence()"), "IS");
    EXPECT_TRUE(cap.contains("no space left")) << cap.joined();

    // The table has the right method names but is not an engine object. It must be refused before
    // a method is called, or "called" would appear among the notes.
    run(R"(
        local tbl = { addImage = function() note("called") end, addSpace = function() note("called") end }
        note(FillCredits(tbl))
        note(FillCredits("text"))
        note(FillCredits(nil))
    )");
    EXPECT_EQ(calls(), "false,false,false");
}

}  // namespace

// Effects belong to the game's frame: a pulse started by a widget's event moves
// the widget's scale with each update of the application (frames of 0.25 s),
// around the scale it had when the effect started.
TEST_F(MorvaleScript, StartedEffectsPulseWithTheFrameUpdate)
{
    // effect is the script expression that makes the effect; factors multiply the starting scale
    // of 2.
    struct Case {
        const char* effect;
        std::vector<float> factors;  // after each frame
    };
    // Four frames of 0.25 s make one iteration, a wave of 1 + 0.2, 1, 1 - 0.2, 1. In the fading
    // row the second iteration has amplitude 0.1. The last factor of 1 in each row shows that the
    // pulse has stopped.
    const Case cases[] = {
        {"PulsatingEffect(0.2, 1, 1, false)", {1.2f, 1.0f, 0.8f, 1.0f, 1.0f}},
        // Fading over two iterations: the second at half the amplitude.
        {"PulsatingEffect(0.2, 1, 2, false)", {1.2f, 1.0f, 0.8f, 1.0f, 1.1f, 1.0f, 0.9f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // The scale is set before the event is dispatched, as the pulse swings around the value
        // found at its start: the first frame gives 2 * 1.2 = 2.4. Both objects are globals so
        // that later chunks can still reach them.
        run(std::string("pulse = ") + c.effect + R"(
            widget = CreateSimplePanelSolid("w", 10, 10, 0, 0, 0, 255)
            widget:SetScale(2)
            widget:SetEffect("go", pulse)
            local event = Event("go")
            event:Autorelease()
            widget:dispatchEvent(event)
        )");
        for (size_t i = 0; i < c.factors.size(); ++i) {
            // The application is what gets updated; the widget is attached to no screen here, so
            // the movement comes from the effects run by the frame.
            app->update(0.25f);
            // The scale passes through Lua's text form and back, so it is compared with a
            // tolerance.
            EXPECT_NEAR(std::stof(eval("widget:GetScaleX()")), 2.0f * c.factors[i], 1e-4f) << "frame " << i + 1;
        }
        // Drops the script's references first, then the effects manager, so that no effect of this
        // row runs on into the next.
        run("widget, pulse = nil, nil");
        CGUIEffectsManager::DestroyInstance();
    }
}
