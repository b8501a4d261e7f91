-- The game screen: three things to find (an apple, a pear and a key, drawn by
-- the build), each a game object with the hand cursor; a task tree of
-- objectives; sparks over the key; a message when all are found.

class 'FindTask' (Task)

function FindTask:__init(name) Task.__init(self, name) end

function FindTask:OnComplete()
    VLog(2, "DEMO found " .. self:GetName())
end

class 'Level1' (GameScreen)

local THINGS = { { "apple", 400, 420 }, { "pear", 640, 460 }, { "key", 880, 420 } }

function Level1:__init() GameScreen.__init(self, "Level1") end

function Level1:Load()
    local ground = CreateSimplePanelSolid("ground", 1280, 720, 30, 60, 40, 255)
    ground:SetXY(0, 0)
    ground:SetZ(-10)
    ground:SetIgnoresMouse(true)
    self:Add(ground)
    MakeLabel(self, "hint", GetLocalizedString("LEVEL_HINT"), 640, 120):SetTextAlignment("center", "top")

    local objectives = New(Task, "Level1")
    for _, thing in ipairs(THINGS) do
        local name, x, y = thing[1], thing[2], thing[3]
        local object = self:CreateObject(name, CreateAnimationByTextureName(ART .. name .. ".png"), x, y, 1, 0, 1, 1)
        object:SetCursorName("hand")
        objectives:AddSubtask(New(FindTask, name))
    end
    objectives:SetOnCompleteAction("onAllFound", self)
    self:SetTask(objectives)

    local sparks = CreateParticleSystem("data/particles/sparkle.psi", CreateAnimationByTextureName(TEX .. "spark.png"))
    sparks:SetName("sparks")
    sparks:SetXY(880, 390)
    sparks:SetZ(2)
    sparks:SetIgnoresMouse(true)
    self:Add(sparks)
    sparks:Fire()

    -- The echo timer hands itself to its callback.
    CreateEchoTimer(0.5, function(timer) VLog(2, "DEMO level timer " .. tostring(timer ~= nil)) end):AttachTo(self)
    return true
end

function Level1:onEnter()
    self:FadeIn()
    NoteVisit("level")
    return true
end

function Level1:onGameObjectMouseIn(object) return true end
function Level1:onGameObjectMouseOut(object) return true end

function Level1:onGameObjectClick(object)
    local name = object:GetName()
    GetAudioManager():PlaySound("click", false)
    self:RemoveObject(name)
    if name == "key" then
        local sparks = self:GetElementByName("sparks")
        if sparks then sparks:Destroy() end
    end
    local task = self:GetTask():GetSubtaskByName(name)
    if task then task:SetComplete(true) end
    return true
end

function Level1:onLeftMouseDown(point)
    VLog(2, "DEMO missed at " .. point.x .. " " .. point.y)
    return true
end

function Level1:onAllFound(task)
    NoteVisit("found all")
    SaveAndCheckProfile()
    getMorvale():DisplayMessage(GetStringFromXml("LEVEL_DONE_TITLE"), GetStringFromXml("LEVEL_DONE_TEXT"))
end

function Level1:onKeyDown(key)
    if key == KEY_ESCAPE then
        CloseScreen(self)
        return true
    end
    return false
end
