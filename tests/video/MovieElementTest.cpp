// The movie element over real clips decoded by the manager's workers, drawn into
// CPU video textures and a recording system layer, with its sound track in the
// audio manager's music bank (the null OpenAL driver).
#include "AudioManagerEnvironment.h"
#include "FakeClip.h"
#include "GatedSource.h"
#include "MovieTestSupport.h"

#include "audio/AudioManager.h"
#include "audio/AudioManagerImpl.h"
#include "foundation/AutoreleasePool.h"
#include "foundation/FileSystem.h"
#include "SoundFixtures.h"
#include "support/LogCapture.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using movietest::CpuRenderer;
using movietest::settle;
using movietest::shownIndex;
using wf::MovieElement;

const bool kQuietLibrary = (TheoraVideoManager::setLogFunction(&videotest::LibraryLog::discard), true);

const auto* const kAudio = ::testing::AddGlobalTestEnvironment(new audiotest::AudioManagerEnvironment);

// An application folder with the fixture movies under movies/ and a sound track.
class MovieTest : public movietest::MovieWorld {
protected:
    void SetUp() override
    {
        MovieWorld::SetUp();
        ASSERT_EQ(::symlink(VIDEO_FIXTURE_DIR, app.file("movies").c_str()), 0);
        ASSERT_TRUE(audiotest::writeTone(app.file("track.wav"), audiotest::Format::Wav, 3.0));
    }

    // One frame of the game: the workers catch up, then the element updates.
    void step(float dt = 0.041f)
    {
        ASSERT_TRUE(settle(*movie));
        movie->update(dt);
    }
    int shown() const { return shownIndex(renderer->last->Pixel(0, 0)); }
    void countFinishes() { movie->SetOnFinish([this] { ++finishes; }); }
    // Runs the game frames of a fixed step up to the finish; returns how many
    // it took, 0 when it did not come within `most`.
    int updatesToTheFinish(float dt, int most, bool letWorkersCatchUp)
    {
        for (int i = 1; i <= most; ++i) {
            if (letWorkersCatchUp)
                step(dt);
            else
                movie->update(dt);
            if (finishes > 0)
                return i;
        }
        return 0;
    }
    // The only worker left, held inside another clip's decode: nothing more
    // of the movie is decoded until the returned source is released.
    videotest::GatedSource* holdTheOnlyWorker(TheoraVideoClip*& holder)
    {
        if (manager->getNumWorkerThreads() != 1)
            manager->setNumWorkerThreads(1);
        auto* gated = new videotest::GatedSource(videotest::movie("index.ogv"));
        // A queue longer than the packets read with the first frame: the
        // worker must read on.
        holder = manager->createVideoClip(gated, TH_BGRX, 64);
        EXPECT_TRUE(gated->waitBlocked());
        return gated;
    }

    int finishes = 0;
};

TEST_F(MovieTest, ShowsFramesInOrderAndFinishesOnceAtTheEnd)
{
    countFinishes();
    movie->PlayMovie("movies/small.ogv", "", false);
    ASSERT_NE(renderer->last, nullptr);
    EXPECT_EQ(renderer->last->GetImageWidth(), 16);
    EXPECT_EQ(renderer->last->GetImageHeight(), 16);
    EXPECT_EQ(shown(), 0);  // the first frame is there before any update
    EXPECT_TRUE(movie->IsPlaying());

    int finishedAt = -1;
    for (int i = 1; i <= 20; ++i) {
        step();
        if (i <= 9) {
            EXPECT_EQ(shown(), i) << "update " << i;
        }
        if (finishes == 1 && finishedAt < 0) {
            finishedAt = i;
            EXPECT_EQ(shown(), 9);
            EXPECT_FALSE(movie->IsPlaying());
        }
    }
    // Frame 9 came at 0.369 s and stood its 0.04 s: the end at 0.41 s.
    EXPECT_EQ(finishedAt, 10);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(movie->GetClip()->isPaused());

    // The last frame stays drawn.
    movie->UpdateTransform(1);
    movie->render();
    ASSERT_EQ(scope.system.videoQuads.size(), 1u);
    EXPECT_EQ(scope.system.videoQuads[0].texture, renderer->last);
    EXPECT_EQ(scope.system.videoQuads[0].quad.tex, reinterpret_cast<uintptr_t>(renderer->last));
    EXPECT_EQ(shown(), 9);
}

// At a fixed step of 0.02 s a movie of 25 frames a second shows each frame for
// two game frames, its last one too, and then its finish runs. A finish set
// right after PlayMovie (as the demo's movie screen sets it) runs even for a
// movie of one frame.
TEST_F(MovieTest, TheLastFrameStandsItsTimeAndThenTheFinishRuns)
{
    struct Case {
        const char* file;
        int frames;
        int updates;  // game frames from PlayMovie to the finish
    };
    const Case cases[] = {
        {"movies/frames1.ogv", 1, 2},
        {"movies/frames2.ogv", 2, 4},
        {"movies/frames25.ogv", 25, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        finishes = 0;
        movie->PlayMovie(c.file, "", false);
        countFinishes();
        EXPECT_EQ(shown(), 0);
        for (int i = 1; i < c.updates; ++i) {
            step(0.02f);
            ASSERT_EQ(finishes, 0) << "update " << i;
            EXPECT_TRUE(movie->IsPlaying());
            EXPECT_EQ(shown(), std::min(i / 2, c.frames - 1)) << "update " << i;
        }
        step(0.02f);
        EXPECT_EQ(finishes, 1);
        EXPECT_FALSE(movie->IsPlaying());
        EXPECT_EQ(shown(), c.frames - 1);
    }
}

// At a fixed step the clock alone decides when a movie ends: held-up
// decoders cost frames of the picture, never game frames.
TEST_F(MovieTest, AtAFixedStepTheFramesAMovieTakesDoNotDependOnTheDecoders)
{
    countFinishes();
    movie->PlayMovie("movies/frames25.ogv", "", false);
    EXPECT_EQ(updatesToTheFinish(0.02f, 60, true), 50);

    finishes = 0;
    movie->PlayMovie("movies/frames25.ogv", "", false);
    TheoraVideoClip* holder = nullptr;
    videotest::GatedSource* gated = holdTheOnlyWorker(holder);
    EXPECT_EQ(updatesToTheFinish(0.02f, 60, false), 50);
    gated->release();
    manager->destroyVideoClip(holder);
}

// PlayMovie's wait for its first frame, cut short while the decoders are held
// up elsewhere, names the decoders, not the file, which plays once they are free.
TEST_F(MovieTest, AFirstFrameTheDecodersDoNotGetToInTimeIsNotBlamedOnTheFile)
{
    TheoraVideoClip* holder = nullptr;
    videotest::GatedSource* gated = holdTheOnlyWorker(holder);
    const float savedTimeout = MovieElement::GetFirstFrameTimeout();
    MovieElement::SetFirstFrameTimeout(0.2f);
    std::string what;
    {
        test::LogCapture cap(0);
        try {
            movie->PlayMovie("movies/small.ogv", "", false);
        } catch (const _TheoraGenericException& e) {
            what = e.what();
        }
        EXPECT_TRUE(cap.contains("Movie movies/small.ogv not played: the video decoders (1 worker) did not carry "
                                 "out its seek to the start within 0.2 s"))
            << cap.joined();
    }
    MovieElement::SetFirstFrameTimeout(savedTimeout);
    EXPECT_EQ(what.find("No frame decoded"), std::string::npos) << what;
    EXPECT_NE(what.find("No first frame in time for video file: movies/small.ogv"), std::string::npos) << what;
    EXPECT_EQ(movie->GetClip(), nullptr);
    gated->release();
    manager->destroyVideoClip(holder);
    movie->PlayMovie("movies/small.ogv", "", false);
    EXPECT_NE(movie->GetClip(), nullptr);
}

TEST_F(MovieTest, RestartsAfterTheEndWithSeekAndResume)
{
    countFinishes();
    movie->PlayMovie("movies/small.ogv", "", false);
    for (int i = 0; i < 12; ++i)
        step();
    ASSERT_EQ(finishes, 1);
    ASSERT_FALSE(movie->IsPlaying());

    movie->Seek(0.0f);
    movie->Resume();
    EXPECT_TRUE(movie->IsPlaying());
    step(0.0f);
    EXPECT_EQ(shown(), 0);
    for (int i = 1; i <= 12; ++i)
        step();
    EXPECT_EQ(shown(), 9);
    EXPECT_EQ(finishes, 2);  // once per ending
}

TEST_F(MovieTest, SeekMovesThePictureAndIsIgnoredWithoutAClip)
{
    movie->Seek(3.0f);  // no clip yet: nothing happens
    movie->Resume();
    EXPECT_FALSE(movie->IsPlaying());

    movie->PlayMovie("movies/index.ogv", "", false);  // 250 frames at 25 fps
    movie->Seek(4.0f);  // frame 100, coded as 100 mod 64
    step(0.0f);
    EXPECT_EQ(shown(), 100 % 64);
    step();
    EXPECT_EQ(shown(), 101 % 64);
}

// A movie sought to its end or past it ends as one that played there: the
// finish function runs once and the movie stops playing.
TEST_F(MovieTest, SeekingToTheEndOrPastItFinishesOnce)
{
    for (float seconds : {10.0f, 60.0f, 9.96f}) {  // 250 frames at 25 fps: 10 s
        SCOPED_TRACE(seconds);
        finishes = 0;
        countFinishes();
        movie->PlayMovie("movies/index.ogv", "", false);
        step();
        movie->Seek(seconds);
        for (int i = 0; i < 8; ++i)
            step();
        EXPECT_EQ(finishes, 1);
        EXPECT_FALSE(movie->IsPlaying());
        // Resuming without a seek starts no second ending.
        movie->Resume();
        for (int i = 0; i < 4; ++i)
            step();
        EXPECT_EQ(finishes, 1);
    }
}

TEST_F(MovieTest, RepeatLoopsWithoutFinishingAndTurningItOffAfterALoopStillEnds)
{
    countFinishes();
    movie->SetRepeat(true);
    movie->PlayMovie("movies/small.ogv", "", false);
    EXPECT_TRUE(movie->GetClip()->getAutoRestart());
    for (int i = 1; i <= 15; ++i)  // 0.6 s of a 0.4 s movie
        step();
    EXPECT_EQ(finishes, 0);
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_GE(movie->GetClip()->getPlaybackIteration(), 1);
    EXPECT_EQ(shown(), 5);  // 15 × 0.041 s = 0.615 s: frame 5 of the second pass

    movie->SetRepeat(false);
    for (int i = 0; i < 40 && finishes == 0; ++i)
        step();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(shown(), 9);
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(finishes, 1);
}

TEST_F(MovieTest, PlayingAgainReplacesTheClipAndStopsItsSoundTrack)
{
    movie->PlayMovie("movies/small.ogv", "track.wav", false);
    wf::AudioTrack* track = movie->GetSoundTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->IsPlaying());
    movie->PlayMovie("movies/index.ogv", "", false);
    EXPECT_EQ(manager->getNumClips(), 1);
    EXPECT_EQ(movie->GetClip()->getNumFrames(), 250);
    EXPECT_EQ(movie->GetSoundTrack(), nullptr);
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(movie->GetVideoName(), "movies/index.ogv");

    movie->StopMovie();
    EXPECT_EQ(manager->getNumClips(), 0);
    EXPECT_EQ(movie->GetClip(), nullptr);
    EXPECT_FALSE(movie->IsPlaying());
    movie->UpdateTransform(2);
    movie->render();  // the texture is gone: nothing is drawn
    EXPECT_TRUE(scope.system.videoQuads.empty());
    movie->update(0.04f);  // an empty element does nothing
}

TEST_F(MovieTest, StoppingAMovieSendsNoWorkerIntoItsClip)
{
    videotest::LibraryLog log;
    for (int i = 0; i < 5; ++i) {
        movie->PlayMovie("movies/index.ogv", "", false);
        TheoraVideoClip* clip = movie->GetClip();
        ASSERT_TRUE(settle(*movie));
        ASSERT_TRUE(movietest::eventually([clip] { return !clip->isBusy(); }));
        // Its queue is full: nothing is left for a worker to do unless the
        // stop itself asks for a seek.
        movie->StopMovie();
    }
    EXPECT_EQ(log.count("Destroying video clip: "), 5);
    EXPECT_EQ(log.count(" - Waiting for WorkerThread"), 0);
}

TEST_F(MovieTest, PathsResolveAgainstTheApplicationFolderWindowsStyle)
{
    movie->PlayMovie("MOVIES\\Small.OGV", "", false);
    ASSERT_NE(movie->GetClip(), nullptr);
    // The clip reads the file it found, as it goes (a file source is named by its path).
    EXPECT_EQ(movie->GetClip()->getName(), app.file("movies/small.ogv"));
    EXPECT_EQ(movie->GetVideoName(), "MOVIES\\Small.OGV");  // the script's name is kept

    // The current directory plays no part.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir("/"), 0);
    movie->PlayMovie("movies/small.ogv", "", false);
    EXPECT_NE(movie->GetClip(), nullptr);
    ASSERT_EQ(::chdir(cwd), 0);
}

// Each file either cannot be opened or has no picture to show: PlayMovie throws
// (a Lua error for a script), leaves the element and the manager without a
// clip, stops the earlier movie and never waits long. The message names the
// raising source by its place in the project, never by the build's path.
TEST_F(MovieTest, MissingOrBrokenMoviesFailCleanlyAndQuickly)
{
    struct Case {
        const char* file;
        const char* message;
        const char* source;
    };
    const char* const kElement = "[video/element/MovieElement.cpp:";
    const Case cases[] = {
        {"movies/missing.ogv", "Can't open video file: ", "[TheoraDataSource.cpp:"},
        {"movies/empty.ogv", "No frame decoded from video file: movies/empty.ogv", kElement},
        {"movies/random.ogv", "No frame decoded from video file: movies/random.ogv", kElement},
        {"movies/audio_only.ogv", "No frame decoded from video file: movies/audio_only.ogv", kElement},
        {"movies/tiny.ogv", "", "["},
        {"movies/truncated_bos.ogv", "", "["},
        {"movies/header_gap.ogv", "", "["},
        {"movies/bad_setup.ogv", "", "["},
        {"movies/huge_frame.ogv", "huge_frame.ogv refused: frame 4096 x 4096 is 16777216 pixels, beyond the limit",
         "[Theora/TheoraVideoClip_Theora.cpp:"},
        {"movies", "", "["},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        movie->PlayMovie("movies/small.ogv", "track.wav", false);
        wf::AudioTrack* track = movie->GetSoundTrack();
        ASSERT_NE(track, nullptr);
        test::LogCapture cap(0);
        const auto start = std::chrono::steady_clock::now();
        std::string what;
        try {
            movie->PlayMovie(c.file, "", false);
        } catch (const _TheoraGenericException& e) {
            what = e.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(what.empty()) << "no exception";
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        const std::string::size_type source = what.find(c.source);
        ASSERT_NE(source, std::string::npos) << what;
        EXPECT_NE(what[source + 1], '/') << what;
        EXPECT_NE(what[source + 1], '.') << what;
        if (std::string(c.file) == "movies/missing.ogv") {
            EXPECT_NE(what.find("missing.ogv"), std::string::npos) << what;
        }
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(movie->GetClip(), nullptr);
        EXPECT_EQ(manager->getNumClips(), 0);
        EXPECT_FALSE(movie->IsPlaying());
        EXPECT_FALSE(track->IsPlaying());
        if (std::string(c.message).rfind("No frame", 0) == 0) {
            EXPECT_TRUE(cap.contains("not played: no frame decoded")) << cap.joined();
        }
        // Whatever the script does with the exception, the log says why.
        EXPECT_EQ(cap.count(std::string("Movie ") + c.file + " not played: "), 1) << cap.joined();
        movie->update(0.04f);
    }
}

TEST(MovieFirstFrameWait, IsBoundedAndEndsEarlyWhenNoFrameCanCome)
{
    using FirstFrame = MovieElement::FirstFrame;
    struct Case {
        const char* name;
        int numFrames;
        bool readyFrame;
        bool endOfFile;
        bool seekPending;
        FirstFrame expected;
        double atLeast, atMost;  // seconds the wait may take
    };
    const Case cases[] = {
        {"a frame is ready", 100, true, false, false, FirstFrame::Ready, 0.0, 0.05},
        {"no video stream", 0, false, false, false, FirstFrame::NoPicture, 0.0, 0.05},
        {"ended without a frame", 100, false, true, false, FirstFrame::NoPicture, 0.0, 0.05},
        {"a stream that never yields", 100, false, false, false, FirstFrame::TimedOut, 0.2, 2.0},
        // The end found before the seek was asked for says nothing of the file.
        {"a seek asked for after the end", 100, false, true, true, FirstFrame::TimedOut, 0.2, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClip clip;
        clip.setNumFrames(c.numFrames);
        clip.setEndOfFile(c.endOfFile);
        if (c.seekPending)
            clip.seekToFrame(0);
        if (c.readyFrame)
            clip.addReadyFrame(0.0f);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MovieElement::WaitForFirstFrame(&clip, 0.2f), c.expected);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LE(seconds, c.atMost);
    }
}

TEST(MovieFrameCopy, CopiesRowsWithinTheSurface)
{
    struct Case {
        const char* name;
        int stride, rows;          // the frame
        int surfaceW, surfaceH;    // the texture
        int copiedW, copiedRows;   // what must arrive
    };
    const Case cases[] = {
        {"same width: one block", 64, 48, 64, 48, 64, 48},
        {"wider surface: rows apart by its width", 320, 240, 512, 256, 320, 240},
        {"narrower surface: rows cut", 64, 48, 32, 48, 32, 48},
        {"lower surface: rows left out", 64, 48, 64, 32, 64, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> frame(static_cast<size_t>(c.stride) * c.rows * 4);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.stride * 4; ++x)
                frame[static_cast<size_t>(y) * c.stride * 4 + x] = static_cast<uint8_t>((y * 7 + x) & 0x7F);
        movietest::CpuVideoTexture surface(c.surfaceW, c.surfaceH, c.surfaceW, c.surfaceH);
        MovieElement::CopyFrame(surface.pixels.data(), c.surfaceW, c.surfaceH, frame.data(), c.stride, c.rows);
        EXPECT_TRUE(surface.GuardIntact());
        int wrong = 0, untouched = 0;
        for (int y = 0; y < c.surfaceH; ++y)
            for (int x = 0; x < c.surfaceW * 4; ++x) {
                const uint8_t got = surface.pixels[static_cast<size_t>(y) * c.surfaceW * 4 + x];
                if (y < c.copiedRows && x < c.copiedW * 4)
                    wrong += got != static_cast<uint8_t>((y * 7 + x) & 0x7F);
                else
                    untouched += got == 0xFF;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(untouched, c.surfaceW * 4 * c.surfaceH - c.copiedW * 4 * c.copiedRows);
    }
}

TEST_F(MovieTest, FramesGoIntoTexturesOfAnotherSurfaceSizeWithoutOverflow)
{
    struct Case {
        int surfaceWidth, surfaceHeight;
    };
    for (const Case c : {Case{128, 64}, Case{32, 48}, Case{64, 16}}) {
        SCOPED_TRACE(c.surfaceWidth);
        renderer->surfaceWidth = c.surfaceWidth;
        renderer->surfaceHeight = c.surfaceHeight;
        movie->PlayMovie("movies/index.ogv", "", false);
        movie->Seek(2.0f);  // frame 50
        step(0.0f);
        movietest::CpuVideoTexture* t = renderer->last;
        EXPECT_TRUE(t->GuardIntact());
        EXPECT_EQ(shownIndex(t->Pixel(0, 0)), 50);
        const int rows = std::min(48, c.surfaceHeight);
        EXPECT_EQ(shownIndex(t->Pixel(0, rows - 1)), 50);
        const int cols = std::min(64, c.surfaceWidth);
        EXPECT_EQ(shownIndex(t->Pixel(cols - 1, 0)), 50);
        if (c.surfaceWidth > 64) {
            EXPECT_EQ(t->Pixel(64, 0)[0], 0xFF);  // past the picture: still white
        }
    }
}

TEST_F(MovieTest, AFrameWhoseTextureCannotBeLockedWaitsForTheNextUpdate)
{
    movie->PlayMovie("movies/index.ogv", "", false);
    movietest::CpuVideoTexture* t = renderer->last;
    t->refuseLocks = true;
    step();
    step();
    EXPECT_EQ(shown(), 0);
    t->refuseLocks = false;
    step(0.0f);
    // The frame left waiting is outdated by now; the due one (0.082 s) is shown.
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(t->locks, t->unlocks);
}

TEST_F(MovieTest, AlphaMoviesShowTheColourHalfWithTheMaskAsAlpha)
{
    movie->PlayMovie("movies/alpha.ogv", "", true);  // encoded 128 x 48
    movietest::CpuVideoTexture* t = renderer->last;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetImageWidth(), 64);
    EXPECT_EQ(movie->GetClip()->getOutputMode(), TH_BGRA);
    EXPECT_TRUE(t->GuardIntact());
    EXPECT_LE(t->Pixel(8, 8)[3], 8);     // mask 16: transparent
    EXPECT_GE(t->Pixel(56, 8)[3], 247);  // mask 235: opaque
    EXPECT_EQ(shownIndex(t->Pixel(8, 8)), 0);

    movie->PlayMovie("movies/small.ogv", "", false);
    EXPECT_EQ(movie->GetClip()->getOutputMode(), TH_BGRX);
    EXPECT_EQ(renderer->last->Pixel(8, 8)[3], 0xFF);
}

TEST_F(MovieTest, SoundTrackPlaysAtTheElementsVolume)
{
    movie->PlayMovie("movies/index.ogv", "track.wav", false);
    wf::AudioTrack* track = movie->GetSoundTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(wf::AudioManager::Instance()->GetMusic("track.wav"), nullptr);  // a track of its own
    EXPECT_TRUE(track->IsPlaying());
    EXPECT_FALSE(track->GetRepeat());
    EXPECT_EQ(track->GetVolume(), 0.0f);  // the element's volume starts at 0

    movie->setVolume(0.5f);
    EXPECT_EQ(track->GetVolume(), 0.0f);  // from the next update on
    step();
    EXPECT_EQ(track->GetVolume(), 0.5f);
    step();
    EXPECT_EQ(track->GetVolume(), 0.5f);  // set once, not applied again per frame

    // Stop and Play keep the sound's place.
    ASSERT_TRUE(movietest::eventually([&] { return track->GetPosition() > 0.05f; }));
    movie->Stop();
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_FALSE(track->IsPlaying());
    const float at = track->GetPosition();
    movie->Go();
    EXPECT_FALSE(movie->IsPaused());
    EXPECT_TRUE(track->IsPlaying());
    EXPECT_GE(track->GetPosition(), at - 0.01f);

    // A sound track that has ended is not started again by Play.
    track->Stop();
    movie->Stop();
    movie->Go();
    EXPECT_FALSE(track->IsPlaying());
}

// Two movies naming one sound file, and music loaded under its name, play
// three tracks: stopping one movie silences only its own.
TEST_F(MovieTest, TwoMoviesNamingOneSoundFileHaveATrackEach)
{
    wf::AudioTrack* music = wf::AudioManager::Instance()->addMusic("track.wav", "track.wav");
    ASSERT_NE(music, nullptr);
    music->Play();
    ph::Pointer<MovieElement> other(new MovieElement);
    other->Release();
    movie->PlayMovie("movies/index.ogv", "track.wav", false);
    other->PlayMovie("movies/small.ogv", "track.wav", false);
    const ph::Pointer<wf::AudioTrack> first(movie->GetSoundTrack());
    const ph::Pointer<wf::AudioTrack> second(other->GetSoundTrack());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first.get(), music);
    other->StopMovie();
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
    movie->StopMovie();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
}

// A screen pushed over the movie's stops its updates: the picture stands
// still, and the sound with it; both go on together when the screen resumes.
TEST_F(MovieTest, TheSoundTrackPausesAndResumesWithTheMoviesScreen)
{
    ph::Pointer<wf::Element> stack(new wf::Element);  // skips the screens it has stopped
    stack->Release();
    ph::Pointer<wf::Element> screen(new wf::Element);
    screen->Release();
    stack->Add(screen.get());
    screen->Add(movie.get());
    movie->PlayMovie("movies/index.ogv", "track.wav", false);
    const ph::Pointer<wf::AudioTrack> track(movie->GetSoundTrack());
    ASSERT_NE(track, nullptr);
    auto gameFrame = [&] {
        wf::AudioManager::Instance()->Update(0.02f);
        stack->update(0.02f);
    };
    gameFrame();
    ASSERT_TRUE(movietest::eventually([&] { return track->GetPosition() > 0.05f; }));
    EXPECT_TRUE(track->IsPlaying());

    screen->Stop();
    gameFrame();
    gameFrame();
    EXPECT_FALSE(track->IsPlaying());
    const float clock = movie->GetClip()->getTimePosition();
    const float at = track->GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gameFrame();
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(track->GetPosition(), at);
    EXPECT_EQ(movie->GetClip()->getTimePosition(), clock);

    screen->Go();
    gameFrame();
    EXPECT_TRUE(track->IsPlaying());
    EXPECT_GE(track->GetPosition(), at - 0.01f);  // on from where it stood, not from the start
    EXPECT_GT(movie->GetClip()->getTimePosition(), clock);
    gameFrame();
    EXPECT_TRUE(track->IsPlaying());
}

TEST_F(MovieTest, WithoutASoundFileThePicturePlaysSilently)
{
    for (const char* audio : {"", "missing.wav"}) {
        SCOPED_TRACE(audio);
        test::LogCapture cap(0);
        movie->PlayMovie("movies/small.ogv", audio, false);
        EXPECT_EQ(movie->GetSoundTrack(), nullptr);
        EXPECT_EQ(movie->GetAudioName(), audio);
        step();
        EXPECT_EQ(shown(), 1);
        EXPECT_TRUE(movie->IsPlaying());
    }
}

void failingFinish()
{
    throw std::runtime_error("finish went wrong");
}

TEST_F(MovieTest, TheFinishFunctionMayFailOrChainTheNextMovie)
{
    // A failing function is logged and the element goes on.
    movie->SetOnFinish(&failingFinish);
    movie->PlayMovie("movies/small.ogv", "", false);
    {
        test::LogCapture cap(0);
        for (int i = 0; i < 12; ++i)
            step();
        EXPECT_EQ(cap.count("finish went wrong"), 1) << cap.joined();
    }
    EXPECT_FALSE(movie->IsPlaying());

    // A function that replaces itself and starts the next movie.
    int calls = 0;
    movie->SetOnFinish([&] {
        ++calls;
        movie->SetOnFinish([&] { calls += 100; });
        movie->PlayMovie("movies/index.ogv", "", false);
    });
    movie->Seek(0.0f);
    movie->Resume();
    for (int i = 0; i < 12; ++i)
        step();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(manager->getNumClips(), 1);
    EXPECT_EQ(movie->GetClip()->getNumFrames(), 250);
}

TEST_F(MovieTest, RendersTheSpriteQuadWithGlobalOpacityThroughTheVideoPath)
{
    movie->PlayMovie("movies/small.ogv", "", false);
    movie->SetXY(10.0f, 20.0f);  // the hot spot is the picture's centre
    movie->SetOpacity(0.5f);
    EXPECT_TRUE(movie->GetHitTestBoundsOnly());
    movie->UpdateTransform(1);
    const int refs = scope.system.refs;
    movie->render();
    ASSERT_EQ(scope.system.videoQuads.size(), 1u);
    const hgeQuad& q = scope.system.videoQuads[0].quad;
    EXPECT_EQ(q.v[0].x, 2.0f);
    EXPECT_EQ(q.v[0].y, 12.0f);
    EXPECT_EQ(q.v[2].x, 18.0f);
    EXPECT_EQ(q.v[2].y, 28.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.v[i].col, 0x7FFFFFFFu);
    EXPECT_TRUE(scope.system.quads.empty());
    EXPECT_EQ(scope.system.refs, refs);  // the system layer's reference was given back

    movie->SetOpacity(0.005f);
    movie->render();
    EXPECT_EQ(scope.system.videoQuads.size(), 1u);
}

}  // namespace
