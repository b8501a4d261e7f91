-- Box2D toys: a cloth hanging from its top row that the player drags, a water
-- surface on a wave mesh, and a world of blocks whose positions a callback
-- reports.

class 'PhysicsScreen' (Screen)

function PhysicsScreen:__init() Screen.__init(self, "Physics") end

function PhysicsScreen:Load()
    local backdrop = CreateSimplePanelSolid("backdrop", 1280, 720, 20, 26, 34, 255)
    backdrop:SetXY(0, 0)
    backdrop:SetZ(-10)
    backdrop:SetIgnoresMouse(true)
    self:Add(backdrop)
    MakeLabel(self, "hint", GetLocalizedString("PHYSICS_HINT"), 400, 40)

    -- columns, rows, density, damping, spring frequency, damping ratio,
    -- vertical length factor, top row welded.
    local cloth = PhysCloth(CreateAnimationByTextureName(TEX .. "cloth.png"), 8, 8, 1.0, 0.5, 8.0, 0.3, 1.0, true)
    cloth:SetName("cloth")
    cloth:SetXY(200, 160)
    self:Add(cloth)
    cloth:Autorelease()
    cloth:applyWind(1, 0, 2, 0.5, 1)

    -- rows, columns, amplitude, frequency, wave length.
    local water = WaterMesh(CreateAnimationByTextureName(TEX .. "water.png"), 8, 16, 6, 2, 0.5)
    water:SetName("water")
    water:SetXY(760, 480)
    water:SetIgnoresMouse(true)
    self:Add(water)
    water:Autorelease()

    local world = CreateKestrunePhysWorld()
    world:addBody(900, 100, "-10;-10 10;-10 10;10 -10;10", true)
    world:addBody(900, 200, "-30;-20 30;-20 30;20 -30;20", false)
    self.block = CreateSprite()
    self.block:SetAnimation(CreateAnimationByTextureName(TEX .. "key.png"))
    self.block:SetXY(900, 200)
    self.block:SetIgnoresMouse(true)
    self:Add(self.block)
    world:setPositionUpdateCallback("onBlockMoved", self)
    self:Add(world)
    world:startMoveBody(0)
    self.world = world
    return true
end

function PhysicsScreen:onBlockMoved(point)
    self.block:SetXY(point.x, point.y)
end

function PhysicsScreen:onEnter()
    self:FadeIn()
    NoteVisit("physics")
    return true
end

function PhysicsScreen:onKeyDown(key)
    if key == KEY_ESCAPE then
        self.world:stopMoveBody()
        CloseScreen(self)
        return true
    end
    return false
end
