-- Veylmoor demo: a small scene that shows what the engine does so far.
--   click the blue button      switch between the orb garden and the star field
--   ` (backquote)              show or hide the console (try "help", "exit")
--   Escape                     quit
-- Hooks for sound, music and movies are marked below; they stay silent until
-- their script interfaces exist.

local TEX = "data/textures/demo/"
local KEY_ESCAPE = 27
local KEY_BACKQUOTE = 192

local app
local scene = {}   -- the elements of the demo, by role
local phase = 0    -- seconds since start, for the orbits
local showingStars = false

local function attach(element, parent, x, y, z)
    element:SetXY(x, y)
    element:SetZ(z or 0)
    parent:Add(element)
    return element
end

local function spriteOf(parent, texture, x, y, z)
    local e = CreateSprite()
    e:SetAnimation(CreateAnimationByTextureName(TEX .. texture))
    return attach(e, parent, x, y, z)
end

local function makeLayer(name, z)
    local layer = CreateSprite()
    layer:SetName(name)
    layer:SetIgnoresMouse(true)
    return attach(layer, app, 0, 0, z)
end

local function buildScene()
    -- Sprites are placed by their centre.
    local backdrop = spriteOf(app, "backdrop.png", 640, 360, -10)
    backdrop:SetName("backdrop")
    backdrop:SetScale(5)
    backdrop:SetIgnoresMouse(true)
    scene.backdrop = backdrop

    -- The orb garden: orbs that circle the centre (moved by a per-frame timer).
    scene.garden = makeLayer("garden", 0)
    scene.orbs = {}
    for i = 1, 8 do
        local orb = spriteOf(scene.garden, "orb.png", 640, 360, 1)
        orb:SetIgnoresMouse(true)
        scene.orbs[i] = orb
    end

    -- The star field: animated stars (an eight-frame strip), hidden at first.
    scene.field = makeLayer("field", 0)
    scene.field:Hide()
    for i = 0, 11 do
        local star = CreateSprite()
        local anim = CreateAnimation(TEX .. "star_strip.png", 0, 0, 64, 64, 8, 8 + i)
        anim:SetMode(4)
        anim:Play()
        star:SetAnimation(anim)
        star:SetIgnoresMouse(true)
        attach(star, scene.field, 160 + (i % 6) * 192, 250 + math.floor(i / 6) * 220, 1)
    end

    -- The button: a click on it changes the scene (see onElementClick).
    local button = spriteOf(app, "button.png", 640, 628, 10)
    button:SetName("switchButton")
    scene.button = button
end

local function moveOrbs(timer)
    phase = phase + 1 / 60
    for i, orb in ipairs(scene.orbs) do
        local a = phase * 0.8 + i * math.pi / 4
        local r = 180 + 40 * math.sin(phase * 1.7 + i)
        orb:SetXY(640 + r * math.cos(a), 330 + r * 0.6 * math.sin(a))
    end
end

function StartApplication(application)
    app = application
    buildScene()

    -- Every frame: the orbits.
    local orbit = CreateTimer(0, moveOrbs)
    orbit.cyclic = true
    orbit:AttachTo(app)

    Console:Log("Veylmoor demo")
    Console:Log("Click the blue button to change the scene.")
    Console:Log("Press ` for this console, Escape to quit.")
    Console:Show()

    -- The greeting goes away after four seconds.
    CreateTimer(4, function()
        Console:Hide()
        VLog(2, "demo: greeting timer fired")
    end):AttachTo(app)

    -- Music would start here once the audio script interface exists.
end

function onElementClick(application, element)
    if element:GetName() ~= "switchButton" then
        return
    end
    showingStars = not showingStars
    scene.garden:SetVisible(not showingStars)
    scene.field:SetVisible(showingStars)
    VLog(2, "demo: scene switched to " .. (showingStars and "stars" or "orbs"))
    -- A click sound would play here once the audio script interface exists.
end

function onKeyDown(application, key)
    if key == KEY_ESCAPE then
        application:PerformExit()
    elseif key == KEY_BACKQUOTE then
        Console:SetVisible(not Console:IsVisible())
        if Console:IsVisible() then
            Console:Go()
        end
    end
end

ConsoleCommands.help = function(words)
    return "commands: exit, collectGarbage, dropTextureCache, help"
end
Console:RegisterCommand("help")

function ApplicationWillExit(application)
    VLog(2, "demo: goodbye")
end
