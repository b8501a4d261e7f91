-- The menu: the logo breathing on an animator, a pulsating effect on the first
-- button, a clock driven by a cyclic timer, and the way to every other screen.

class 'MenuScreen' (Screen)

local KEY_1 = 49

function MenuScreen:__init() Screen.__init(self, "Menu") end

function MenuScreen:open(index)
    local makers = { Level1, ControlsScreen, PhysicsScreen, MovieScreen, CreditsScreen }
    if makers[index] then
        ShowScreen(New(makers[index]))
    end
end

function MenuScreen:Load()
    local backdrop = CreateSimplePanelSolid("backdrop", 1280, 720, 24, 20, 40, 255)
    backdrop:SetXY(0, 0)
    backdrop:SetZ(-10)
    backdrop:SetIgnoresMouse(true)
    self:Add(backdrop)

    local logo = CreateSprite()
    logo:SetName("logo")
    logo:SetAnimation(CreateAnimationByTextureName("data/textures/gui/main_menu/Logo.png"))
    logo:SetXY(640, 110)
    logo:SetIgnoresMouse(true)
    self:Add(logo)
    -- Scale 1 to 1.06 and back, for ever: track 5 is the scale.
    local breathe = CreateAnimator()
    breathe:SetKey(5, 0, 1)
    breathe:SetKey(5, 1, 1.06)
    breathe:SetKey(5, 2, 1)
    breathe:SetMode(4)
    logo:Add(breathe)
    breathe:Play()

    -- Frame animations: an eight-frame star strip on each side of the logo.
    for i, x in ipairs({ 400, 880 }) do
        local star = CreateSprite()
        local frames = CreateAnimation("data/textures/demo/star_strip.png", 0, 0, 64, 64, 8, 8 + 4 * i)
        frames:SetMode(4)
        frames:Play()
        star:SetAnimation(frames)
        star:SetXY(x, 110)
        star:SetIgnoresMouse(true)
        self:Add(star)
    end
    -- A composition element turned by its own animator (track 3 is the angle).
    local orb = CreateCompositionElement("data/textures/demo/orb.png")
    orb:SetName("orb")
    orb:SetXY(1180, 620)
    orb:SetIgnoresMouse(true)
    self:Add(orb)
    local turn = CreateAnimator()
    turn:SetKey(3, 0, 0)
    turn:SetKey(3, 4, 6.2832)
    turn:SetMode(4)
    orb:Add(turn)
    turn:Play()
    moveElementTo(orb, 2, 1100, 600)

    local captions = { "MENU_PLAY", "MENU_CONTROLS", "MENU_PHYSICS", "MENU_MOVIE", "MENU_CREDITS" }
    for i, key in ipairs(captions) do
        local button = MakeButton(self, "btn" .. i, GetLocalizedString(key), 640, 155 + i * 75,
                                  function() self:open(i) end)
        if i == 1 then
            -- A GUI effect starts on the event it listens to.
            button:SetEffect("Menu.Invite", PulsatingEffect(0.05, 0.8, 0, true))
            self.invite = button
        end
    end
    MakeButton(self, "btnQuit", GetLocalizedString("MENU_QUIT"), 640, 155 + 6 * 75,
               function() GetApplication():PerformExit() end)

    MakeLabel(self, "hint", GetLocalizedString("MENU_HINT"), 330, 680)
    self.clock = MakeLabel(self, "clock", "0 s", 20, 20)
    self.seconds = 0
    local tick = CreateTimer(1, function()
        self.seconds = self.seconds + 1
        self.clock:SetText(self.seconds .. " s")
    end)
    tick.cyclic = true
    tick:AttachTo(self)
    return true
end

function MenuScreen:onEnter()
    self:FadeIn()
    self.invite:dispatchEvent(New(Event, "Menu.Invite"))
    NoteVisit("menu")
    return true
end

function MenuScreen:onKeyDown(key)
    local index = key - KEY_1 + 1
    if index >= 1 and index <= 5 then
        self:open(index)
        return true
    end
    return false
end
