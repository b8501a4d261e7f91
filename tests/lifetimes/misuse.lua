-- The generated misuse test's driver (MisuseTest.cpp runs it). Nothing here
-- names a bound class or method except the short tables below; the classes,
-- their methods, properties and constructors come from luabind's registry, the
-- factories from the global functions whose signature answers a registered
-- class (and the methods that answer what nothing else makes), and every
-- argument from the parameter types of the signatures.
--
-- phase "roads": makes an object of every class scripts can make, kills it by
-- every road that applies (the autorelease pool, Release to zero, each
-- adopting call and its owner letting go, the death of the object whose
-- method made it, removal from a parent, Destroy, Detach, the parent's death,
-- a move to another parent that dies, the frames that end a one-shot timer or
-- a composition) and calls every method and
-- property of the dead object with a few argument shapes, and one of each
-- inside coroutines. Every call must end in the Lua error naming the class and
-- the method. The owners and parents that survive a road get every method
-- called too: no call may crash.
-- phase "references": an object of every class, by each of its makers (and
-- the demo's New), kept by a parent in the application's tree or by the
-- driver, gives up references by every road (Release, Autorelease, AddRef
-- first, each adopting call and the demo's ShowScreen, once and twice, in
-- coroutines): past what the script holds each raises the Lua error naming
-- the class and the method and releases nothing; once the script and the
-- owners let go, the object ends.
-- phase "constructors": every constructor on wrong first arguments, and script
-- classes whose __init runs no base constructor, runs it twice or runs
-- another class's: each a Lua error naming the constructor.
-- phase "finalizers": a value of every class finished by the collector while
-- a finalizer of the same cycle (a table's __gc, a script class's
-- __finalize) still uses it, and values that finalizers bring back (a table's
-- __gc storing its value, an instance of a script class of it storing
-- itself): every method and property of the finished value is the dead
-- object's error, in the finalizer and afterwards.
-- phase "hooks": every hook of every class scripts subclass, in a script class
-- that overrides it and in one that does not, called as the engine calls it
-- under a debug call hook raising at each of the first calls of its road: the
-- error is logged once naming the hook, and never leaves the engine.
-- phase "emptied": every function and method answering an engine object,
-- called while the hooks the engine calls on its way (isGameScreen,
-- MessageBoxScreen, the screen CreateScreen names) empty the screen stack,
-- and from a screen hook that has emptied the stack its screen was on: the
-- answer is alive, or dead with the dead object's error.
-- phase "shutdown": the application's end while the script holds an object of
-- every class and the singletons: the screens leave, every method of every
-- held object is called (as the exit hook could), and the test then ends the
-- application, which closes the Lua state over the values still held, and
-- over finalizers that sweep a value of every class the close finishes first.
-- A dead object may answer tostring ("Object (destroyed)"); any other call on
-- it is an error.
local phase, registry, misuse = ...

local report = { failures = {} }
local figures = { classes = #registry, makeable = 0, singletons = 0, methods = 0, properties = 0,
                  roads = 0, deaths = 0, calls = 0, errors = 0, liveCalls = 0, refused = 0, unbuilt = 0,
                  hookCalls = 0, hookErrors = 0, makerCalls = 0 }
-- Where failures go: the report, or (for the finalizers that run while the
-- state closes, after the driver answered) the suite's own list.
local failSink = function(text) report.failures[#report.failures + 1] = text end
local function fail(...) failSink(string.format(...)) end

-- Methods never called on a live object, and why; a dead object gets them all.
local liveExclusions = {
    AddRef = "an unbalanced AddRef leaks the object, which the sanitizer build reports",
    Release = "an unbalanced Release frees what its owners still hold: the roads release on purpose",
    Autorelease = "as Release, at the end of the pool",
    PerformExit = "stops the run loop, which these suites do not have",
    runProcess = "starts a program",
    setAsScreensaver = "writes the desktop settings store of the save folder",
    setWallpaper = "writes the desktop settings store of the save folder",
    saveToDesktop = "writes a file to the user's desktop",
    saveToDocuments = "writes a file to the user's documents",
    BlockExecution = "waits until the console is closed",
    SetFullScreen = "switches the display mode",
    Minimize = "minimizes the window",
}

-- The adopting calls (the script gives its reference up) and how their owner
-- lets the object go.
local adopters = {
    { method = "Push", owner = function() return GetApplication():getMainScreenStack() end,
      letGo = function(stack) stack:Clear() end },
    { method = "PushPause", extra = { true }, owner = function() return GetApplication():getMainScreenStack() end,
      letGo = function(stack) stack:Clear() end },
    { method = "AddSubtask", ownerClass = "Task", letGo = "release" },
    { method = "SetTask", ownerClass = "GameScreen", letGo = "release" },
    { method = "dispatchEvent", ownerClass = "Task", letGo = "release" },
}

-- What makes objects of these classes (and their derived ones) end by
-- themselves once they run.
local selfEnding = {
    CompositionSequence = function(s) s:SetDuration(0.2) s:SetDestroysOnEnd(true) s:Play() end,
    Screen = function(s) s:FadeOut() end,
}

-- ---------------------------------------------------------------------------
-- The registry and the signatures.

local classes, byCpp = {}, {}
for _, c in ipairs(registry) do
    classes[c.name] = c
    byCpp[c.cpp] = c.name
end

local function trim(s) return (s:gsub("^%s+", ""):gsub("%s+$", "")) end

-- Keys in order: every walk of the driver is the same from run to run.
local function sortedKeys(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    table.sort(keys)
    return keys
end

local function splitArguments(text)
    local list, depth, start = {}, 0, 1
    for i = 1, #text do
        local ch = text:sub(i, i)
        if ch == "<" or ch == "[" or ch == "(" then depth = depth + 1
        elseif ch == ">" or ch == "]" or ch == ")" then depth = depth - 1
        elseif ch == "," and depth == 0 then
            list[#list + 1] = trim(text:sub(start, i - 1))
            start = i + 1
        end
    end
    local last = trim(text:sub(start))
    if last ~= "" then list[#list + 1] = last end
    return list
end

-- luabind's "R name(A,B)".
local function parseSignature(text)
    local head, arguments = text:match("^(.-)%((.*)%)$")
    if not head then return nil end
    local result, name = head:match("^(.-)%s*([%w_]+)$")
    if not result then return nil end
    return { result = trim(result), name = name, arguments = splitArguments(arguments) }
end

local function overloads(fn)
    local ok, list = pcall(function_info.get_function_overloads, fn)
    if not ok or type(list) ~= "table" then return {} end
    local parsed = {}
    for _, text in ipairs(list) do parsed[#parsed + 1] = parseSignature(text) end
    return parsed
end

local numeric = { ["int"] = true, ["unsigned int"] = true, ["float"] = true, ["double"] = true, ["long"] = true,
                  ["unsigned long"] = true, ["short"] = true, ["unsigned short"] = true, ["long long"] = true,
                  ["unsigned long long"] = true, ["signed char"] = true, ["unsigned char"] = true }

-- What a parameter of C++ type `t` takes: "state" (luabind passes the Lua
-- state, no argument), "number", "boolean", "string", "value" (any Lua
-- value), a registered class name, or "unknown".
local function kindOf(t)
    if t == "lua_State*" then return "state" end
    if t:match("^char%s+const%s*%*$") then return "string" end
    local bare = t:match("^custom %[(.*)%]$") or t
    bare = trim((bare:gsub("%f[%w_]const%f[^%w_]", ""):gsub("[%*&]", "")))
    local held = bare:match("^ph::Pointer<(.*)>$")
    if held then bare = trim(held) end
    if bare == "std::string" or bare:match("^std::__cxx11::basic_string") then return "string" end
    if bare == "bool" then return "boolean" end
    if bare:match("^luabind::") then return "value" end
    if numeric[bare] then return "number" end
    if classes[bare] then return bare end
    if byCpp[bare] then return byCpp[bare] end
    return "unknown"
end

-- ---------------------------------------------------------------------------
-- Samples: live objects of each class, for arguments.

local samples = {}
local function addSample(v)
    local cls = misuse.class(v)
    if cls then
        samples[cls] = samples[cls] or {}
        table.insert(samples[cls], v)
    end
end

local function sampleOf(cls)
    local own = samples[cls]
    if own then
        for _, v in ipairs(own) do if misuse.alive(v) ~= "dead" then return v end end
    end
    for _, name in ipairs(sortedKeys(samples)) do
        for _, v in ipairs(samples[name]) do
            if misuse.alive(v) ~= "dead" and misuse.is_a(v, cls) then return v end
        end
    end
    return nil
end

local NIL = {}
local function candidates(kind, self)
    if kind == "number" then return { 2, 0.5 }
    elseif kind == "boolean" then return { true, false }
    elseif kind == "string" then return { "pic.png", "" }
    elseif kind == "value" then return { function() end, {} }
    elseif kind == "unknown" then return { NIL, NIL }
    end
    if self and misuse.alive(self) ~= "dead" and misuse.is_a(self, kind) then return { self, NIL } end
    return { sampleOf(kind) or NIL, NIL }
end

local function pack(...) return { n = select("#", ...), ... } end

-- Argument lists for an overload: every parameter's first candidate, then
-- every parameter's second one. `skip` leading parameters (a method's self,
-- a constructor's luabind::argument) are left out.
local function argumentLists(signature, skip, self)
    local parameters = {}
    for _, t in ipairs(signature.arguments) do
        local kind = kindOf(t)
        if kind ~= "state" then parameters[#parameters + 1] = kind end
    end
    local lists = {}
    for variant = 1, 2 do
        local list = { n = 0 }
        for i = skip + 1, #parameters do
            local v = candidates(parameters[i], self)[variant]
            list.n = list.n + 1
            if v ~= NIL then list[list.n] = v end
        end
        lists[#lists + 1] = list
    end
    return lists
end

-- The shapes every method is called with: none, a number, a string, the
-- object itself, nil, several numbers, then those its signatures ask for.
local function shapesFor(fn, self)
    local list = { pack(), pack(2), pack("pic.png"), pack(self), pack(nil), pack(2, 2, 2, 2) }
    for _, signature in ipairs(overloads(fn)) do
        for _, arguments in ipairs(argumentLists(signature, 1, self)) do list[#list + 1] = arguments end
    end
    return list
end

-- ---------------------------------------------------------------------------
-- Calls.

-- Whether `err` is the dead object's error for `cls`'s `member`.
local function namesDeath(err, cls, member)
    local text = tostring(err)
    return text:find(cls .. ":" .. member .. ": the ", 1, true) ~= nil and text:sub(-#" was destroyed") == " was destroyed"
end

-- fn(...) run in a coroutine, answering as pcall; `nested`: in a coroutine
-- that a function of coroutine.wrap resumes, as a coroutine's own callback
-- would.
local function inCoroutine(nested, fn, ...)
    local arguments = pack(...)
    local function resume()
        return coroutine.resume(coroutine.create(function() return fn(unpack(arguments, 1, arguments.n)) end))
    end
    if nested then return coroutine.wrap(resume)() end
    return resume()
end

-- Every method and property of the dead `v` (of class `cls`) must raise the
-- dead object's error, inside coroutines too; tostring may answer.
local function sweepDead(v, cls, road)
    local entry = classes[cls]
    for i, name in ipairs(sortedKeys(entry.methods)) do
        local fn = entry.methods[name]
        if name ~= "__init" then
            figures.methods = figures.methods + 1
            local named = false
            local shapes = shapesFor(fn, v)
            for _, arguments in ipairs(shapes) do
                local ok, err = pcall(fn, v, unpack(arguments, 1, arguments.n))
                figures.calls = figures.calls + 1
                if not ok then
                    figures.errors = figures.errors + 1
                    named = named or namesDeath(err, cls, name)
                elseif name ~= "__tostring" then
                    fail("%s:%s answered on an object dead by %s", cls, name, road)
                end
            end
            if not named and name ~= "__tostring" then
                fail("%s:%s never named the dead object (road %s)", cls, name, road)
            end
            if name ~= "__tostring" then
                local last = shapes[#shapes]
                local ok, err = inCoroutine(i % 2 == 0, fn, v, unpack(last, 1, last.n))
                figures.calls = figures.calls + 1
                if ok or not namesDeath(err, cls, name) then
                    fail("%s:%s in a coroutine, on an object dead by %s: %s", cls, name, road, tostring(err))
                end
            end
        end
    end
    -- A property access must fail with the dead object's error.
    local function expectDeath(what, name, access)
        local ok, err = pcall(access)
        figures.calls = figures.calls + 1
        if ok then
            fail("%s.%s: %s on an object dead by %s answered", cls, name, what, road)
        else
            figures.errors = figures.errors + 1
            if not namesDeath(err, cls, name) then
                fail("%s.%s: %s: %s (road %s)", cls, name, what, tostring(err), road)
            end
        end
    end
    for _, name in ipairs(sortedKeys(entry.properties)) do
        figures.properties = figures.properties + 1
        expectDeath("read", name, function() return v[name] end)
        expectDeath("read in a coroutine", name, function()
            local ok, err = inCoroutine(true, function() return v[name] end)
            if not ok then error(err, 0) end
        end)
        local setter = entry.properties[name].set
        for _, arguments in ipairs(setter and shapesFor(setter, v) or {}) do
            expectDeath("write", name, function() v[name] = arguments[1] end)
        end
    end
end

-- Every method and property of the live `v`: any answer or Lua error will do.
local function sweepLive(v)
    local cls = misuse.class(v)
    if not cls then return end
    local entry = classes[cls]
    for _, name in ipairs(sortedKeys(entry.methods)) do
        local fn = entry.methods[name]
        if name ~= "__init" and not liveExclusions[name] then
            for _, arguments in ipairs(shapesFor(fn, v)) do
                if misuse.alive(v) == "dead" then return end
                pcall(fn, v, unpack(arguments, 1, arguments.n))
                figures.liveCalls = figures.liveCalls + 1
            end
        end
    end
    for _, name in ipairs(sortedKeys(entry.properties)) do
        local accessors = entry.properties[name]
        if misuse.alive(v) == "dead" then return end
        pcall(function() return v[name] end)
        figures.liveCalls = figures.liveCalls + 1
        if accessors.set then
            for _, arguments in ipairs(shapesFor(accessors.set, v)) do
                if misuse.alive(v) == "dead" then return end
                pcall(function() v[name] = arguments[1] end)
                figures.liveCalls = figures.liveCalls + 1
            end
        end
    end
end

-- ---------------------------------------------------------------------------
-- Makers: each class's own constructor, the global functions answering it and
-- the engine objects scripts find in globals.

local makers = {}
local function addMaker(cls, maker)
    makers[cls] = makers[cls] or {}
    table.insert(makers[cls], maker)
end

for _, c in ipairs(registry) do
    if c.ownConstructor then
        local class = _G[c.name]
        for _, signature in ipairs(overloads(c.methods.__init)) do
            addMaker(c.name, { label = c.name .. "()", constructor = true, skip = 1, signature = signature,
                               call = function(...) return class(...) end })
        end
    end
end
local globalNames = {}
for name in pairs(_G) do globalNames[#globalNames + 1] = name end
table.sort(globalNames)
for _, name in ipairs(globalNames) do
    local value = _G[name]
    if type(value) == "function" then
        for _, signature in ipairs(overloads(value)) do
            local kind = kindOf(signature.result)
            if classes[kind] then addMaker(kind, { label = name, skip = 0, signature = signature, call = value }) end
        end
    elseif type(value) == "userdata" and misuse.class(value) then
        addMaker(misuse.class(value), { label = name, skip = 0, signature = { arguments = {} }, global = true,
                                        call = function() return _G[name] end })
    end
end

-- One object of `cls` through `maker`, made inside a pool of its own (a
-- constructor's creation reference goes to that pool unless `keepCreation`);
-- `during` runs in the pool with the new object, to attach or adopt it before
-- the pool ends.
local function makeWith(cls, maker, during, keepCreation)
    for _, arguments in ipairs(argumentLists(maker.signature, maker.skip)) do
        local made
        local done, err = misuse.pool(function()
            local ok, v = pcall(maker.call, unpack(arguments, 1, arguments.n))
            if ok and v ~= nil and misuse.class(v) == cls then
                made = v
                -- The creation reference, where scripts can give it up (a class
                -- without "Autorelease" gives it up itself).
                if maker.constructor and v.Autorelease and not keepCreation then v:Autorelease() end
                if during then during(v) end
            end
        end)
        if not done then fail("making a %s by %s: %s", cls, maker.label, tostring(err)) end
        if made ~= nil then return made end
    end
    return nil
end

-- How a class is made and what the script owns of a fresh object once its
-- pool has ended: `own` references to release when done (a factory's creation
-- reference), `share` more that only the value's holder counts (a
-- constructor's value holds one). A maker answering the same object twice
-- makes a singleton.
local kinds = {}
local function findMaker(cls)
    for _, maker in ipairs(makers[cls] or {}) do
        local first = makeWith(cls, maker)
        if first ~= nil then
            local second = makeWith(cls, maker)
            local state = misuse.alive(first)
            local kind = { maker = maker, sample = first, watched = state ~= "none" }
            -- An owner answers the same object again by name; only a
            -- singleton's answer is a singleton.
            local ownerSingleton = not maker.ownerClass or (kinds[maker.ownerClass] or {}).singleton
            kind.singleton = state ~= "dead" and second ~= nil and first == second and not maker.constructor
                and ownerSingleton
            kind.share = (maker.constructor and kind.watched) and 1 or 0
            -- What a method made belongs to its owner.
            kind.own = (state == "alive" and not kind.singleton and not maker.ownerClass)
                and misuse.count(first) - kind.share or 0
            if second ~= nil and not kind.singleton and misuse.alive(second) == "alive" then
                for _ = 1, kind.own do misuse.release(second) end
            end
            -- A pooled sample is kept by a reference of the driver's own.
            if state == "dead" then
                kind.sample = makeWith(cls, maker, misuse.retain) or first
                kind.sampleKept = misuse.alive(kind.sample) == "alive"
            end
            return kind
        end
    end
    return nil
end

-- Makers need samples of other classes: go round until nothing new is made.
local names = {}
for name in pairs(classes) do names[#names + 1] = name end
table.sort(names)
local function makeSamples()
    local progress = true
    while progress do
        progress = false
        for _, cls in ipairs(names) do
            if not kinds[cls] then
                local kind = findMaker(cls)
                if kind then
                    kinds[cls] = kind
                    progress = true
                    if misuse.alive(kind.sample) ~= "dead" then addSample(kind.sample) end
                end
            end
        end
    end
end
makeSamples()

-- Methods answering an engine object make the classes nothing else makes (a
-- game screen's "CreateObject" makes game objects): each is tried once on the
-- samples, and the class of what it answers decides which it makes.
for _, ownerClass in ipairs(sortedKeys(kinds)) do
    local owner = kinds[ownerClass].sample
    if misuse.alive(owner) == "alive" then
        local methods = classes[ownerClass].methods
        for _, name in ipairs(sortedKeys(methods)) do
            local fn = methods[name]
            for _, signature in ipairs(name ~= "__init" and not liveExclusions[name] and overloads(fn) or {}) do
                if classes[kindOf(signature.result)] then
                    for _, arguments in ipairs(argumentLists(signature, 1, owner)) do
                        local madeClass
                        misuse.pool(function()
                            local ok, v = pcall(fn, owner, unpack(arguments, 1, arguments.n))
                            if ok and v ~= nil then madeClass = misuse.class(v) end
                        end)
                        if madeClass and not kinds[madeClass] and not makers[madeClass] then
                            addMaker(madeClass, { label = ownerClass .. ":" .. name, skip = 1, signature = signature,
                                                  ownerClass = ownerClass, method = fn,
                                                  call = function(...) return fn(owner, ...) end })
                        end
                    end
                end
            end
        end
    end
end
makeSamples()

for _, cls in ipairs(names) do
    local kind = kinds[cls]
    if kind then
        figures.makeable = figures.makeable + 1
        if kind.singleton then figures.singletons = figures.singletons + 1 end
    elseif classes[cls].ownConstructor then
        fail("%s has a constructor but none of its makers made one", cls)
    end
end

-- The samples stay alive to the end by one reference of the driver's own.
local held = {}
for _, cls in ipairs(sortedKeys(kinds)) do
    local kind = kinds[cls]
    local v = kind.sample
    if misuse.alive(v) == "alive" and not kind.singleton then
        if not kind.sampleKept then misuse.retain(v) end
        held[#held + 1] = { v = v, own = kind.sampleKept and 0 or kind.own }
    end
end

local function derivesFrom(cls, base)
    if cls == base then return true end
    for _, b in ipairs(classes[cls] and classes[cls].bases or {}) do
        if derivesFrom(b, base) then return true end
    end
    return false
end

-- ---------------------------------------------------------------------------
-- Roads.

local killedBy = {}

-- The script's Release where the class has it, else the driver's own hand
-- (classes registered without "RefCounter" as a base).
local function releaseAll(v, count)
    for _ = 1, count do
        if v.Release then v:Release() else misuse.release(v) end
    end
end

-- The object `v` of `cls` after `road`: dead, it gets the dead sweep; the
-- survivors get the live one.
local function after(cls, road, v, survivors)
    collectgarbage()
    misuse.frames(1)
    figures.roads = figures.roads + 1
    if misuse.alive(v) == "dead" then
        figures.deaths = figures.deaths + 1
        killedBy[cls] = killedBy[cls] or {}
        killedBy[cls][road] = true
        sweepDead(v, cls, road)
    end
    for _, s in ipairs(survivors or {}) do
        if misuse.alive(s) == "alive" then sweepLive(s) end
    end
end

-- Hands `v` to an owner that took its own reference: the script gives up all
-- of its own (its value's share too unless an adoption took it), so the
-- owner's decides; the value, collected later, gives up nothing more.
local function orphan(v, kind, adopted)
    releaseAll(v, kind.own + (adopted and 0 or kind.share))
end

-- Engine calls that end objects hand references to the pool: a step of a
-- road runs in a pool of its own.
local function step(fn, ...)
    local ok, err = misuse.pool(fn, ...)
    if not ok then fail("a road's step failed: %s", tostring(err)) end
end

-- A parent the script holds by one reference of its own (its value holds
-- none): releasing that reference ends it.
local function newParent()
    local parent
    misuse.pool(function()
        parent = CreateSprite()
        parent:AddRef()
    end)
    return parent
end

local function roads(cls, kind)
    local maker = kind.maker

    -- The pool of the call that made it, else Release to zero: the script
    -- gives up every reference it owns, its value's included.
    do
        local v = makeWith(cls, maker)
        if v ~= nil and misuse.alive(v) == "dead" then
            after(cls, "pool", v)
        elseif v ~= nil then
            step(releaseAll, v, kind.own + kind.share)
            after(cls, "release", v)
        end
    end

    -- Adoption by one owner, then by a second (a move, or a second dispatch),
    -- then both let go.
    for _, adopter in ipairs(adopters) do
        local ownerKind = adopter.ownerClass and kinds[adopter.ownerClass]
        local first = ownerKind and makeWith(adopter.ownerClass, ownerKind.maker)
        local second = ownerKind and makeWith(adopter.ownerClass, ownerKind.maker)
        local method = first and classes[misuse.class(first)].methods[adopter.method]
        local signature = method and overloads(method)[1]
        local parameter = signature and kindOf(signature.arguments[2] or "")
        if second and parameter and classes[parameter] and derivesFrom(cls, parameter) then
            local v = makeWith(cls, maker, function(v)
                method(first, v, unpack(adopter.extra or {}))
                method(second, v, unpack(adopter.extra or {}))
            end)
            local owned = ownerKind.own + ownerKind.share
            if v ~= nil and misuse.alive(v) == "alive" then
                orphan(v, kind, true)
                step(releaseAll, first, owned)
                after(cls, adopter.method .. " twice", v)
                step(releaseAll, second, owned)
                after(cls, adopter.method .. " twice", v)
            else
                step(releaseAll, first, owned)
                step(releaseAll, second, owned)
                if v ~= nil then after(cls, adopter.method .. " twice", v) end
            end
        end
    end

    -- Adoption, then the owner lets go.
    for _, adopter in ipairs(adopters) do
        local owner = adopter.owner and adopter.owner()
        local ownerKind = adopter.ownerClass and kinds[adopter.ownerClass]
        if ownerKind then owner = makeWith(adopter.ownerClass, ownerKind.maker) end
        local method = owner and classes[misuse.class(owner)].methods[adopter.method]
        local signature = method and overloads(method)[1]
        local parameter = signature and kindOf(signature.arguments[2] or "")
        if parameter and classes[parameter] and derivesFrom(cls, parameter) then
            local v = makeWith(cls, maker, function(v) method(owner, v, unpack(adopter.extra or {})) end)
            if v ~= nil and misuse.alive(v) == "alive" then
                orphan(v, kind, true)
                if adopter.letGo == "release" then
                    step(releaseAll, owner, ownerKind.own + ownerKind.share)
                    after(cls, adopter.method, v)
                else
                    step(adopter.letGo, owner)
                    after(cls, adopter.method, v, { owner })
                end
            elseif v ~= nil then
                after(cls, adopter.method, v, { owner })
            end
        end
    end

    -- What a method made: its owner's death.
    local ownerKind = maker.ownerClass and kinds[maker.ownerClass]
    if ownerKind and ownerKind.watched and not ownerKind.singleton then
        local owner = makeWith(maker.ownerClass, ownerKind.maker)
        if owner ~= nil and misuse.alive(owner) == "alive" then
            local fromOwner = setmetatable({ call = function(...) return maker.method(owner, ...) end },
                                           { __index = maker })
            local v = makeWith(cls, fromOwner)
            step(releaseAll, owner, ownerKind.own + ownerKind.share)
            if v ~= nil then after(cls, "owner dies", v) end
        end
    end

    -- A parent's roads: removal, Destroy, Detach, the parent's death, a move
    -- to another parent that dies, and the frames of the running application.
    if not derivesFrom(cls, "Object") then return end
    local parentRoads = {
        { name = "remove", kill = function(v, p) p:Remove(v) end },
        { name = "Destroy", kill = function(v) v:Destroy() end },
        { name = "Detach", kill = function(v) v:Detach() end },
        { name = "parent dies", kill = function(v, p) p:Release() end, parentDies = true },
        { name = "moved", kill = function(v)
            local other = newParent()
            other:Add(v)
            other:Release()
        end },
        { name = "frames", kill = function(v, p)
            GetApplication():Add(v)
            for base, start in pairs(selfEnding) do
                if derivesFrom(cls, base) then start(v) end
            end
            misuse.frames(30)
        end },
    }
    for _, r in ipairs(parentRoads) do
        local parent = newParent()
        local v = makeWith(cls, maker, function(v) parent:Add(v) end)
        if v ~= nil and misuse.alive(v) == "alive" and v:Parent() == parent then
            orphan(v, kind)
            step(r.kill, v, parent)
            after(cls, r.name, v, r.parentDies and {} or { parent })
            if misuse.alive(v) == "alive" then v:Detach() end
        end
        if not r.parentDies and misuse.alive(parent) == "alive" then parent:Release() end
    end
end

-- ---------------------------------------------------------------------------
-- phase "references": the references a script gives up.

-- The factories that hand their creation reference to the script (the others
-- autorelease theirs, or their owner keeps what they make).
local handsOver = { CreateSound = true, CreateVoice = true, CreateAmbient = true, CreateMovie = true }

-- What the script holds of an object `maker` has just made: how many
-- references, and whether its value holds one of them (which an adoption then
-- gives up). A constructor's creation reference is the script's beside its
-- value's; a function answering the holder type hands over its value's; the
-- demo's New and CreateScreen give the creation reference up.
local function heldAtBirth(maker)
    if maker.constructorGaveUp then return 1, true end
    if maker.constructor then return 2, true end
    if (maker.signature.result or ""):find("ph::Pointer<", 1, true) then return 1, true end
    if handsOver[maker.label] then return 1, false end
    return 0, false
end

-- Whether `err` is the error of a give-up past the script's references.
local function namesNoReference(err, cls, method)
    return tostring(err):find(cls .. ":" .. method .. ": the script holds no reference to this ", 1, true) ~= nil
end

-- Who keeps the object while the script gives its references up: a parent
-- sprite in the application's tree (the frames' hover search and drawing walk
-- it), else a reference of the driver's own.
local function newKeeper(cls)
    local parent = derivesFrom(cls, "Object") and newParent()
    if parent then step(function() GetApplication():Add(parent) end) end
    local kept
    local keeper = {}
    function keeper.attach(v)
        if parent and pcall(parent.Add, parent, v) and v:Parent() == parent then return end
        misuse.retain(v)
        kept = v
    end
    function keeper.letGo()
        if kept and misuse.alive(kept) == "alive" then misuse.release(kept) end
        if parent and misuse.alive(parent) == "alive" then
            parent:Detach()
            parent:Release()
        end
    end
    return keeper
end

local function giveUp(method) return { name = method, gives = true, call = function(v) return v[method](v) end } end
local RELEASE, AUTORELEASE = giveUp("Release"), giveUp("Autorelease")
local ADDREF = { name = "AddRef", adds = true, call = function(v) v:AddRef() end }

local function times(op, count)
    local list = {}
    for i = 1, count do list[i] = op end
    return list
end

-- The demo's helpers (New, ShowScreen, CloseScreen), from its main.lua with
-- the files it loads left out; loaded by the phase.
local demo

-- An adopting call that `setup` answers (with how its owner lets go), once and
-- twice, then the script gives up one more than it holds.
local function addAdoptionRoads(list, name, setup)
    for _, count in ipairs({ 1, 2 }) do
        list[#list + 1] = { name = name .. " x" .. count .. ", then Release past", setup = setup,
                            ops = function(held, adopt)
                                local ops = times(adopt, count)
                                for _ = 1, held + 1 do ops[#ops + 1] = RELEASE end
                                return ops
                            end }
    end
end

-- The roads of giving up, for an object the script holds `held` references
-- of: each answers its operations and how its owners let the object go.
local function giveUpRoads(cls)
    local list = {
        { name = "Release past", ops = function(held) return times(RELEASE, held + 1) end },
        { name = "Autorelease past", ops = function(held) return times(AUTORELEASE, held + 1) end },
        { name = "AddRef, then Release past", ops = function(held)
            local ops = times(RELEASE, held + 2)
            table.insert(ops, 1, ADDREF)
            return ops
        end },
        { name = "Autorelease and Release by turns", ops = function(held)
            local ops = {}
            for i = 1, held + 2 do ops[i] = i % 2 == 1 and AUTORELEASE or RELEASE end
            return ops
        end },
        { name = "Release past, in coroutines", inCoroutine = true,
          ops = function(held) return times(RELEASE, held + 1) end },
    }
    -- Each adopting call, once and twice, then the script gives up more.
    for _, adopter in ipairs(adopters) do
        local function owner()
            local ownerKind = adopter.ownerClass and kinds[adopter.ownerClass]
            if ownerKind then return makeWith(adopter.ownerClass, ownerKind.maker), ownerKind end
            return adopter.owner and adopter.owner()
        end
        local probe = owner()
        local method = probe and classes[misuse.class(probe)].methods[adopter.method]
        local signature = method and overloads(method)[1]
        local parameter = signature and kindOf(signature.arguments[2] or "")
        local probeKind = adopter.ownerClass and kinds[adopter.ownerClass]
        if probe and probeKind then step(releaseAll, probe, probeKind.own + probeKind.share) end
        if parameter and classes[parameter] and derivesFrom(cls, parameter) then
            addAdoptionRoads(list, adopter.method, function()
                local o, ownerKind = owner()
                local adopt = { name = adopter.method, adopts = true,
                                call = function(v) method(o, v, unpack(adopter.extra or {})) end }
                local function letGo()
                    if misuse.alive(o) ~= "alive" then return end
                    if ownerKind then releaseAll(o, ownerKind.own + ownerKind.share) else adopter.letGo(o) end
                end
                return adopt, letGo
            end)
        end
    end
    -- The demo's ShowScreen, whose stack lets go after CloseScreen.
    if derivesFrom(cls, "Screen") then
        addAdoptionRoads(list, "ShowScreen", function(v)
            local show = { name = "ShowScreen", adopts = true, call = function(s) demo.ShowScreen(s) end }
            local function letGo()
                if misuse.alive(v) == "alive" then demo.CloseScreen(v) end
                misuse.frames(20)
                GetApplication():getMainScreenStack():Clear()
            end
            return show, letGo
        end)
    end
    return list
end

-- One operation in a pool of its own (an Autorelease takes effect at its
-- end), in a coroutine when asked: answers as pcall.
local function runOperation(op, v, nested)
    local answer
    local done, err = misuse.pool(function()
        if nested == nil then answer = { pcall(op.call, v) }
        else answer = { inCoroutine(nested, op.call, v) } end
    end)
    if not done then return false, err end
    return answer[1], answer[2]
end

-- One road: `v` made by `maker` and kept by a keeper, then the road's
-- operations. A give-up past the script's references raises the error naming
-- the class and the method and releases nothing, and the object lives on.
-- Then the script gives up what it holds still, the owners let go, and the
-- object must end (what a method made lives on with its maker's owner).
local function giveUpRoad(cls, maker, road)
    local label = cls .. " by " .. maker.label .. ", " .. road.name
    misuse.progress(label)
    figures.roads = figures.roads + 1
    local keeper = newKeeper(cls)
    local held, valueHolds = heldAtBirth(maker)
    local v = makeWith(cls, maker, keeper.attach, true)
    if v == nil or misuse.alive(v) ~= "alive" then
        keeper.letGo()
        return
    end
    local extra, letGo
    if road.setup then extra, letGo = road.setup(v) end
    for i, op in ipairs(road.ops(held, extra)) do
        local before = misuse.count(v)
        local nested
        if road.inCoroutine then nested = i % 2 == 0 end
        local ok, err = runOperation(op, v, nested)
        if op.adds then
            held = held + 1
        elseif op.adopts then
            if not ok then fail("%s: %s failed: %s", label, op.name, tostring(err)) end
            if valueHolds and held > 0 then held = held - 1 end
            valueHolds = false
        elseif held > 0 then
            if not ok then fail("%s: %s refused a reference the script holds: %s", label, op.name, tostring(err)) end
            held = held - 1
        elseif ok then
            fail("%s: %s gave up a reference the script never held", label, op.name)
        else
            figures.refused = figures.refused + 1
            if not namesNoReference(err, cls, op.name) then fail("%s: %s: %s", label, op.name, tostring(err)) end
            if misuse.count(v) ~= before then fail("%s: the refused %s released a reference", label, op.name) end
        end
        collectgarbage()
        if misuse.alive(v) ~= "alive" then
            fail("%s: died after %s while its keeper holds it", label, op.name)
            return
        end
        -- The frames walk the tree the object is in (some objects end there by
        -- themselves: a particle system without an effect).
        misuse.frames(1)
        if misuse.alive(v) ~= "alive" then return end
    end
    step(releaseAll, v, held)
    if letGo then step(letGo) end
    step(keeper.letGo)
    collectgarbage()
    misuse.frames(1)
    local state = misuse.alive(v)
    if state == "alive" and not maker.ownerClass then
        fail("%s: outlives the script and its owners: a reference was never given up", label)
    elseif state == "dead" then
        figures.deaths = figures.deaths + 1
        local ok, err = pcall(v.Release, v)
        if ok or not namesDeath(err, cls, "Release") then fail("%s: the dead object answered: %s", label, tostring(err)) end
    end
end

-- Every class scripts can make and give up, by each of its makers, the
-- demo's New beside its constructors, and a script class of it through New
-- (and through CreateScreen, for screens).
local function referenceRoads()
    demo = setmetatable({ DoFile = function() end }, { __index = _G })
    assert(loadfile(misuse.demoMain, "t", demo))()
    for _, cls in ipairs(names) do
        local kind = kinds[cls]
        if kind and kind.watched and not kind.singleton and kind.sample.Release then
            local list = {}
            for _, maker in ipairs(makers[cls] or {}) do
                if not maker.global then list[#list + 1] = maker end
                if maker.constructor then
                    local made = _G[cls]
                    local function variant(label, call)
                        list[#list + 1] = setmetatable({ label = label, constructorGaveUp = true, constructor = false,
                                                         call = call }, { __index = maker })
                    end
                    variant("New(" .. cls .. ")", function(...) return demo.New(made, ...) end)
                    local name = "MisuseScript" .. cls
                    class(name)(made)
                    local scripted = _G[name]
                    function scripted:__init(...) made.__init(self, ...) end
                    variant("New(" .. name .. ")", function(...) return demo.New(scripted, ...) end)
                    if derivesFrom(cls, "Screen") then
                        variant("CreateScreen of " .. name, function(...)
                            local arguments = pack(...)
                            _G["Make" .. name] = function() return scripted(unpack(arguments, 1, arguments.n)) end
                            return CreateScreen("Make" .. name)
                        end)
                    end
                end
            end
            local roadList = giveUpRoads(cls)
            for _, maker in ipairs(list) do
                for _, road in ipairs(roadList) do giveUpRoad(cls, maker, road) end
            end
        end
    end
end

-- ---------------------------------------------------------------------------
-- phase "constructors": each engine constructor on wrong first arguments, and
-- script classes whose __init does not run its base's constructor once.

local function namesConstructor(err, name)
    local text = tostring(err)
    return text:find(name, 1, true) ~= nil and text:find("the base constructor", 1, true) ~= nil
end

-- The error `call` raises, directly and in a coroutine, must name `name` and
-- the base constructor.
local function expectConstructorError(label, name, call, ...)
    for _, nested in ipairs({ false, true }) do
        local where = nested and " (in a coroutine)" or ""
        local ok, err
        misuse.pool(function(...)
            if nested then ok, err = inCoroutine(true, call, ...) else ok, err = pcall(call, ...) end
        end, ...)
        if ok then fail("%s%s built", label, where)
        elseif not namesConstructor(err, name) then fail("%s%s: %s", label, where, tostring(err))
        else figures.unbuilt = figures.unbuilt + 1 end
    end
end

local function constructorRoads(c)
    local engineClass = _G[c.name]
    local init = c.methods.__init
    local arguments = argumentLists(overloads(init)[1], 1)[1]
    local function args() return unpack(arguments, 1, arguments.n) end
    local kind = kinds[c.name]
    local built = kind and misuse.alive(kind.sample) == "alive" and kind.sample or nil
    local other
    for _, name in ipairs(sortedKeys(kinds)) do
        local sample = kinds[name].sample
        if name ~= c.name and not derivesFrom(name, c.name) and misuse.alive(sample) == "alive" then
            other = sample
            break
        end
    end
    local shownAs = tostring(engineClass)
    local firsts = {
        { "a plain table", {} }, { "the class itself", engineClass }, { "a number", 5 }, { "nil", nil },
        { "a text", "pic.png" }, { "an object of another class", other }, { "an object already built", built },
    }
    for _, first in ipairs(firsts) do
        if first[2] ~= nil or first[1] == "nil" then
            local label = c.name .. ".__init on " .. first[1]
            misuse.progress(label)
            expectConstructorError(label, c.name .. ".__init", init, first[2], args())
        end
    end
    if tostring(engineClass) ~= shownAs then
        fail("%s.__init on wrong first arguments wrote into the class: %s shows as %s", c.name, shownAs,
             tostring(engineClass))
    end

    -- Script classes of it: an __init that never runs the base's, one that
    -- runs it twice, one that runs another class's; the right one builds.
    local function scriptClass(suffix, body)
        local name = "Misuse" .. suffix .. c.name
        class(name)(engineClass)
        local cls = _G[name]
        cls.__init = body
        return cls, name
    end
    local noBase, noBaseName = scriptClass("NoBase", function() end)
    misuse.progress(noBaseName)
    expectConstructorError(noBaseName .. "()", noBaseName, noBase, args())
    local twice = scriptClass("Twice", function(self, ...)
        init(self, ...)
        init(self, ...)
    end)
    misuse.progress("Twice" .. c.name)
    expectConstructorError("an __init running " .. c.name .. ".__init twice", c.name .. ".__init", twice, args())
    for _, o in ipairs(registry) do
        if o.ownConstructor and o.name ~= c.name and not derivesFrom(c.name, o.name) then
            local otherInit = o.methods.__init
            local otherArguments = argumentLists(overloads(otherInit)[1], 1)[1]
            local wrongBase = scriptClass("Not" .. o.name, function(self)
                otherInit(self, unpack(otherArguments, 1, otherArguments.n))
            end)
            misuse.progress("Not" .. o.name .. c.name)
            expectConstructorError("a script class of " .. c.name .. " running " .. o.name .. ".__init",
                                   o.name .. ".__init", wrongBase)
            break
        end
    end
    local right, rightName = scriptClass("Right", function(self, ...) init(self, ...) end)
    for _, made in ipairs({ engineClass, right }) do
        misuse.pool(function()
            local ok, v = pcall(made, args())
            if not ok or misuse.class(v) ~= c.name then
                fail("%s no longer builds a %s: %s", made == right and rightName or c.name, c.name, tostring(v))
            elseif v.Autorelease then
                v:Autorelease()
            end
        end)
    end
end

-- One line per class: how it is made and the roads that killed it.
local function classLines()
    local lines = {}
    for _, cls in ipairs(names) do
        local kind = kinds[cls]
        local roadsTaken = {}
        for road in pairs(killedBy[cls] or {}) do roadsTaken[#roadsTaken + 1] = road end
        table.sort(roadsTaken)
        local how = not kind and "not made" or kind.singleton and ("singleton " .. kind.maker.label)
            or not kind.watched and ("value " .. kind.maker.label) or kind.maker.label
        lines[#lines + 1] = cls .. ": " .. how .. (#roadsTaken > 0 and (" | " .. table.concat(roadsTaken, ", ")) or "")
    end
    return table.concat(lines, "\n")
end

-- ---------------------------------------------------------------------------
-- phase "finalizers": finished values in the finalizers of their cycle, and
-- values brought back.

class 'MisuseHolder'
function MisuseHolder:__init() end
function MisuseHolder:__finalize()
    if self.v ~= nil then
        self.state.swept = true
        sweepDead(self.v, self.cls, "finished before a __finalize of its cycle")
    end
end

-- One value of `cls` made inside `holder` (so after it: the collector
-- finishes it first) and kept alive by a reference of the driver's own;
-- answers that reference.
local function makeInto(holder, cls, kind)
    local handle
    misuse.pool(function()
        holder.v = makeWith(cls, kind.maker)
        if holder.v ~= nil then handle = misuse.hold(holder.v) end
    end)
    return handle
end

local function collectAll()
    collectgarbage()
    collectgarbage()
end

-- A holder made first and a value of `cls` made into it (so finished first),
-- both garbage at once: the holder's finalizer must have swept the value.
local function sweptByAFinalizerOfItsCycle(cls, kind, what, newHolder)
    local state = {}
    local handle
    misuse.pool(function()
        local holder = newHolder(state)
        handle = makeInto(holder, cls, kind)
        state.made = holder.v ~= nil
    end)
    collectAll()
    if state.made and not state.swept then fail("%s: the %s of the value's cycle never ran", cls, what) end
    if handle then misuse.letGo(handle) end
end

-- A value only a global holds (the console) is never finished before the end.
local function finishedRoads(cls, kind)
    if kind.maker.global then return end
    misuse.progress(cls .. ": finished in a cycle with finalizers")
    sweptByAFinalizerOfItsCycle(cls, kind, "__gc", function(state)
        return setmetatable({}, {__gc = function(t)
            if t.v ~= nil then
                state.swept = true
                sweepDead(t.v, cls, "finished before a __gc of its cycle")
            end
        end})
    end)
    sweptByAFinalizerOfItsCycle(cls, kind, "__finalize", function(state)
        local h = MisuseHolder()
        h.cls, h.state = cls, state
        return h
    end)

    -- A table's __gc that brings its value back.
    local handle
    local risen = {}
    misuse.pool(function()
        local t = setmetatable({}, {__gc = function(t) risen[#risen + 1] = t.v end})
        handle = makeInto(t, cls, kind)
    end)
    collectAll()
    misuse.frames(1)
    for _, v in ipairs(risen) do
        figures.deaths = figures.deaths + 1
        if misuse.alive(v) ~= "dead" then fail("%s: a value brought back by __gc is %s", cls, misuse.alive(v))
        else sweepDead(v, cls, "brought back by __gc") end
    end
    if handle then misuse.letGo(handle) end
    misuse.frames(1)

    -- A script class of it whose __finalize brings its instance back.
    local entry = classes[cls]
    if entry.ownConstructor and kind.watched and not kind.singleton then
        local name = "MisuseRisen" .. cls
        class(name)(_G[cls])
        local scripted = _G[name]
        local init = entry.methods.__init
        local arguments = argumentLists(overloads(init)[1], 1)[1]
        function scripted:__init() init(self, unpack(arguments, 1, arguments.n)) end
        local back = {}
        function scripted:__finalize() back[#back + 1] = self end
        misuse.pool(function()
            local ok, v = pcall(scripted)
            if ok and v.Autorelease then v:Autorelease() end
        end)
        collectAll()
        misuse.frames(1)
        for _, v in ipairs(back) do
            figures.deaths = figures.deaths + 1
            sweepDead(v, cls, "brought back by its own __finalize")
        end
    end
    figures.roads = figures.roads + 4
end

-- ---------------------------------------------------------------------------
-- phase "hooks": every hook under a raising debug call hook.

local function sortedValues(t)
    local list = {}
    for _, v in pairs(t) do list[#list + 1] = v end
    table.sort(list)
    return list
end

-- The calls of a hook's road the debug hook raises at, one run each.
local kRaisePoints = 8

-- The hooks of a class, sorted: the constructor is none.
local function hooksOf(cls)
    local hooks = {}
    for _, hook in ipairs(sortedValues(classes[cls].hooks)) do
        if hook ~= "__init" then hooks[#hooks + 1] = hook end
    end
    return hooks
end

local function hookRoads(cls)
    local entry = classes[cls]
    local hooks = hooksOf(cls)
    local init = entry.methods.__init
    local arguments = argumentLists(overloads(init)[1], 1)[1]
    for _, overriding in ipairs({ true, false }) do
        local name = "MisuseHooked" .. (overriding and "" or "Plain") .. cls
        class(name)(_G[cls])
        local scripted = _G[name]
        function scripted:__init() init(self, unpack(arguments, 1, arguments.n)) end
        if overriding then
            for _, hook in ipairs(hooks) do
                scripted[hook] = function(self) misuse.alive(self) return true end
            end
        end
        local v
        misuse.pool(function()
            v = scripted()
            v:Autorelease()
        end)
        for _, hook in ipairs(hooks) do
            misuse.progress(name .. ":" .. hook)
            for raiseAt = 0, kRaisePoints do
                local ok, run = pcall(misuse.triggerHook, v, hook, raiseAt)
                figures.hookCalls = figures.hookCalls + 1
                if ok and not run.alive then
                    break  -- an engine default ended the object (a task's completion)
                elseif not ok then
                    fail("%s:%s, the call hook raising at call %d: the error left the engine: %s", name, hook, raiseAt,
                         tostring(run))
                elseif not run.known then
                    fail("%s:%s is a hook that the walk cannot call as the engine does", cls, hook)
                    break
                elseif run.raised ~= run.logged or run.lines ~= run.logged or (raiseAt == 1 and run.named < 1) then
                    fail("%s:%s, the call hook raising at call %d: raised %d times, %d hook errors logged (%d naming "
                         .. "this hook), %d lines", name, hook, raiseAt, run.raised, run.logged, run.named, run.lines)
                end
                if ok and run.raised then figures.hookErrors = figures.hookErrors + run.raised end
            end
        end
        v = nil
        collectAll()
    end
end

-- ---------------------------------------------------------------------------
-- phase "emptied": functions answering engine objects while hooks empty the
-- stack.

-- What a function answered: alive, it answers a method; dead, the dead
-- object's error.
local function touch(v, label)
    local cls = misuse.class(v)
    if not cls then return end
    local state = misuse.alive(v)
    local name = sortedKeys(classes[cls].methods)[1]
    if name == "__init" then name = sortedKeys(classes[cls].methods)[2] end
    if state == "dead" and name then
        local ok, err = pcall(classes[cls].methods[name], v)
        if ok or not namesDeath(err, cls, name) then fail("%s answered a dead %s: %s", label, cls, tostring(err)) end
    elseif state == "alive" then
        pcall(tostring, v)
        if v.GetName then pcall(v.GetName, v) end
    end
end

local function emptiedRoads()
    local stack = GetApplication():getMainScreenStack()
    local function empty()
        stack:Clear()
        collectgarbage()
    end
    class 'MisuseEmptier' (Screen)
    function MisuseEmptier:__init(name) Screen.__init(self, name) end
    local pending
    for _, hook in ipairs(hooksOf("Screen")) do
        MisuseEmptier[hook] = function(self)
            empty()
            if hook == "onUpdate" and pending then
                local job = pending
                pending = nil
                job()
            end
            return true
        end
    end
    local function pushScreens()
        misuse.pool(function()
            for _, s in ipairs({ Screen("plain"), MisuseEmptier("emptier") }) do
                s:Autorelease()
                stack:Push(s)
            end
        end)
    end
    -- The hooks the engine calls by name on its way.
    isGameScreen = function() empty() return true end
    MessageBoxScreen = function() empty() return nil end
    for _, named in ipairs({ "pic.png", "" }) do
        _G[named] = function()
            empty()
            local s = MisuseEmptier("named")
            s:Autorelease()
            return s
        end
    end

    local list = {}
    for _, cls in ipairs(names) do
        for _, maker in ipairs(makers[cls] or {}) do
            if not maker.global then list[#list + 1] = maker end
        end
    end
    for _, maker in ipairs(list) do
        local label = maker.label
        misuse.progress("emptied: " .. label)
        for _, arguments in ipairs(argumentLists(maker.signature, maker.skip)) do
            -- Called here, with the hooks on its way emptying the stack.
            pushScreens()
            misuse.pool(function()
                local ok, v = pcall(maker.call, unpack(arguments, 1, arguments.n))
                figures.makerCalls = figures.makerCalls + 1
                collectgarbage()
                if ok and v ~= nil then touch(v, label) end
            end)
            -- Called from a screen's hook that has emptied the stack it was on.
            pushScreens()
            pending = function()
                local ok, v = pcall(maker.call, unpack(arguments, 1, arguments.n))
                figures.makerCalls = figures.makerCalls + 1
                collectgarbage()
                if ok and v ~= nil then touch(v, label .. " from an emptying hook") end
            end
            misuse.frames(1)
            if pending then fail("%s: the emptying screen's onUpdate never ran", label) end
            pending = nil
            step(function() stack:Clear() end)
        end
    end
    isGameScreen, MessageBoxScreen, _G["pic.png"], _G[""] = nil, nil, nil, nil
end

local function finish()
    for _, h in ipairs(held) do
        if misuse.alive(h.v) == "alive" then
            releaseAll(h.v, h.own)
            misuse.release(h.v)
        end
    end
    held = {}
    report.figures = string.format(
        "%d classes, %d makeable (%d singletons), %d roads, %d deaths; %d methods and %d properties swept dead; "
            .. "%d calls on dead objects, %d of them Lua errors (the rest tostring); %d calls on live survivors; "
            .. "%d give-ups refused; %d constructions refused; %d hook calls, %d of them raising; %d maker calls",
        figures.classes, figures.makeable, figures.singletons, figures.roads, figures.deaths, figures.methods,
        figures.properties, figures.calls, figures.errors, figures.liveCalls, figures.refused, figures.unbuilt,
        figures.hookCalls, figures.hookErrors, figures.makerCalls)
    report.classes = classLines()
    return report
end

if phase == "finalizers" then
    for _, cls in ipairs(names) do
        if kinds[cls] then finishedRoads(cls, kinds[cls]) end
    end
    return finish()
end

if phase == "hooks" then
    for _, cls in ipairs(names) do
        if classes[cls].ownConstructor and #hooksOf(cls) > 0 then hookRoads(cls) end
    end
    return finish()
end

if phase == "emptied" then
    emptiedRoads()
    return finish()
end

if phase == "references" then
    referenceRoads()
    return finish()
end

if phase == "constructors" then
    for _, c in ipairs(registry) do
        if c.ownConstructor then constructorRoads(c) end
    end
    return finish()
end

if phase == "roads" then
    for _, cls in ipairs(names) do
        local kind = kinds[cls]
        if kind and kind.watched and not kind.singleton then
            roads(cls, kind)
            if not killedBy[cls] then fail("no road killed a %s", cls) end
        end
    end
    return finish()
end

-- phase "shutdown": the application's end as scripts meet it. With an object
-- of every class held (attached to the application where it goes) and the
-- singletons, the screens leave first; the application's exit hook would run
-- now, so every method of every held object is called. The test then ends
-- the application, whose Lua state closes with every value still held.
kept = {}
for _, cls in ipairs(names) do
    local kind = kinds[cls]
    if kind then
        local v = makeWith(cls, kind.maker, function(v)
            if not kind.singleton and derivesFrom(cls, "Object") then pcall(v.AttachTo, v, GetApplication()) end
        end)
        if v ~= nil then kept[#kept + 1] = { cls = cls, v = v, kind = kind } end
    end
end
step(function() GetApplication():getMainScreenStack():Clear() end)
collectgarbage()
for _, k in ipairs(kept) do
    local state = misuse.alive(k.v)
    if state == "dead" then
        figures.deaths = figures.deaths + 1
        sweepDead(k.v, k.cls, "shutdown")
    elseif state == "alive" or k.kind.singleton then
        sweepLive(k.v)
    end
end
-- The script's own references go; the values stay for the state's close.
for _, k in ipairs(kept) do
    if misuse.alive(k.v) == "alive" and not k.kind.singleton then releaseAll(k.v, k.kind.own) end
end
-- Finalizers that the close runs after it has finished a value of every class
-- (made after them): their failures go to the suite, which looks after the
-- close.
closing = {}
for _, cls in ipairs(names) do
    local kind = kinds[cls]
    if kind and not kind.maker.global then
        local t = setmetatable({}, {__gc = function(t)
            if t.v == nil then return end
            misuse.lateSweep()
            failSink = misuse.lateFailure
            sweepDead(t.v, cls, "finished at the close, before a __gc")
        end})
        misuse.pool(function()
            t.v = makeWith(cls, kind.maker, function(v)
                if not kind.singleton and derivesFrom(cls, "Object") then pcall(v.AttachTo, v, GetApplication()) end
            end)
            if t.v ~= nil and misuse.alive(t.v) == "alive" and not kind.singleton then releaseAll(t.v, kind.own) end
        end)
        closing[#closing + 1] = t
    end
end
return finish()
