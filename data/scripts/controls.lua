-- The engine's GUI controls: a slider that sets the music volume with a
-- progress bar echoing it, a button that silences the music, a text field that
-- takes typing, and a list of the screens seen so far.

class 'ControlsScreen' (Screen)

function ControlsScreen:__init() Screen.__init(self, "Controls") end

function ControlsScreen:Load()
    local backdrop = CreateSimplePanelSolid("backdrop", 1280, 720, 30, 30, 50, 255)
    backdrop:SetXY(0, 0)
    backdrop:SetZ(-10)
    backdrop:SetIgnoresMouse(true)
    self:Add(backdrop)
    MakeLabel(self, "hint", GetLocalizedString("CONTROLS_HINT"), 640, 60):SetTextAlignment("center", "top")

    -- The slider and the bar: controls are placed by their top-left corner,
    -- then sized; each is 320 x 16, filled from the left over a groove that
    -- shows its empty part.
    local function placeBar(control, name, y)
        local groove = CreateSimplePanelSolid("groove", 320, 16, 16, 16, 28, 255)
        groove:SetXY(480, y)
        groove:SetZ(-5)
        groove:SetIgnoresMouse(true)
        self:Add(groove)
        control:SetName(name)
        control:SetProgressTexture(TEX .. "fill.png")
        control:SetXY(480, y)
        control:SetRect(0, 0, 320, 16)
        self:Add(control)
        return control
    end
    MakeLabel(self, "volumeLabel", GetLocalizedString("CONTROLS_VOLUME"), 480, 130)
    local slider = placeBar(CreateSlider(), "volume", 160)
    slider:SetKnobTexture(TEX .. "knob.png")
    slider:SetHorizontal(true)
    slider:SetContinuous(true)
    MakeLabel(self, "levelLabel", GetLocalizedString("CONTROLS_LEVEL"), 480, 196)
    local level = placeBar(CreateProgressBar(), "volumeBar", 220)
    -- The frame is drawn over the fill: its inside is clear.
    level:SetBackgroundTexture(TEX .. "bar.png")

    local function setVolume(volume)
        SetMusicVolume(volume)
        level:SetValue(volume)
    end
    slider:SetValue(GetMusicVolume())
    level:SetValue(GetMusicVolume())
    slider:SetAction(function(control)
        setVolume(control:GetValue())
        VLog(2, "DEMO music volume " .. string.format("%.2f", control:GetValue()))
    end)

    MakeControlButton(self, "quiet", GetLocalizedString("CONTROLS_MUTE"), 640, 290, function()
        slider:SetValue(0)
        setVolume(0)
        VLog(2, "DEMO music silenced")
    end)

    -- Panels under the field and the list, which draw text only.
    for _, area in ipairs({ { 476, 386, 328, 38 }, { 476, 446, 328, 208 } }) do
        local paper = CreateSimplePanelSolid("paper", area[3], area[4], 60, 66, 110, 255)
        paper:SetXY(area[1], area[2])
        paper:SetZ(-5)
        paper:SetIgnoresMouse(true)
        self:Add(paper)
    end
    MakeLabel(self, "nameLabel", GetLocalizedString("CONTROLS_NAME"), 480, 360)
    local field = UseDemoFont(CreateTextField())
    field:SetName("name")
    field:SetXY(480, 390)
    field:SetRect(0, 0, 320, 30)
    field:SetMaxLength(24)
    field:SetText("Player")
    -- Only an editable field takes typed characters; it keeps no focus, so the
    -- one editable field of the screen gets every key typed here.
    field:SetEditable(true)
    self:Add(field)

    MakeLabel(self, "seenLabel", GetLocalizedString("CONTROLS_SEEN"), 480, 428)
    local list = UseDemoFont(CreateListView())
    list:SetName("seen")
    list:SetXY(480, 450)
    list:SetRect(0, 0, 320, 200)
    for i, name in ipairs(VisitedNames()) do
        list:AddItem(name, i)
    end
    list:SetAction(function(control) VLog(2, "DEMO list picked " .. control:GetSelectedPos()) end)
    self:Add(list)
    self.field = field
    return true
end

function ControlsScreen:onEnter()
    self:FadeIn()
    NoteVisit("controls")
    return true
end

function ControlsScreen:onKeyDown(key)
    if key == KEY_ESCAPE then
        VLog(2, "DEMO typed " .. self.field:GetText())
        CloseScreen(self)
        return true
    end
    return false
end
