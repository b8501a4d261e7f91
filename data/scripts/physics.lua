-- Box2D toys: a cloth hanging from its top row that the player drags, a water
-- surface on a wave mesh, and a walled yard of stones in a physics world: a
-- stone pressed on follows the pointer and stops at the other stones and at
-- the walls.

class 'PhysicsScreen' (Screen)

-- name, picture size, centre; listed first, so a stone's body index is its
-- place in this list less one.
local STONES = {
    { "slate", 72, 760, 200 }, { "clay", 64, 930, 260 }, { "moss", 80, 1110, 200 },
    { "amber", 56, 800, 500 }, { "plum", 64, 1060, 540 },
}
-- The yard inside the walls, and the walls' thickness.
local YARD = { left = 660, top = 110, right = 1220, bottom = 660 }
local WALL = 16

function PhysicsScreen:__init() Screen.__init(self, "Physics") end

-- A polygon text around the origin, in pixels: "x;y" corners listed
-- counter-clockwise in the world's axes (y grows downwards on the screen).
local function polygon(corners)
    local parts = {}
    for i, c in ipairs(corners) do
        parts[i] = string.format("%.2f;%.2f", c[1], c[2])
    end
    return table.concat(parts, " ")
end

local function box(halfWidth, halfHeight)
    return polygon({ { -halfWidth, -halfHeight }, { halfWidth, -halfHeight }, { halfWidth, halfHeight },
                     { -halfWidth, halfHeight } })
end

-- An octagon a little past the stone's disc, so that stones meet about where
-- their pictures touch.
local function octagon(radius)
    local corners = {}
    for k = 0, 7 do
        local angle = (k + 0.5) * math.pi / 4
        corners[k + 1] = { radius * 1.04 * math.cos(angle), radius * 1.04 * math.sin(angle) }
    end
    return polygon(corners)
end

function PhysicsScreen:Load()
    local backdrop = CreateSimplePanelSolid("backdrop", 1280, 720, 20, 26, 34, 255)
    backdrop:SetXY(0, 0)
    backdrop:SetZ(-10)
    backdrop:SetIgnoresMouse(true)
    self:Add(backdrop)
    MakeLabel(self, "hint", GetLocalizedString("PHYSICS_HINT"), 640, 40):SetTextAlignment("center", "top")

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
    water:SetXY(330, 540)
    water:SetIgnoresMouse(true)
    self:Add(water)
    water:Autorelease()

    local world = CreateKestrunePhysWorld()
    -- The anchor is the fixed end of every drag's joint: out of sight, and out
    -- of the stones' way.
    world:addBody(-1000, -1000, box(5, 5), true)
    self.stones = {}
    for i, stone in ipairs(STONES) do
        local name, size, x, y = stone[1], stone[2], stone[3], stone[4]
        local radius = size * 0.5 - 1.5
        world:addBody(x, y, octagon(radius), false)
        local sprite = CreateSprite()
        sprite:SetName("stone_" .. name)
        sprite:SetAnimation(CreateAnimationByTextureName(ART .. "stone_" .. name .. ".png"))
        sprite:SetXY(x, y)
        -- The screen takes the press and finds the stone under it.
        sprite:SetIgnoresMouse(true)
        self:Add(sprite)
        self.stones[i] = { name = name, index = i - 1, radius = radius, x = x, y = y, sprite = sprite }
    end
    -- Four walls around the yard, each a body and a panel of the same size.
    local w = YARD.right - YARD.left + 2 * WALL
    local h = YARD.bottom - YARD.top + 2 * WALL
    for _, wall in ipairs({
        { YARD.left - WALL, YARD.top - WALL, w, WALL }, { YARD.left - WALL, YARD.bottom, w, WALL },
        { YARD.left - WALL, YARD.top, WALL, h - 2 * WALL }, { YARD.right, YARD.top, WALL, h - 2 * WALL },
    }) do
        local x, y, width, height = wall[1], wall[2], wall[3], wall[4]
        world:addBody(x + width * 0.5, y + height * 0.5, box(width * 0.5, height * 0.5), false)
        local panel = CreateSimplePanelSolid("wall", width, height, 110, 100, 90, 255)
        panel:SetXY(x, y)
        panel:SetIgnoresMouse(true)
        self:Add(panel)
    end
    world:setPositionUpdateCallback("onStoneMoved", self)
    self:Add(world)
    self.world = world
    return true
end

function PhysicsScreen:stoneAt(x, y)
    for _, stone in ipairs(self.stones) do
        if (x - stone.x) ^ 2 + (y - stone.y) ^ 2 <= stone.radius ^ 2 then
            return stone
        end
    end
    return nil
end

-- A press on a stone starts its drag: the world's joint holds the stone by the
-- point under the pointer, so the stone follows the pointer from there. The
-- application tracks the mouse until the button is released.
function PhysicsScreen:onLeftMouseDown(x, y)
    local stone = self:stoneAt(x, y)
    if not stone or self.dragged then
        return false
    end
    self.dragged = stone
    self.world:startMoveBody(stone.index)
    trackMouse("onDragMove", "onDragEnd", self)
    return true
end

function PhysicsScreen:onDragMove(point) end

function PhysicsScreen:onDragEnd(point)
    local stone = self.dragged
    if not stone then
        return
    end
    self.world:stopMoveBody()
    self.dragged = nil
    VLog(2, string.format("DEMO stone %s rests at %d %d", stone.name, math.floor(stone.x + 0.5), math.floor(stone.y + 0.5)))
end

-- The world reports the dragged stone's centre after each step.
function PhysicsScreen:onStoneMoved(point)
    local stone = self.dragged
    if stone then
        stone.x, stone.y = point.x, point.y
        stone.sprite:SetXY(point.x, point.y)
    end
end

function PhysicsScreen:onEnter()
    self:FadeIn()
    NoteVisit("physics")
    return true
end

function PhysicsScreen:onKeyDown(key)
    if key == KEY_ESCAPE then
        stopMouseTracking()
        CloseScreen(self)
        return true
    end
    return false
end
