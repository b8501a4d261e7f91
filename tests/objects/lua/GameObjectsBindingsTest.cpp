// The script interfaces of game screens and game objects on the process's Lua
// state, with one windowless game application for the whole suite: Lua level
// classes receive the click road's hooks, get the engine defaults, and a
// failing hook is logged while the game goes on.
#include "framework/lua/LuaHolder.h"

#include "../ObjectsTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "framework/application/Console.h"
#include "framework/application/lua/ApplicationBindings.h"
#include "game/core/lua/GameCoreBindings.h"
#include "game/objects/lua/GameObjectsBindings.h"
#include "game/tasks/Task.h"
#include "game/tasks/lua/TaskBindings.h"
#include "render/ResourceCache.h"
#include "scene/lua/SceneBindings.h"
#include "scene/particles/ParticleSystem.h"
#include "scene/particles/lua/ParticleSystemBindings.h"
#include "support/LogCapture.h"
#include "support/RenderFixtures.h"
#include "support/lua/GameScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objtest::TestApp;

// The suite shares one application, resource cache and render environment, all built once, and one
// Lua state that outlives each test. A test loads a script, drives the mouse with frame() and
// button(), then compares the notes the script left. Globals stay in the shared Lua state, so
// tests that store screens or objects there set them to nil before TearDown collects garbage.
class GameObjectsScript : public test::ScriptTest {
protected:
    // Order matters here: the environment supplies the picture's path, the bindings go onto the
    // Lua state, and the application comes last.
    static void SetUpTestSuite()
    {
        env = new test::RenderEnv;
        // Columns 0 to 9 have alpha 0 and columns 10 to 19 are opaque white. An object placed at
        // (10, 10) has its picture centred there, so screen x 5 falls on a transparent column and
        // x 15 on an opaque one.
        test::WritePng(env->Path("pic.png"), 20, 20, [](int x, int) { return x < 10 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
        cache = new pr::ResourceCache;
        lua_State* L = ScriptEngine::GetState();
        test::RegisterGameCoreBindings(L);
        RegisterParticleSystemBindings(L);
        RegisterGameScreenBindings(L);
        RegisterGameObjectBindings(L);
        RegisterTaskBindings(L);
        using namespace luabind;
        // TestApp names gf::GFApp as its base, and luabind needs a base registered before the
        // class derived from it, so this block follows the registrations above. Through the base,
        // scripts can use the bound GFApp methods on the test's application.
        module(L)[
            class_<TestApp, gf::GFApp, ph::Pointer<TestApp>>("TestGFApp"),
            // The game's "vector_string" comes with its own script helpers; this
            // stand-in has its shape.
            class_<std::vector<ph::string>>("test_vector_string")
                .def(constructor<>())
                .def("push_back", static_cast<void (std::vector<ph::string>::*)(const ph::string&)>(
                                      &std::vector<ph::string>::push_back))
        ];
        app = new TestApp;
    }
    // Tears down in the reverse order of SetUpTestSuite: the application goes while the cache and
    // the environment still exist.
    static void TearDownTestSuite()
    {
        test::CloseGameApp(app);
        delete cache;
        delete env;
    }

    void SetUp() override
    {
        UseState(ScriptEngine::GetState());
        StartNotes();
    }
    // Empties the shared application for the next test. The mouse leaves first, while the hovered
    // object still has its screen, and then the stack drops its screens.
    void TearDown() override
    {
        {
            // This pool ends before the Lua collection below, so references autoreleased by the
            // move and the clearing are already gone when the collector runs.
            ph::AutoreleasePool pool;
            app->MoveTo(-100, -100);
            app->getMainScreenStack()->Clear();
        }
        // Lua frees a userdata in two steps: one cycle runs its finalizer and a later one frees
        // the memory. A single collection could leave the dead screens half collected.
        run("collectgarbage() collectgarbage()");
        ExpectBalancedStack();
    }

    // The notes so far; the list starts again.
    std::string calls()
    {
        // Joining and emptying happen in one chunk, so each call returns just the notes made since
        // the previous one, for example "in apple,down apple".
        run("callsText = table.concat(calls, ',')  calls = {}");
        return luabind::object_cast<std::string>(luabind::globals(L)["callsText"]);
    }
    // Null when the top screen is not a game screen, which is why the caller asserts on it before
    // going on.
    gf::GameScreen* top_screen()
    {
        return dynamic_cast<gf::GameScreen*>(app->getMainScreenStack()->Top());
    }
    // One frame: lays out the tree, then searches for what lies under the point. Hover hooks run
    // only if the found element differs from the hovered one, so repeating a position adds no
    // notes. The pool releases at the end of the frame what the frame autoreleased.
    void frame(float x, float y)
    {
        ph::AutoreleasePool pool;
        app->MoveTo(x, y);
    }
    // The event carries the position of the last frame() call and goes to what was hovered then,
    // so frame() has to come first.
    void button(int32_t type)
    {
        ph::AutoreleasePool pool;
        app->Button(type);
    }

    // Static because GoogleTest builds a new fixture object for every test, while SetUpTestSuite
    // runs once and without an object.
    static test::RenderEnv* env;
    static pr::ResourceCache* cache;
    static TestApp* app;
};

test::RenderEnv* GameObjectsScript::env = nullptr;
pr::ResourceCache* GameObjectsScript::cache = nullptr;
TestApp* GameObjectsScript::app = nullptr;

// A level class noting every hook it defines, pushed on the main stack and
// left to the engine alone.
const char* const kLevel = R"(
    class 'Level' (GameScreen)
    function Level:__init(name) GameScreen.__init(self, name) end
    function Level:Load()
        local a = self:CreateObject("apple", CreateAnimationByTextureName("pic.png"), 10, 10, 0, 0, 1, 1)
        a:SetCursorName("hand")
        return true
    end
    function Level:onGameObjectLeftDown(o) note("down " .. o:GetName()) return true end
    function Level:onGameObjectLeftUp(o) note("up " .. o:GetName()) return true end
    function Level:onGameObjectClick(o) note("click " .. o:GetName()) return true end
    function Level:onGameObjectRightDown(o) note("right down " .. o:GetName()) return true end
    function Level:onGameObjectRightUp(o) note("right up " .. o:GetName()) return true end
    function Level:onGameObjectMouseIn(o) note("in " .. o:GetName()) return true end
    function Level:onGameObjectMouseOut(o) note("out " .. o:GetName()) return true end
    function Level:onLeftMouseDown(pt) note("screen down " .. pt.x .. "," .. pt.y) return true end
    function Level:onRightMouseDown(pt) note("screen right down " .. pt.x .. "," .. pt.y) return true end
    function Level:onLeftMouseUp(x, y) note("screen up " .. x .. "," .. y) return true end
    function NewLevel() return Level("level") end
    GetApplication():getMainScreenStack():Push(CreateScreen("NewLevel"))
)";

// Follows hover, press, release and click in order. Over an object the hooks receive the object;
// beside it they receive the point.
TEST_F(GameObjectsScript, LuaLevelReceivesTheClickRoadWithTheObjectOrThePoint)
{
    run(kLevel);
    run("collectgarbage() collectgarbage()");  // the engine alone keeps the level
    ASSERT_NE(top_screen(), nullptr);
    using T = wf::InputEvent;
    // Screen x 15 is picture column 15, which is opaque, so the apple is hit.
    frame(15, 10);
    button(T::kMouseLeftDown);
    button(T::kMouseLeftUp);
    button(T::kMouseRightDown);
    button(T::kMouseRightUp);
    // Far outside the 20 x 20 picture: the apple gets its "out" and the following buttons reach
    // the screen's own hooks.
    frame(300, 200);
    button(T::kMouseLeftDown);
    button(T::kMouseLeftUp);
    button(T::kMouseRightDown);
    // A click is noted after the release, because press and release hit the same object. The right
    // button gives down and up but no click.
    EXPECT_EQ(calls(),
              "in apple,down apple,up apple,click apple,right down apple,right up apple,out apple,"
              "screen down 300,200,screen up 300,200,screen right down 300,200");
    // The press on apple and the release elsewhere: no click.
    frame(15, 10);
    button(T::kMouseLeftDown);
    frame(300, 200);
    frame(5, 10);  // the transparent half is the screen's
    button(T::kMouseLeftUp);
    EXPECT_EQ(calls(), "in apple,down apple,out apple,screen up 5,10");
}

// Hooks have to follow the object itself and not the name it was created with.
TEST_F(GameObjectsScript, ObjectRenamedByTheScriptKeepsItsClicks)
{
    run(kLevel);
    // The first note is "true" because the old name no longer finds anything. The notes after it
    // carry the new name.
    run("local level = GetApplication():getMainScreenStack():Top()\n"
        "level:GetGameObjectByName('apple'):SetName('ren2')\n"
        "note(tostring(level:GetGameObjectByName('apple') == nil))");
    using T = wf::InputEvent;
    frame(15, 10);
    button(T::kMouseLeftDown);
    button(T::kMouseLeftUp);
    EXPECT_EQ(calls(), "true,in ren2,down ren2,up ren2,click ren2");
}

TEST_F(GameObjectsScript, LevelWithoutHooksGetsTheEngineDefaults)
{
    // The screen is never pushed, so its hooks are called directly from Lua. The answers become
    // strings first because table.concat rejects booleans.
    run(R"(
        class 'Plain' (GameScreen)
        function Plain:__init(name) GameScreen.__init(self, name) end
        plain = Plain("plain")
        plain:Autorelease()
        apple = plain:CreateObject("apple", CreateAnimationByTextureName("pic.png"), 10, 10, 0, 0, 1, 1)
        answers = {
            plain:onGameObjectLeftDown(apple), plain:onGameObjectLeftUp(apple), plain:onGameObjectClick(apple),
            plain:onGameObjectRightDown(apple), plain:onGameObjectRightUp(apple),
            plain:onGameObjectMouseIn(apple), plain:onGameObjectMouseOut(apple),
            plain:onLeftMouseDown(Point(1, 2)), plain:onRightMouseDown(Point(1, 2)),
        }
        for i = 1, #answers do answers[i] = tostring(answers[i]) end
        answersText = table.concat(answers, ",")
        -- The scripted screen's (x, y) forms stay beside the point forms.
        xyText = tostring(plain:onLeftMouseDown(1, 2)) .. "," .. tostring(plain:onLeftMouseUp(1, 2))
    )");
    EXPECT_EQ(text("answersText"), "true,true,true,true,true,true,true,true,true");
    // The number of arguments picks the form: onLeftMouseDown answers true for a Point but false
    // for two numbers.
    EXPECT_EQ(text("xyText"), "false,false");
    // The pointer is borrowed from the Lua global, so it may be used only until plain is set to
    // nil at the end.
    gf::GameScreen* plain = luabind::object_cast<gf::GameScreen*>(luabind::globals(L)["plain"]);
    ASSERT_NE(plain, nullptr);
    gf::GameObject* apple = plain->GetGameObjectByName("apple");
    // The same defaults reached from the engine through the Lua half.
    EXPECT_TRUE(plain->onGameObjectClick(apple));
    // The press ends in the point form, whose default is true. The release below ends in the (x,
    // y) form, whose default is false.
    EXPECT_TRUE(plain->OnMouseLeftDown(wf::InputEvent(wf::InputEvent::kMouseLeftDown, 1, 2)));
    EXPECT_FALSE(plain->OnMouseLeftUp(wf::InputEvent(wf::InputEvent::kMouseLeftUp, 1, 2)));
    // Without this the shared Lua state would keep both objects past the collection in TearDown.
    run("plain = nil apple = nil");
}

TEST_F(GameObjectsScript, FailingHooksAreLoggedAndTheGameGoesOn)
{
    run(kLevel);
    // Replaces three hooks on the class while its instance is already on the stack; the running
    // level picks up the new ones.
    run(R"(
        function Level:onGameObjectLeftDown(o) error("broken down") end
        function Level:onGameObjectLeftUp(o) note("up " .. o:GetName()) end  -- no answer
        function Level:onLeftMouseDown(pt) error("broken screen") end
    )");
    using T = wf::InputEvent;
    // Starts after the scripts have loaded, so the counts below come from the loop alone.
    test::LogCapture cap(0);
    for (int i = 0; i < 3; ++i) {
        frame(15, 10);
        // The hook raises its error before noting anything, yet the apple still counts as pressed:
        // the release that follows produces "up" and "click".
        button(T::kMouseLeftDown);
        button(T::kMouseLeftUp);
        frame(300, 200);
        button(T::kMouseLeftDown);  // declined by the failing hook: the application's turn
    }
    // Each round leaves four notes, in, up, click and out, and neither of the failing hooks adds
    // one. The identical rounds show that a failure does not disturb the next round.
    EXPECT_EQ(calls(), "in apple,up apple,click apple,out apple,in apple,up apple,click apple,out apple,"
                       "in apple,up apple,click apple,out apple");
    EXPECT_EQ(cap.count("broken down"), 3);
    EXPECT_EQ(cap.count("broken screen"), 3);
    EXPECT_EQ(cap.count("onGameObjectLeftUp"), 3);  // the missing boolean
    // Errors and missing answers must leave no values behind on the Lua stack.
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(GameObjectsScript, ScreenMethodsHandBackObjectsTablesAndTheAdoptedTask)
{
    // Objects are created as pear, apple, key, plum. GetAllObjects hands them back sorted by name,
    // but indices follow creation: after "key" is destroyed its slot 2 stays nil and plum keeps
    // index 3. Exclusions match parts of names, so "p" rules out pear, apple and plum. Asking for
    // 10 objects returns as many as there are. The random picks are sorted before joining to make
    // the text predictable.
    run(R"(
        class 'Picker' (GameScreen)
        function Picker:__init(name) GameScreen.__init(self, name) end
        picker = Picker("picker")
        picker:Autorelease()
        local anim = CreateAnimationByTextureName("pic.png")
        for _, n in ipairs({"pear", "apple", "key", "plum"}) do picker:CreateObject(n, anim, 10, 10, 0, 0, 1, 1) end
        local all = picker:GetAllObjects()
        local names = {}
        for i, o in ipairs(all) do names[i] = o:GetName() end
        allText = table.concat(names, ",")
        local picked = picker:GetRandomObjects(10, {"p"})
        local got = {}
        for _, o in ipairs(picked) do got[#got + 1] = o:GetName() end
        table.sort(got)
        pickedText = table.concat(got, ",")
        local indices = picker:GetRandomObjectsIndices(10, nil)
        table.sort(indices)
        indicesText = table.concat(indices, ",")
        noneText = tostring(picker:GetRandomObject({""}) ~= nil) .. "," .. #picker:GetRandomObjects(0, {})
        removedText = tostring(picker:DestroyObject("key")) .. "," .. tostring(picker:RemoveObject("key")) .. ","
            .. tostring(picker:GetObjectAtIndex(2)) .. "," .. picker:GetObjectAtIndex(3):GetName()
        local task = Task("root")
        task:Autorelease()
        picker:SetTask(task)
    )");
    EXPECT_EQ(text("allText"), "apple,key,pear,plum");
    EXPECT_EQ(text("pickedText"), "key");
    EXPECT_EQ(text("indicesText"), "0,1,2,3");
    EXPECT_EQ(text("noneText"), "true,0");
    EXPECT_EQ(text("removedText"), "true,false,nil,plum");

    // The script's local task is unreachable by now. Collecting it drops Lua's reference, so the
    // count below shows what the screen itself holds.
    run("collectgarbage() collectgarbage()");
    gf::GameScreen* picker = luabind::object_cast<gf::GameScreen*>(luabind::globals(L)["picker"]);
    ASSERT_NE(picker->GetTask(), nullptr);
    EXPECT_EQ(picker->GetTask()->GetCount(), 1);  // the screen's reference alone
    EXPECT_EQ(text("picker:GetTask():GetName()"), "root");

    test::LogCapture cap(0);
    // A number is no valid exclusion list: the call logs a complaint and still answers. Three
    // objects are left because "key" was destroyed above.
    run("badText = tostring(#picker:GetRandomObjects(10, 5))");
    EXPECT_EQ(text("badText"), "3");  // as without exclusions
    EXPECT_TRUE(cap.contains("exclusions must be a vector_string or a table of strings"));
    // A bound string vector works like a table of strings. The three remaining names all contain
    // "p", so nothing is left to pick. SetTask(nil) then detaches the adopted task.
    run(R"(
        local v = test_vector_string()
        v:push_back("p")
        v:push_back("k")
        vectorText = tostring(#picker:GetRandomObjects(10, v))
        picker:SetTask(nil)
        noTaskText = tostring(picker:GetTask())
    )");
    EXPECT_EQ(text("vectorText"), "0");  // pear, apple and plum by "p", key by "k"
    EXPECT_EQ(text("noTaskText"), "nil");
    run("picker = nil");
}

TEST_F(GameObjectsScript, GameObjectSeesBothBasesAndCallsScriptListeners)
{
    // The watcher is a local table, so after the chunk only the listener refers to it. Both
    // particle systems name an effect file that does not exist; they are still created and take
    // indices 0 and 1, and index 2 gives nil.
    run(R"(
        class 'Holder' (GameScreen)
        function Holder:__init(name) GameScreen.__init(self, name) end
        holder = Holder("holder")
        holder:Autorelease()
        GetApplication():getMainScreenStack():Push(holder)
        local o = holder:CreateObject("box", CreateAnimationByTextureName("pic.png"), 10, 10, 0, 0, 1, 1)
        local watcher = {}
        function watcher:onPick(ev) note(ev:GetType() .. " " .. tostring(ev:GetOrigin() ~= nil)) end
        o:AddListener("InputEvent.Mouse.LeftDown", "onPick", watcher)
        o:SetX(30)  -- an element's method
        basesText = type(o.addEventListener) .. "," .. type(o.SetAnimation)
        local fire = o:AddParticleSystem("no-such-effect.psi", "pic.png", true)
        local smoke = o:AddParticleSystem("no-such-effect.psi", CreateAnimationByTextureName("pic.png"), false)
        particlesText = tostring(o:GetParticleSystemByIndex(0) == fire) .. ","
            .. tostring(o:GetParticleSystemByIndex(1) == smoke) .. "," .. tostring(o:GetParticleSystemByIndex(2))
        local b = o:GetBounds()
        boundsText = b.width .. "x" .. b.height
        box = o
    )");
    EXPECT_EQ(text("basesText"), "function,function");
    EXPECT_EQ(text("particlesText"), "true,true,nil");
    EXPECT_EQ(text("boundsText"), "20x20");
    run("collectgarbage() collectgarbage()");  // the listener keeps its target
    gf::GameObject* box = luabind::object_cast<gf::GameObject*>(luabind::globals(L)["box"]);
    // The calls below bypass frame() and button(), so the test needs its own pool for what they
    // autorelease.
    ph::AutoreleasePool pool;
    // The event is handed straight to the box with no hover search, so its position does not have
    // to hit the picture.
    EXPECT_TRUE(box->OnMouseLeftDown(wf::InputEvent(wf::InputEvent::kMouseLeftDown, 1, 1)));
    EXPECT_EQ(calls(), "InputEvent.Mouse.LeftDown true");
    // SetX changed the position, but hit testing uses the transforms computed by a layout pass, so
    // one has to run first.
    app->MoveTo(-100, -100);  // lays the box out at x 30
    // With the centre at x 30, x 35 is column 15 and opaque, while x 25 is column 5 and
    // transparent.
    run("hitText = tostring(box:testPoint(Point(35, 10))) .. ',' .. tostring(box:testPoint(Point(25, 10)))");
    EXPECT_EQ(text("hitText"), "true,false");
    run("holder = nil box = nil");
}

}  // namespace
