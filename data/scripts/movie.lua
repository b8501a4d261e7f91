-- A movie with its sound track in the music bank; it returns to the menu when
-- it ends, or at once on Escape or a click.

class 'MovieScreen' (Screen)

function MovieScreen:__init() Screen.__init(self, "Movie") end

function MovieScreen:Load()
    local backdrop = CreateSimplePanelSolid("backdrop", 1280, 720, 0, 0, 0, 255)
    backdrop:SetXY(0, 0)
    backdrop:SetZ(-10)
    backdrop:SetIgnoresMouse(true)
    self:Add(backdrop)
    MakeLabel(self, "caption", GetLocalizedString("MOVIE_CAPTION"), 640, 540):SetTextAlignment("center", "top")
    -- "CreateMovie" hands over its creation reference: the screen keeps the
    -- movie, the pool takes that reference.
    local movie = CreateMovie()
    movie:SetName("movie")
    movie:SetXY(640, 360)
    self:Add(movie)
    movie:Autorelease()
    movie:setVolume(1)
    local ok, problem = pcall(function() movie:PlayMovie("data/movies/demo.ogv", "data/movies/demo.wav") end)
    if not ok then
        VLog(1, "DEMO movie cannot play: " .. tostring(problem))
    end
    SetOnFinish(movie, function() self:finish("finished") end)
    self.movie = movie
    return true
end

function MovieScreen:finish(how)
    if self.done then return end
    self.done = true
    VLog(2, "DEMO movie " .. how)
    NoteVisit("movie " .. how)
    CloseScreen(self)
end

function MovieScreen:onEnter()
    self:FadeIn()
    NoteVisit("movie")
    return true
end

function MovieScreen:onLeave()
    if GetAudioManager():IsMusicPlaying("theme") == false and not _KILL_MUSIC then
        GetAudioManager():PlayMusic("theme", true)
    end
    return true
end

function MovieScreen:onLeftMouseDown(x, y)
    self.movie:StopMovie()
    self:finish("skipped")
    return true
end

function MovieScreen:onKeyDown(key)
    if key == KEY_ESCAPE then
        self.movie:StopMovie()
        self:finish("skipped")
        return true
    end
    return false
end
