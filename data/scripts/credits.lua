-- The credits: the program fills them through the layout methods below; the
-- column then rolls up the screen.

class 'CreditsScreen' (Screen)

function CreditsScreen:__init() Screen.__init(self, "Credits") self.lineY = 0 end

function CreditsScreen:Load()
    local backdrop = CreateSimplePanelSolid("backdrop", 1280, 720, 10, 10, 20, 255)
    backdrop:SetXY(0, 0)
    backdrop:SetZ(-10)
    backdrop:SetIgnoresMouse(true)
    self:Add(backdrop)
    self.column = CreateSprite()
    self.column:SetName("column")
    self.column:SetIgnoresMouse(true)
    self.column:SetXY(0, 720)
    self:Add(self.column)
    if not FillCredits(self) then
        VLog(1, "DEMO credits incomplete")
    end
    moveElementTo(self.column, 20, 0, 560 - self.lineY)
    return true
end

function CreditsScreen:addImage(path)
    local image = CreateSprite()
    image:SetAnimation(CreateAnimationByTextureName(path))
    image:SetXY(640, self.lineY + 48)
    image:SetIgnoresMouse(true)
    self.column:Add(image)
    self.lineY = self.lineY + 100
end

function CreditsScreen:addSpace() self.lineY = self.lineY + 20 end

-- A centred line; the larger ones in the large font, so they stay sharp.
function CreditsScreen:line(text, scale)
    local label
    if scale > 1 then
        label = MakeLabel(self.column, "line", text, 640, self.lineY, scale * 16 / 28, "SystemFont")
    else
        label = MakeLabel(self.column, "line", text, 640, self.lineY, scale)
    end
    label:SetTextAlignment("center", "top")
    self.lineY = self.lineY + 22 * scale
end

function CreditsScreen:addTitle(text) self:line(text, 1.25) end
function CreditsScreen:addHeading2(text) self:line(text, 1) end
function CreditsScreen:addHeading1(text) self:line(text, 1.5) end

function CreditsScreen:onEnter()
    self:FadeIn()
    NoteVisit("credits")
    return true
end

function CreditsScreen:onKeyDown(key)
    if key == KEY_ESCAPE then
        CloseScreen(self)
        return true
    end
    return false
end
