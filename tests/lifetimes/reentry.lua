-- The re-entrancy walk (ReentryWalkTest.cpp runs it, one seed a run): a
-- seeded random walk of engine calls whose callbacks (screen and task hooks,
-- timers, event listeners, mouse tracking, the key hook, the game screen
-- question, finalizers, the screen CreateScreen names) make random engine
-- calls again, up to three deep, while the collector runs at random paces
-- (pause 0 included), debug call hooks raise now and then, coroutines run
-- steps and finalizers bring values back. Every error a step raises is a Lua
-- error the walk catches; the walk checks that nothing else went wrong: the
-- engine still runs a screen at the end. A crash or a sanitizer's report ends
-- the child process, which the suite names with the step. The chunk answers
-- the walker: the suite calls its step for each step, then its finish.
local seed, steps, walk = ...

local report = { failures = {} }
local figures = { actions = 0, callbacks = 0, errors = 0 }

-- The walk's own generator, so that a seed is the same walk whatever else
-- draws numbers: n > 0 answers 1..n.
local state = seed % 4294967296
local function random(n)
    state = (state * 214013 + 2531011) % 4294967296
    return math.floor(state / 65536) % 32768 % n + 1
end

local kMaxDepth = 3
local depth = 0
local objects = {}  -- engine values met on the way, alive or not
local risen = {}    -- values finalizers brought back

local function remember(v)
    if v ~= nil then objects[#objects + 1] = v end
    if #objects > 64 then table.remove(objects, random(#objects)) end
end

local function pick(list) if #list > 0 then return list[random(#list)] end end

local function app() return GetApplication() end
local function stack() return app():getMainScreenStack() end

-- Screens the walk stood on the stack since its last clear, about: every
-- screen's hooks may run frames of their own, so a stack left to grow makes a
-- long walk's frames cost the cube of its height.
local kMostScreens = 12
local stood = 0
local function push(how, screen, ...)
    if stood >= kMostScreens then
        stood = 0
        stack():Clear()
        return
    end
    stood = stood + 1
    stack()[how](stack(), screen, ...)
end

local actions = {}

-- A few random actions, one level deeper; every error is the walk's to catch.
local function act()
    if depth >= kMaxDepth then return end
    local saved = depth
    depth = depth + 1
    for _ = 1, random(3) do
        local ok = pcall(actions[random(#actions)])
        figures.actions = figures.actions + 1
        if not ok then figures.errors = figures.errors + 1 end
    end
    depth = saved
end

-- What every callback does: random actions, and a random answer for the
-- callbacks that answer.
local function callback()
    figures.callbacks = figures.callbacks + 1
    act()
    return random(2) == 1
end

local hooks = { "Load", "Unload", "FadeIn", "FadeOut", "onUpdate", "onLeftMouseDown", "onLeftMouseUp",
                "onRightMouseDown", "onRightMouseUp", "onKeyDown", "onKeyUp", "onEnter", "onLeave" }
local gameHooks = { "onGameObjectLeftDown", "onGameObjectLeftUp", "onGameObjectClick", "onGameObjectRightUp",
                    "onGameObjectRightDown", "onGameObjectMouseIn", "onGameObjectMouseOut" }

class 'WalkScreen' (Screen)
function WalkScreen:__init(name) Screen.__init(self, name) end
class 'WalkGameScreen' (GameScreen)
function WalkGameScreen:__init(name) GameScreen.__init(self, name) end
for _, cls in ipairs({ WalkScreen, WalkGameScreen }) do
    for _, hook in ipairs(hooks) do cls[hook] = function() return callback() end end
    -- Load answers true mostly: a screen whose Load fails is never pushed.
    cls.Load = function() callback() return random(4) > 1 end
    cls.__finalize = function(self)
        callback()
        if random(3) == 1 then risen[#risen + 1] = self end
    end
end
for _, hook in ipairs(gameHooks) do WalkGameScreen[hook] = function() return callback() end end

class 'WalkTask' (Task)
function WalkTask:__init(name) Task.__init(self, name) end
for _, hook in ipairs({ "Evaluate", "OnSubtaskChanges", "OnComplete" }) do
    WalkTask[hook] = function() callback() end
end

local watcher = {}
function watcher:onHit() callback() end
function watcher:move() callback() end
function watcher:finish() callback() end

-- The globals the engine calls by name.
function onKeyDown() callback() end
function isGameScreen() return callback() end
function WalkScreenMaker() callback() return WalkScreen("made") end

local function newScreen()
    local s = random(2) == 1 and WalkScreen("walk") or WalkGameScreen("walkgame")
    s:Autorelease()
    remember(s)
    return s
end

local function someScreen()
    local v = pick(objects)
    if v ~= nil and type(v.Enter) == "function" then return v end
    return newScreen()
end

actions = {
    function() push("PushPause", newScreen(), random(2) == 1) end,
    function() push("Push", someScreen()) end,
    function() stood = math.max(0, stood - 1) stack():Pop() end,
    function() stood = 0 stack():Clear() end,
    function()
        local s = someScreen()
        local moves = { s.Enter, s.Leave, s.FadeOut, s.FadeIn }
        moves[random(#moves)](s)
    end,
    function() remember(getMorvale():getGameScreen()) end,
    function() remember(stack():Top()) end,
    function() remember(CreateScreen("WalkScreenMaker")) end,
    function()
        local t = CreateTimer(0.05 * random(3), function() callback() end)
        local parent = random(2) == 1 and app() or someScreen()
        t:AttachTo(parent)
        remember(t)
    end,
    function()
        local parent, child = WalkTask("parent"), WalkTask("child")
        parent:Autorelease()
        child:Autorelease()
        parent:AddSubtask(child)
        child:SetComplete(true)
        parent:SetComplete(random(2) == 1)
        remember(parent)
    end,
    function()
        local g = WalkGameScreen("host")
        g:Autorelease()
        remember(g)
        local o = g:CreateObject("o" .. random(4), CreateAnimationByTextureName("pic.png"), 0, 0, 0, 0, 1, 1)
        o:AddListener("hit", "onHit", watcher)
        remember(o)
        local e = Event("hit")
        e:Autorelease()
        o:dispatchEvent(e)
    end,
    function() trackMouse("move", "finish", watcher) end,
    function() stopMouseTracking() end,
    function() walk.key(65 + random(26) - 1) end,
    function() walk.click(random(100), random(100)) end,
    -- Frames inside a hook inside a frame, no deeper: every level multiplies
    -- a frame's callbacks by the screens' and timers'.
    function() if depth < 2 then walk.frames(random(2)) end end,
    function() collectgarbage() end,
    function() collectgarbage("step", random(200)) end,
    function() collectgarbage("setpause", ({ 0, 50, 200 })[random(3)]) end,
    function()
        local t = setmetatable({}, {__gc = function(t)
            callback()
            if random(2) == 1 then risen[#risen + 1] = t.v end
        end})
        t.v = pick(objects) or newScreen()
    end,
    function()
        local v = pick(risen) or pick(objects)
        if v == nil then return end
        local uses = { "GetName", "IsVisible", "Release", "Autorelease", "Enter", "Leave" }
        local name = uses[random(#uses)]
        if type(v[name]) == "function" then v[name](v) end
    end,
    function() push("Push", pick(risen) or someScreen()) end,
    function() coroutine.wrap(function() act() end)() end,
    function()
        local period = random(8)
        debug.sethook(function() if random(period) == 1 then error("the walk's hook raised", 0) end end, "c")
    end,
    function() debug.sethook() end,
}

local walker = {}

-- One step: the suite calls it, and puts the engine's own debug hook back
-- after it (a raising hook of the walk's may still be in place).
function walker.step(step)
    depth = 0
    local ok = pcall(actions[random(#actions)])
    figures.actions = figures.actions + 1
    if not ok then figures.errors = figures.errors + 1 end
    if #risen > 16 then risen = {} end
end

-- The end: the walk's callbacks stop acting, and the engine still runs a
-- screen. Answers the report.
function walker.finish()
    act = function() end
    stopMouseTracking()
    stack():Clear()
    objects, risen = {}, {}
    collectgarbage("setpause", 200)
    collectgarbage()
    walk.frames(2)
    local updates = 0
    class 'WalkCheck' (Screen)
    function WalkCheck:__init() Screen.__init(self, "check") end
    function WalkCheck:onUpdate() updates = updates + 1 return true end
    local check = WalkCheck()
    check:Autorelease()
    stack():Push(check)
    walk.frames(2)
    if updates < 2 then
        report.failures[1] = string.format("seed %d: after the walk a screen ran %d updates of 2", seed, updates)
    end
    stack():Clear()
    collectgarbage()
    report.figures = string.format("seed %d: %d steps, %d actions, %d callbacks, %d errors caught", seed, steps,
                                   figures.actions, figures.callbacks, figures.errors)
    return report
end

return walker
