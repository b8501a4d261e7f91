// The movie element's script interface on the process-wide Lua state, playing
// the fixture movies into CPU video textures.
#include "framework/lua/LuaHolder.h"

#include "MovieTestSupport.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/FileSystem.h"
#include "foundation/lua/FoundationBindings.h"
#include "framework/ScriptEngine.h"
#include "scene/lua/SceneBindings.h"
#include "support/LogCapture.h"
#include "video/element/lua/MovieBindings.h"
#include "video/src/TheoraVideoManager.h"
#include "support/lua/SceneScript.h"
#include "support/lua/ScriptTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using movietest::CpuRenderer;
using wf::MovieElement;

// The comma expression lets a static initialiser make the call, so the library is quiet before the
// first test runs.
const bool kQuietLibrary = (TheoraVideoManager::setLogFunction(&videotest::LibraryLog::discard), true);

// The scene classes go first because the movie element is bound as a sprite element and builds on
// them.
void registerBindings(lua_State* L)
{
    test::RegisterSceneBindings(L);
    RegisterMovieElementBindings(L);
}

// Gives each test a temporary root folder, a renderer, a video manager and a scene root visible to
// Lua. The Lua state is shared by the tests, so what a script leaves in it has to be cleared in
// TearDown.
class MovieScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        UseState(test::RegisteredState<registerBindings>());
        // Saved before it is replaced, since the file system object outlives the test.
        savedRoot = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(app.path());
        // The link lets scripts name the fixtures relative to the root, as in "movies/small.ogv".
        ASSERT_EQ(::symlink(VIDEO_FIXTURE_DIR, app.file("movies").c_str()), 0);
        renderer = new CpuRenderer;
        // Two workers decode in the background, which is why frames() waits for them before each
        // update.
        manager = new TheoraVideoManager(2);
        root = test::MakeScriptRoot(L);
    }
    void TearDown() override
    {
        // Order matters: the script's names go first, then the scene tree with its movie, then a
        // collection frees what Lua still held. Only after that may the manager go, because the
        // movie's clip is one of the manager's.
        run("root = nil; m = nil");
        root.reset();
        ScriptEngine::DoString("collectgarbage()");
        ExpectBalancedStack();
        delete manager;
        renderer->Release();
        ph::FileSystem::instance()->setRoot(savedRoot);
    }

    template <class T>
    T global(const char* name)
    {
        // The script must have set the global with a matching type, or the cast fails.
        return luabind::object_cast<T>(luabind::globals(L)[name]);
    }
    // A plain pointer from the script's global m; it adds no reference.
    MovieElement* movie() { return global<MovieElement*>("m"); }

    // Game frames: the workers catch up, then the scene tree updates.
    void frames(int n)
    {
        // One step of 0.041 s is slightly longer than a frame at 25 per second, so 15 steps make
        // 0.615 s and run past the 0.4 s of small.ogv. The pool is emptied at every step, like in
        // a game frame. A failed ASSERT_TRUE leaves this helper, not the calling test.
        for (int i = 0; i < n; ++i) {
            ph::AutoreleasePool pool;
            ASSERT_TRUE(movietest::settle(*movie()));
            root->update(0.041f);
        }
    }

    test::TempDir app;
    movietest::VideoSystemScope scope;
    CpuRenderer* renderer = nullptr;
    TheoraVideoManager* manager = nullptr;
    ph::Pointer<wf::Element> root;
    ph::string savedRoot;
};

TEST_F(MovieScript, CreateMovieKeepsItsCreationReferenceOutsideThePool)
{
    run(R"(
        m = CreateMovie()
        assert(m ~= nil)
        m:SetXY(5, 6)               -- a sprite element too
        assert(m.hitTestBoundsOnly)
        assert(not m:IsPlaying())
    )");
    MovieElement* created = movie();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetCount(), 1);  // the pool has closed: nothing was autoreleased
    EXPECT_EQ(created->GetX(), 5.0f);

    // Add raises the count from 1 to 2 and Release gives the creation reference back, leaving the
    // tree's. That keeps the created pointer valid for the checks that follow.
    run("root:Add(m); m:Release()");  // the tree takes over
    EXPECT_EQ(created->GetCount(), 1);
    EXPECT_EQ(root->GetChildCount(), 1u);
    // Collecting the Lua object takes no reference away: the script's handle does not own the
    // movie.
    run("m = nil; collectgarbage()");
    EXPECT_EQ(created->GetCount(), 1);
}

TEST_F(MovieScript, PlaysToTheEndCallingTheFinishFunctionOnceAndRestarts)
{
    run(R"(
        m = CreateMovie()
        root:Add(m)
        m:Release()
        finished = 0
        SetOnFinish(m, function() finished = finished + 1 end)
        m:PlayMovie("movies/small.ogv", "")
        assert(m:IsPlaying())
    )");
    EXPECT_FALSE(movie()->GetAlpha());
    frames(15);
    EXPECT_EQ(global<int>("finished"), 1);
    run("assert(not m:IsPlaying())");

    // The finish function stays set after it has run, so a second play to the end calls it again
    // and the count becomes 2.
    run("Seek(m, 0); Resume(m); assert(m:IsPlaying())");
    frames(15);
    EXPECT_EQ(global<int>("finished"), 2);

    // The three-argument form plays an alpha movie.
    run(R"(m:PlayMovie("movies/alpha.ogv", "", true))");
    EXPECT_TRUE(movie()->GetAlpha());
    EXPECT_EQ(movie()->GetClip()->getOutputMode(), TH_BGRA);
    // Playing another movie replaces the element's clip rather than adding one.
    EXPECT_EQ(manager->getNumClips(), 1);
}

TEST_F(MovieScript, RepeatVolumeStopAndPlay)
{
    run(R"(
        m = CreateMovie()
        root:Add(m)
        m:Release()
        m:SetRepeat(true)
        m:setVolume(0.25)
        m:PlayMovie("movies/small.ogv", "")
        finished = 0
        SetOnFinish(m, function() finished = finished + 1 end)
    )");
    // Repeat and volume were set before there was a clip, and PlayMovie has to carry them over to
    // it.
    EXPECT_TRUE(movie()->GetClip()->getAutoRestart());
    EXPECT_EQ(movie()->GetVolume(), 0.25f);
    // 0.615 s goes past the end at 0.4 s, but a looping movie does not count as finished.
    frames(15);
    EXPECT_EQ(global<int>("finished"), 0);
    run("m:SetRepeat(false)");
    // 20 steps are 0.82 s, more than a whole pass, so the pass under way ends within them.
    frames(20);
    EXPECT_EQ(global<int>("finished"), 1);

    run("m:Stop(); assert(m:IsPaused())");
    run("m:Play(); assert(not m:IsPaused())");
    run("m:StopMovie(); assert(not m:IsPlaying())");
    // Stop only pauses the movie, while StopMovie also gives its clip back to the manager.
    EXPECT_EQ(manager->getNumClips(), 0);
}

// A movie that cannot play is a Lua error naming the call, the file and the
// reason, never the video library's text with its source file and line.
TEST_F(MovieScript, AMovieThatCannotPlayIsALuaErrorNamingTheCallTheFileAndTheReason)
{
    run(R"(
        m = CreateMovie()
        root:Add(m)
        m:Release()
    )");
    struct Case {
        const char* call;
        const char* error;   // after the script's place
        const char* reason;  // the end of the message
    };
    // In the backslash row the message quotes the name as the script wrote it, while the reason
    // shows the path with forward slashes.
    const Case cases[] = {
        {R"(m:PlayMovie("", ""))", R"(MovieElement:PlayMovie: cannot play "": )", "the name is empty"},
        {R"(m:PlayMovie("movies/nowhere.ogv", ""))", R"(MovieElement:PlayMovie: cannot play "movies/nowhere.ogv": ")",
         R"(movies/nowhere.ogv": file not found)"},
        {R"(m:PlayMovie("movies\\nowhere.ogv", "", true))",
         R"(MovieElement:PlayMovie: cannot play "movies\nowhere.ogv": ")", R"(movies/nowhere.ogv": file not found)"},
        {R"(m:PlayMovie("movies", ""))", R"(MovieElement:PlayMovie: cannot play "movies": ")", "not a regular file"},
        {R"(m:PlayMovie("movies/empty.ogv", ""))", R"(MovieElement:PlayMovie: cannot play "movies/empty.ogv": )",
         "o frame decoded from video file: movies/empty.ogv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A good movie plays before each failing call, so the checks at the end also prove that
        // the failure stops it and drops its clip.
        run("m:PlayMovie('movies/small.ogv', '')");
        run(std::string("ok, message = pcall(function() ") + c.call + " end)");
        EXPECT_EQ(text("ok"), "false");
        const std::string message = text("message");
        // Lua names a chunk by its own text, so the message has to begin with the place in this
        // script.
        EXPECT_EQ(message.rfind("[string \"ok, message = pcall", 0), 0u) << message;
        EXPECT_NE(message.find(std::string("]:1: ") + c.error), std::string::npos) << message;
        // Tests that the message ends with the reason. If the reason is missing, rfind returns
        // npos, the difference wraps to size() + 1 and the check fails.
        EXPECT_EQ(message.size() - message.rfind(c.reason), std::string(c.reason).size()) << message;
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
        EXPECT_EQ(message.find(".cpp"), std::string::npos) << message;
        EXPECT_EQ(text("m:IsPlaying()"), "false");
        EXPECT_EQ(manager->getNumClips(), 0);
    }

    // Unprotected, the calling chunk fails with the message logged, and goes on.
    test::LogCapture cap(0);
    // No pcall this time: DoString reports the failure by returning false and the message goes to
    // the log.
    EXPECT_FALSE(ScriptEngine::DoString(R"(m:PlayMovie("movies\\nowhere.ogv", ""))"));
    EXPECT_TRUE(cap.contains("MovieElement:PlayMovie: cannot play \"movies\\nowhere.ogv\"")) << cap.joined();
}

TEST_F(MovieScript, FinishFunctionErrorsAreLoggedAndTheFunctionCanChainTheNextMovie)
{
    run(R"(
        m = CreateMovie()
        root:Add(m)
        m:Release()
        SetOnFinish(m, function() error("finish boom") end)
        m:PlayMovie("movies/small.ogv", "")
    )");
    {
        test::LogCapture cap(0);
        // The error must stop at the log and not come out of the scene update.
        frames(15);
        EXPECT_EQ(cap.count("finish boom"), 1) << cap.joined();
    }

    // The running function replaces itself and starts the next movie.
    run(R"(
        chained = 0
        SetOnFinish(m, function()
            chained = chained + 1
            SetOnFinish(m, function() chained = chained + 100 end)
            m:PlayMovie("movies/index.ogv", "")
        end)
        Seek(m, 0)
        Resume(m)
    )");
    // small.ogv ends after 0.4 s and the function starts the ten-second index.ogv, which cannot
    // end in the steps left. A wrong call of the replacement would make chained 101.
    frames(15);
    EXPECT_EQ(global<int>("chained"), 1);
    run("assert(m:IsPlaying())");
    EXPECT_EQ(movie()->GetClip()->getNumFrames(), 250);

    // nil clears the function.
    run("SetOnFinish(m, nil); m:PlayMovie('movies/small.ogv', '')");
    // The movie ends again, and the replacement function would have added 100 had nil not removed
    // it.
    frames(15);
    EXPECT_EQ(global<int>("chained"), 1);
}

TEST_F(MovieScript, FunctionsBesideTheClassIgnoreAMissingClipOrMovie)
{
    run(R"(
        m = CreateMovie()
        root:Add(m)
        m:Release()
        Seek(m, 2)
        Resume(m)
        SetOnFinish(m, function() end)
        assert(not m:IsPlaying())
        Seek(nil, 2)
        Resume(nil)
        SetOnFinish(nil, function() end)
        m:StopMovie()
    )");
    // Seek, Resume and StopMovie without a movie neither raise an error nor create a clip.
    EXPECT_EQ(movie()->GetClip(), nullptr);
}

}  // namespace
