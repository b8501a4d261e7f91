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
    MakeLabel(self, "hint", GetLocalizedString("CONTROLS_HINT"), 420, 80)

    local level = CreateProgressBar()
    level:SetName("volumeBar")
    level:SetBackgroundTexture(TEX .. "bar.png")
    level:SetProgressTexture(TEX .. "fill.png")
    level:SetXY(480, 220)
    level:SetRect(0, 0, 320, 16)
    self:Add(level)

    local slider = CreateSlider()
    slider:SetName("volume")
    slider:SetBackgroundTexture(TEX .. "bar.png")
    slider:SetProgressTexture(TEX .. "fill.png")
    slider:SetKnobTexture(TEX .. "knob.png")
    slider:SetXY(480, 160)
    slider:SetRect(0, 0, 320, 16)
    slider:SetHorizontal(true)
    slider:SetContinuous(true)
    slider:SetValue(GetMusicVolume())
    level:SetValue(GetMusicVolume())
    slider:SetAction(function(control)
        SetMusicVolume(control:GetValue())
        level:SetValue(control:GetValue())
        VLog(2, "DEMO music volume " .. string.format("%.2f", control:GetValue()))
    end)
    self:Add(slider)

    local quiet = CreateButton("quiet", TEX .. "button.png")
    quiet:SetTitle(GetLocalizedString("CONTROLS_MUTE"))
    quiet:SetXY(520, 270)
    quiet:SetActionSound("click")
    quiet:SetAction(function()
        slider:SetValue(0)
        level:SetValue(0)
        SetMusicVolume(0)
        VLog(2, "DEMO music silenced")
    end)
    self:Add(quiet)

    -- Panels under the field and the list, which draw text only.
    for _, area in ipairs({ { 476, 386, 328, 38 }, { 476, 446, 328, 208 } }) do
        local paper = CreateSimplePanelSolid("paper", area[3], area[4], 60, 66, 110, 255)
        paper:SetXY(area[1], area[2])
        paper:SetZ(-5)
        paper:SetIgnoresMouse(true)
        self:Add(paper)
    end
    MakeLabel(self, "nameLabel", GetLocalizedString("CONTROLS_NAME"), 480, 360)
    local field = CreateTextField()
    field:SetName("name")
    field:SetXY(480, 390)
    field:SetRect(0, 0, 320, 30)
    field:SetMaxLength(24)
    field:SetText("Player")
    -- Only an editable field takes typed characters; it keeps no focus, so the
    -- one editable field of the screen gets every key typed here.
    field:SetEditable(true)
    self:Add(field)

    local list = CreateListView()
    list:SetName("seen")
    list:SetXY(480, 450)
    list:SetAttribute("Font name", FONT)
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
