-- The message box the engine shows once the scripts run: a title label, a
-- text field and an OK button over a panel that keeps clicks from the screens
-- below.

class 'MessageBox' (Screen)

function MessageBox:__init() Screen.__init(self, "MessageBox") end

function MessageBox:Load()
    local shade = CreateSimplePanelSolid("shade", 1280, 720, 0, 0, 0, 150)
    shade:SetXY(0, 0)
    shade:SetZ(-10)
    self:Add(shade)
    local panel = CreateSimplePanelSolid("panel", 560, 260, 40, 40, 70, 240)
    panel:SetXY(360, 230)
    panel:SetZ(-5)
    self:Add(panel)
    -- The title in the large font the build bakes for the console.
    MakeLabel(self, "lblTitle", "", 380, 248, 1, "SystemFont")
    local text = UseDemoFont(CreateTextField())
    text:SetName("lblText")
    text:SetXY(380, 300)
    text:SetRect(0, 0, 520, 80)
    text:SetEditable(false)
    self:Add(text)
    MakeButton(self, "btnOk", GetLocalizedString("OK"), 640, 440, function() CloseScreen(self) end)
    self:FadeIn()
    NoteVisit("message")
    return true
end

function MessageBox:onKeyDown(key)
    if key == KEY_ESCAPE then
        CloseScreen(self)
        return true
    end
    return false
end

function MessageBoxScreen()
    local box = MessageBox()
    box:Autorelease()
    return box
end
