// Script values whose engine object died: every road a scripter meets daily
// ends in a Lua error that pcall catches and that names the class and the
// method, never in a crash or a read of freed memory.
#include "LifetimeScript.h"

#include "framework/InputEvent.h"
#include "game/tasks/Task.h"
#include "support/EndsInChild.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using lifetimes::LifetimeScript;

class DeadObjects : public LifetimeScript {};

// A screen the script keeps after closing it, and one pushed twice and cleared.
const char* const kClosedScreen = R"(
    class 'Plain' (Screen)
    function Plain:__init(n) Screen.__init(self, n) end
    local stack = GetApplication():getMainScreenStack()
    keep = Plain("Msg") keep:Autorelease()
    stack:Push(keep) keep:Enter()
    keep:Leave() keep:FadeOut()
)";
const char* const kScreenPushedTwice = R"(
    class 'Twice' (Screen)
    function Twice:__init(n) Screen.__init(self, n) end
    local stack = GetApplication():getMainScreenStack()
    twice = Twice("twice") twice:Autorelease()
    stack:Push(twice) stack:Push(twice) stack:Clear()
)";
// One event kept with AddRef and dispatched from two game objects (the second
// has a listener), then released to zero.
const char* const kEventDispatchedTwice = R"(
    class 'EventHost' (GameScreen)
    function EventHost:__init(n) GameScreen.__init(self, n) end
    host = EventHost("host") host:Autorelease()
    GetApplication():getMainScreenStack():Push(host)
    local pic = CreateAnimationByTextureName("pic.png")
    local first = host:CreateObject("first", pic, 0, 0, 0, 0, 1, 1)
    local second = host:CreateObject("second", pic, 0, 0, 0, 0, 1, 1)
    local watcher = {}
    function watcher:onHit(ev) note(ev:GetType() .. " from " .. ev:GetOrigin():GetName()) end
    second:AddListener("hit", "onHit", watcher)
    e = Event("hit") e:AddRef()
    first:dispatchEvent(e)
    second:dispatchEvent(e)
    note("origin " .. e:GetOrigin():GetName())
    e:Release() e:Release()
)";
// A task of a script class made inline, then moved to another parent, which
// the script lets go.
const char* const kTaskMoved = R"(
    class 'Quest' (Task)
    function Quest:__init(n) Task.__init(self, n) end
    function QuestDone(task) end
    function newTask(n) local t = Quest(n) t:Autorelease() t:SetOnCompleteAction("QuestDone") return t end
    local p1, p2 = Task("p1"), Task("p2")
    p1:AddSubtask(newTask("m"))
    p2:AddSubtask(p1:GetSubtaskByIndex(0))
    note(p2:GetSubtaskByIndex(0):GetParentTask():GetName())
    moved = p2:GetSubtaskByIndex(0)
    p1:Release() p2:Release()
)";
// A factory's object kept in a variable and never attached: the pool of the
// chunk that made it ends it.
const char* const kKeptTimer = "kept = CreateTimer(5, function() end)";
// An object a script made and then released past its own reference.
const char* const kOverReleased = "over = SpriteElement() over:Release() over:Release()";

TEST_F(DeadObjects, EveryUseOfADeadObjectRaisesALuaErrorNamingClassAndMethod)
{
    struct Case {
        const char* setup;
        int frames;          // of 0.1 s after the setup
        const char* notes;   // what the setup noted on its way
        const char* use;     // a chunk using the dead object
        const char* error;   // the end of the message pcall answers
    };
    const Case cases[] = {
        {kClosedScreen, 10, "", "return keep:GetName()", "Screen:GetName: the screen was destroyed"},
        // In a coroutine, and in one that a coroutine.wrap function resumes.
        {kClosedScreen, 10, "", "return select(2, assert(coroutine.resume(coroutine.create(function() "
                                "return keep:GetName() end))))",
         "Screen:GetName: the screen was destroyed"},
        {kClosedScreen, 10, "", "return coroutine.wrap(function() return select(2, assert(coroutine.resume("
                                "coroutine.create(function() return keep.name end)))) end)()",
         "Screen:name: the screen was destroyed"},
        {kScreenPushedTwice, 1, "", "return twice:GetName()", "Screen:GetName: the screen was destroyed"},
        {kScreenPushedTwice, 1, "", "GetApplication():getMainScreenStack():Push(twice)",
         "ScreenStack:Push: the screen was destroyed"},
        {kEventDispatchedTwice, 1, "hit from second,origin second", "return e:GetOrigin()",
         "Event:GetOrigin: the event was destroyed"},
        {kEventDispatchedTwice, 1, "hit from second,origin second", "return e.type",
         "Event:type: the event was destroyed"},
        {kTaskMoved, 1, "p2", "return moved:GetParentTask()", "Task:GetParentTask: the task was destroyed"},
        {kKeptTimer, 0, "", "return kept:GetTimeToFire()", "Timer:GetTimeToFire: the timer was destroyed"},
        {kKeptTimer, 0, "", "kept.timeToFire = 3", "Timer:timeToFire: the timer was destroyed"},
        {kKeptTimer, 0, "", "kept:AttachTo(GetApplication())", "Timer:AttachTo: the timer was destroyed"},
        {kOverReleased, 0, "", "return over:GetX()", "SpriteElement:GetX: the sprite element was destroyed"},
        {kOverReleased, 0, "", "GetApplication():Add(over)", "MorvaleApp:Add: the sprite element was destroyed"},
        {kOverReleased, 0, "", "opacityElementTo(over, 1, 0)",
         "]:1: opacityElementTo: the sprite element was destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        run("calls = {}");
        run(c.setup);
        frames(c.frames, 0.1f);
        EXPECT_EQ(calls(), c.notes);
        run(std::string("ok, message = pcall(function() ") + c.use + " end)");
        EXPECT_EQ(text("ok"), "false");
        const std::string message = text("message");
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        // The place of the script's own line comes first.
        EXPECT_EQ(message.rfind("[string \"ok, message = pcall", 0), 0u) << message;
        run("keep, twice, host, e, moved, kept, over = nil");
        frames(1, 0.1f);
    }
}

// Values the collector finishes in the cycle that runs a finalizer using them:
// a script screen whose __finalize reaches the label it holds (made after it,
// so finished first), a table whose __gc reaches the sprite it holds.
const char* const kFarewellClass = R"(
    class 'Farewell' (Screen)
    function Farewell:__init(n)
        Screen.__init(self, n)
        self.label = CreateSimpleLabel("bye")
        self:Add(self.label)
    end
    function Farewell:__finalize() self.label:SetText("bye") end
)";
const char* const kFarewellMade = "local f = Farewell('farewell') f:Autorelease()";
const char* const kTableWithSprite = R"(
    local t = setmetatable({}, {__gc = function(t) t.sprite:GetX() end})
    t.sprite = SpriteElement() t.sprite:Autorelease()
)";
// Values that a finalizer brings back: a script screen's __finalize stores
// itself, a table's __gc the script screen or the counted sprite it holds.
const char* const kPhoenixClass = R"(
    class 'Phoenix' (Screen)
    function Phoenix:__init(n) Screen.__init(self, n) end
    function Phoenix:__finalize() risen = self end
)";
const char* const kPhoenixMade = "local p = Phoenix('phoenix') p:Autorelease()";
const char* const kTableKeepsScreen = R"(
    class 'Kept' (Screen)
    function Kept:__init(n) Screen.__init(self, n) end
    local t = setmetatable({}, {__gc = function(t) risen = t.screen end})
    t.screen = Kept('kept') t.screen:Autorelease()
)";
const char* const kTableKeepsCountedSprite = R"(
    local t = setmetatable({}, {__gc = function(t) risen = t.sprite end})
    t.sprite = CreateSprite() t.sprite:AddRef() t.sprite:SetName("risen")
    GetApplication():Add(t.sprite)
)";

TEST_F(DeadObjects, AFinishedValueIsDeadToFinalizersOfItsCycleAndToWhatTheyBringBack)
{
    run(kFarewellClass);
    run(kPhoenixClass);
    struct Case {
        const char* setup;
        const char* collect;  // the chunk whose collection finishes the values
        const char* use;      // a later use of a value brought back, or none
        const char* error;
    };
    const char* const inMain = "collectgarbage() collectgarbage()";
    const char* const inCoroutine = "coroutine.wrap(function() collectgarbage() collectgarbage() end)()";
    const Case cases[] = {
        {kFarewellMade, inMain, nullptr, "SimpleLabel:SetText: the simple label was destroyed"},
        {kFarewellMade, inCoroutine, nullptr, "SimpleLabel:SetText: the simple label was destroyed"},
        {kTableWithSprite, inMain, nullptr, "SpriteElement:GetX: the sprite element was destroyed"},
        {kPhoenixMade, inMain, "return risen:GetName()", "Screen:GetName: the screen was destroyed"},
        {kPhoenixMade, inCoroutine,
         "return select(2, assert(coroutine.resume(coroutine.create(function() return risen.name end))))",
         "Screen:name: the screen was destroyed"},
        {kTableKeepsScreen, inMain, "return risen:GetName()", "Screen:GetName: the screen was destroyed"},
        {kTableKeepsCountedSprite, inMain, "return risen:GetX()",
         "SpriteElement:GetX: the sprite element was destroyed"},
        {kTableKeepsCountedSprite, inMain, "GetApplication():Add(risen)", "MorvaleApp:Add: the sprite element was destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + c.collect);
        run(c.setup);
        {
            test::LogCapture cap(0);
            run(c.collect);
            if (!c.use) {
                EXPECT_EQ(cap.count("Lua garbage collection error:\nerror in __gc metamethod ("), 1) << cap.joined();
                EXPECT_TRUE(cap.contains(c.error)) << cap.joined();
            }
        }
        frames(1, 0.1f);
        if (c.use) {
            run(std::string("ok, message = pcall(function() ") + c.use + " end)");
            EXPECT_EQ(text("ok"), "false");
            const std::string message = text("message");
            EXPECT_NE(message.find(c.error), std::string::npos) << message;
            // A value brought back stays dead, and its own tostring answers.
            EXPECT_EQ(text("risen"), "Object (destroyed)");
        }
        run("risen = nil");
        // The counted sprite lives on with the application and the script's
        // reference, which a new value gives up.
        run("local s = GetApplication():GetChildByName('risen', false) if s then s:Detach() s:Release() end");
        frames(1, 0.1f);
    }
}

// The collection at shutdown finishes the label before the screen that holds
// it, as any other collection does: the screen's __finalize gets the same
// error, logged with the shutdown's prefix.
TEST_F(DeadObjects, AtShutdownAFinishedValueIsDeadToTheFinalizersThatFollow)
{
    const std::string ended = test::EndsInChild([&] {
        run(kFarewellClass);
        run("kept = Farewell('farewell') kept:Autorelease()");
        test::LogCapture cap(0);
        EndApplication();
        const bool named = cap.contains("Lua garbage collection error at shutdown:\nerror in __gc metamethod (") &&
                           cap.contains(":8: SimpleLabel:SetText: the simple label was destroyed)");
        if (!named)
            std::fprintf(stderr, "%s\n", cap.joined().c_str());
        std::_Exit(named ? 0 : 3);
    });
    EXPECT_EQ(ended, "");
}

// The element the hover search found waits while the element it replaces hears
// the mouse leave; a script that empties the screen stack there ends the
// screen holding both, and the one found must outlive that.
TEST_F(DeadObjects, TheHoveredElementFoundOutlivesAMouseOutThatEmptiesTheStack)
{
    run(R"(
        class 'Hovered' (GameScreen)
        function Hovered:__init(n) GameScreen.__init(self, n) end
        function Hovered:onGameObjectMouseOut(o)
            note("out " .. o:GetName())
            GetApplication():getMainScreenStack():Clear()
            return true
        end
        local s = Hovered("hovered") s:Autorelease()
        GetApplication():getMainScreenStack():Push(s)
        local pic = CreateAnimationByTextureName("pic.png")
        s:CreateObject("below", pic, 0, 0, 0, 0, 1, 1)
        s:CreateObject("above", pic, 0, 0, 5, 0, 1, 1)
    )");
    const wf::InputEvent move(wf::InputEvent::kMouseMove, 0, 0);
    app->HandleInputEvent(nullptr, move);
    run("GetApplication():getMainScreenStack():Top():GetGameObjectByName('above'):SetVisible(false)");
    app->HandleInputEvent(nullptr, move);  // "below" is found; "above" hears the mouse leave
    EXPECT_EQ(calls(), "out above");
    frames(1, 0.1f);
    app->HandleInputEvent(nullptr, move);
}

// A screen's hook that empties the stack holding the screen and then fails:
// the screen outlives its hook, and the failure names it, not the screen made
// after it in its place.
TEST_F(DeadObjects, AScreenOutlivesItsHookThatEmptiesTheStack)
{
    run(R"(
        class 'Emptier' (Screen)
        function Emptier:__init(n) Screen.__init(self, n) end
        function Emptier:onKeyDown(key)
            GetApplication():getMainScreenStack():Clear()
            local other = Emptier("other") other:Autorelease()
            error("emptied")
        end
        local s = Emptier("emptier") s:Autorelease()
        GetApplication():getMainScreenStack():Push(s)
    )");
    test::LogCapture cap(0);
    app->HandleInputEvent(nullptr, wf::InputEvent(wf::InputEvent::kKeyDown, 0, 0, 'a'));
    EXPECT_TRUE(cap.contains("script hook onKeyDown of screen \"emptier\" failed:")) << cap.joined();
    EXPECT_TRUE(cap.contains("emptied")) << cap.joined();
    frames(1, 0.1f);
}

TEST_F(DeadObjects, AnUncaughtErrorIsLoggedAndTheCallerGoesOn)
{
    run(kKeptTimer);
    test::LogCapture cap(0);
    EXPECT_FALSE(ScriptEngine::DoString("kept:GetTimeToFire()"));
    EXPECT_TRUE(cap.contains("Timer:GetTimeToFire: the timer was destroyed")) << cap.joined();
    run("kept = nil");
}

// luabind's own == and tostring read the holder outside a bound call: they
// answer without raising, and a dead object equals only itself.
TEST_F(DeadObjects, DeadObjectsStillCompareAndPrint)
{
    run(R"(
        class 'Shown' (Screen)
        function Shown:__init(n) Screen.__init(self, n) end
        a = CreateTimer(5, function() end)
        b = CreateTimer(5, function() end)
        s = CreateSprite()
        c = s
        shown = Shown("shown") shown:Autorelease()
        GetApplication():getMainScreenStack():Push(shown)
        GetApplication():getMainScreenStack():Clear()
    )");
    run(R"(
        note(tostring(a == a)) note(tostring(a == b)) note(tostring(s == c))
        note(tostring(a == GetApplication())) note(tostring(GetApplication() == a))
        note(tostring(tostring(a) == tostring(a)))
        note(tostring(s))
        note(tostring(shown == a)) note(tostring(shown == shown)) note(tostring(shown))
    )");
    EXPECT_EQ(calls(), "true,false,true,false,false,true,Object (destroyed),false,true,Object (destroyed)");
    run("a, b, s, c, shown = nil");
}

// The event's origin is watched, not owned: once the dispatcher has gone the
// event answers nil, never the dead dispatcher.
TEST_F(DeadObjects, AnEventForgetsAnOriginThatDied)
{
    run(R"(
        class 'OriginHost' (GameScreen)
        function OriginHost:__init(n) GameScreen.__init(self, n) end
        host = OriginHost("host") host:Autorelease()
        GetApplication():getMainScreenStack():Push(host)
        local o = host:CreateObject("o", CreateAnimationByTextureName("pic.png"), 0, 0, 0, 0, 1, 1)
        e = Event("hit") e:Autorelease()
        o:dispatchEvent(e)
        e:AddRef()
        note(e:GetOrigin():GetName())
        host:RemoveObject("o")
    )");
    frames(1, 0.1f);
    run("note(tostring(e:GetOrigin())) note(tostring(e.origin)) e:Release() e = nil host = nil");
    EXPECT_EQ(calls(), "o,nil,nil");
}

// Adoption gives the reference up once: the value goes on reaching the live
// object, and the counts are those of one adoption.
TEST_F(DeadObjects, ASecondAdoptionChangesNothing)
{
    run(R"(
        class 'Step' (Task)
        function Step:__init(n) Task.__init(self, n) end
        root = Task("root") other = Task("other")
        step = Step("step")
        root:AddSubtask(step)
        other:AddSubtask(step)
        other:AddSubtask(step)
    )");
    frames(1, 0.1f);
    run("collectgarbage() collectgarbage()");
    gf::Task* step = global<gf::Task>("step");
    ASSERT_NE(step, nullptr);
    // The creation reference and the other parent's; the holder gave its own up.
    EXPECT_EQ(step->GetCount(), 2);
    run("note(step:GetParentTask():GetName()) note(step:GetName())");
    EXPECT_EQ(calls(), "other,step");
    run("step:Release() root:Release() other:Release() root, other = nil");
    frames(1, 0.1f);
    run("ok = pcall(function() return step:GetName() end) note(tostring(ok)) step = nil");
    EXPECT_EQ(calls(), "other,step,false");
}

}  // namespace
