-- Veylmoor demo: a menu of small screens, each showing part of the engine.
--   1 find the things   2 controls   3 cloth and water   4 movie   5 credits
--   ` the console       Escape: back to the menu, or quit from it

KEY_ESCAPE = 27
KEY_BACKQUOTE = 192
TEX = "data/textures/veyl/"
ART = "data/textures/demo/"
-- The demo's text font; "SystemFont", the engine's default, is baked large for
-- the console, which draws it at half size.
FONT = "data/fonts/DemoFont.fnt"

-- What the player has seen this run; the profile keeps it between runs.
visited = {}
local visitOrder = {}

function NoteVisit(name)
    if not visited[name] then
        visited[name] = true
        visitOrder[#visitOrder + 1] = name
    end
    VLog(2, "DEMO visit " .. name)
end

function VisitedNames() return visitOrder end

-- Text in the demo's font (or the one given), placed by its top-left corner.
function MakeLabel(parent, name, text, x, y, scale, font)
    local label = CreateSimpleLabel(name)
    label:SetFont(font or FONT)
    label:SetFontScale(scale or 1)
    label:SetText(text)
    label:SetXY(x, y)
    label:SetIgnoresMouse(true)
    parent:Add(label)
    return label
end

-- A GUI control draws its text in the font its "Font name" attribute names.
function UseDemoFont(control)
    control:SetAttribute("Font name", FONT)
    return control
end

-- An engine button on the demo's four-frame picture, placed by its centre (the
-- picture's hot spot). Its captions are text fields in the button's own space,
-- whose origin is the picture's top-left corner: each is given the frame's
-- rectangle to centre its text in, and lets the mouse through to the button.
local BUTTON_W, BUTTON_H = 240, 60

function MakeControlButton(parent, name, caption, x, y, action)
    local button = CreateButton(name, TEX .. "button.png")
    button:SetTitle(caption)
    for _, label in ipairs({ button:GetCaption(), button:GetCaptionMouseOver(), button:GetCaptionMouseDown(),
                             button:GetCaptionDisable() }) do
        label:SetRect(0, 0, BUTTON_W, BUTTON_H)
        label:SetIgnoresMouse(true)
        UseDemoFont(label)
    end
    button:SetXY(x, y)
    button:SetActionSound("click")
    button:SetAction(action)
    parent:Add(button)
    return button
end

function MakeButton(parent, name, caption, x, y, action)
    local button = CreateSimpleButton(name, TEX .. "button.png")
    button:SetXY(x, y)
    button:SetZ(10)  -- above the panels, which also take the mouse
    button:SetActionSound("click")
    local label = button:GetCaption()
    label:SetFont(FONT)
    label:SetTextColor(255, 255, 255, 255)
    label:SetTextAlignment("center", "center")
    label:SetText(caption)
    label:Show()
    button:SetAction(action)
    parent:Add(button)
    return button
end

-- A control's rectangle is laid from its position: place it, then size it.

-- A script gives up only the references its values hold. An object a class
-- constructs comes with two: its value's, and the constructor's, which New
-- hands to the pool. What New answers is then like what a factory answers: a
-- value holding one reference, given up when an adopting call ("Push",
-- "AddSubtask", "dispatchEvent", ...) takes the object, or when the value is
-- collected.
function New(class, ...)
    local object = class(...)
    object:Autorelease()
    return object
end

-- Shows a screen (ShowScreen(New(Level1))): the stack takes it over; the
-- helper gives up no reference of its own, whatever made the screen.
function ShowScreen(screen)
    GetApplication():getMainScreenStack():Push(screen)
    screen:Enter()
    return screen
end

function CloseScreen(screen)
    screen:Leave()
    screen:FadeOut()
end

DoFile("data/scripts/profile.lua")
DoFile("data/scripts/msgbox.lua")
DoFile("data/scripts/menu.lua")
DoFile("data/scripts/level.lua")
DoFile("data/scripts/controls.lua")
DoFile("data/scripts/physics.lua")
DoFile("data/scripts/movie.lua")
DoFile("data/scripts/credits.lua")

function StartApplication(app)
    SetStringTable("data/texts/strings.txt")
    SetTextXml("data/texts/texts.xml")

    LoadSound("click", "data/sounds/click.wav")
    LoadSound("cursor_change", "data/sounds/cursor_change.wav")
    LoadMusic("theme", "data/sounds/music.wav")
    if not _KILL_MUSIC then
        GetAudioManager():PlayMusic("theme", true)
    end

    app:setDefaultCursor(CreateCursorByTextureName("arrow", TEX .. "cursor_arrow.png"))
    app:addCursor(CreateCursorByTextureName("hand", TEX .. "cursor_hand.png"))

    ShowScreen(New(MenuScreen))
    if _START_WITH_LEVEL == "Level1" then
        ShowScreen(New(Level1))
    end
end

function onKeyDown(app, key)
    if key == KEY_ESCAPE then
        app:PerformExit()
    elseif key == KEY_BACKQUOTE then
        Console:SetVisible(not Console:IsVisible())
        if Console:IsVisible() then
            Console:Go()
        end
    end
end

function isGameScreen(screen)
    return screen:GetName() == "Level1"
end

function ApplicationWillExit(app)
    SaveProfile()
    VLog(2, "DEMO exit")
end
