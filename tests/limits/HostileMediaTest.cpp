// Sound and movie files a mod could put where the game's own are, each loaded
// the way the game loads it (a sound into the sound bank, a movie played by a
// movie element): it is refused or played within its limits, a refusal or a
// damage is named in a warning or an error line with the reason, and nothing
// blocks the game or holds much more memory than the limits say.
#include "AudioManagerEnvironment.h"
#include "HostileSounds.h"
#include "MovieTestSupport.h"
#include "SoundFixtures.h"

#include "audio/AudioManager.h"
#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "support/AllocationMeter.h"
#include "support/LogCapture.h"
#include "video/element/MovieElement.h"
#include "video/src/TheoraException.h"
#include "video/src/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const bool kQuietLibrary = (TheoraVideoManager::setLogFunction(&videotest::LibraryLog::discard), true);

const auto* const kAudio = ::testing::AddGlobalTestEnvironment(new audiotest::AudioManagerEnvironment);

// Code that waits for a FIFO's writer must fail the run, not hang it: after
// the grace time a writer comes and goes, as one would, and the waiting open
// returns (to an empty file).
class FifoWatchdog {
public:
    FifoWatchdog(const std::string& path, double seconds)
        : thread_([this, path, seconds] {
              const auto end = Clock::now() + std::chrono::duration<double>(seconds);
              while (!done_) {
                  if (Clock::now() >= end) {
                      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // fails until a reader waits
                      if (fd >= 0)
                          ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~FifoWatchdog()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

void makeFifo(const std::string& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void copyMovie(const std::string& fixture, const std::string& path)
{
    std::ifstream in(videotest::movie(fixture), std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
}

// The fixture movie followed by 600 MB of zeros (a hole: nothing on the disk).
void makeMovieWithZeros(const std::string& path)
{
    copyMovie("small.ogv", path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(::truncate(path.c_str(), st.st_size + (off_t(600) << 20)), 0);
}

// The game's folder with one hostile file in place of a sound or a movie.
class HostileMediaTest : public movietest::MovieWorld {
protected:
    void SetUp() override
    {
        MovieWorld::SetUp();
        ASSERT_EQ(::mkdir(app.file("sounds").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(app.file("movies").c_str(), 0700), 0);
    }

    // Plays the movie as a screen would, then to its end; false when refused.
    bool playMovie(const std::string& file)
    {
        try {
            movie->PlayMovie(file, "", false);
        } catch (const _TheoraGenericException&) {
            return false;
        }
        for (int frame = 0; frame < 100 && movie->IsPlaying(); ++frame) {
            EXPECT_TRUE(movietest::settle(*movie));
            movie->update(0.041f);
        }
        EXPECT_FALSE(movie->IsPlaying()) << "did not end";
        return true;
    }
};

// What each file cost, for the README's limits table.
void report(const std::string& what, bool loaded, size_t heap, double seconds)
{
    std::printf("%-64s %-7s %8.1f MiB %7.3f s\n", what.c_str(), loaded ? "loaded" : "refused",
                double(heap) / double(1 << 20), seconds);
}

TEST_F(HostileMediaTest, EachFileIsRefusedOrPlayedWithinItsLimits)
{
    // What a buffered sound of that many 16-bit samples may hold beside its
    // samples: one decoding block and the decoder's own state.
    const size_t kSoundOverhead = size_t(4) << 20;
    // A movie's converted frames are aligned to huge pages: the heap may count
    // up to 2 MiB more for each of the ten.
    const size_t kMovieAlignment = size_t(20) << 20;
    const size_t kSmall = size_t(4) << 20;
    enum class Load { Sound, Movie };
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> make;
        Load load;
        bool loads;
        const char* logged;  // in a warning or an error naming the file; null when nothing is
        size_t heap;         // the most extra heap the load and play may hold
        double seconds;      // the longest the load and play may take
    };
    // A hostile file costs at most a second; a file at a limit the work of
    // decoding it, which a sanitizer build makes several times slower.
    const double kHostile = 1.0, kAtTheLimit = 5.0;
    const Case cases[] = {
        {"a FIFO for a sound", "sounds/click.wav", makeFifo, Load::Sound, false, "not a regular file", kSmall, kHostile},
        {"a FIFO for a movie", "movies/demo.ogv", makeFifo, Load::Movie, false, "not a regular file", kSmall, kHostile},
        {"4 KB of FLAC silence, 2^25 samples", "sounds/click.wav",
         [](const std::string& path) { ASSERT_TRUE(audiotest::writeSilentFlac(path, 2, int64_t(1) << 24)); },
         Load::Sound, false, "too long to be held in memory (33554432 samples, beyond the limit", kSmall, kHostile},
        {"2 KB of FLAC silence at the limit", "sounds/click.wav",
         [](const std::string& path) {
             ASSERT_TRUE(audiotest::writeSilentFlac(path, 2, limits::kMaxBufferedSoundSamples / 2));
         },
         Load::Sound, true, nullptr, size_t(limits::kMaxBufferedSoundSamples) * sizeof(int16_t) + kSoundOverhead,
         kAtTheLimit},
        {"a movie of frames at the limit", "movies/demo.ogv",
         [](const std::string& path) { copyMovie("limit.ogv", path); }, Load::Movie, true, nullptr,
         size_t(limits::kMaxMoviePixels * limits::kMovieBytesPerPixel) + kMovieAlignment, kAtTheLimit},
        {"a movie followed by 600 MB of zeros", "movies/demo.ogv", makeMovieWithZeros, Load::Movie, true,
         "no Ogg page in the", kSmall, kHostile},
        {"a movie whose comment header is one comment of 2 MiB", "movies/demo.ogv",
         [](const std::string& path) { copyMovie("comment-2mib.ogv", path); }, Load::Movie, false,
         "Theora header packet 2 is beyond the limit of 1048576 bytes", kSmall, kHostile},
        {"a movie whose comment header is 300,000 empty comments", "movies/demo.ogv",
         [](const std::string& path) { copyMovie("comments-300000.ogv", path); }, Load::Movie, false,
         "Theora header packet 2 is beyond the limit of 1048576 bytes", kSmall, kHostile},
        {"a 64 x 48 movie whose first frame's packet is 2 MiB", "movies/demo.ogv",
         [](const std::string& path) { copyMovie("packet-2mib.ogv", path); }, Load::Movie, false,
         "Theora packet 4 is beyond the limit of 77824 bytes", kSmall, kHostile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = app.file(c.file);
        ::unlink(path.c_str());
        c.make(path);
        FifoWatchdog watchdog(path, 3.0);
        test::LogCapture log(1);
        const auto start = Clock::now();
        bool loaded = false;
        size_t heap = 0;
        {
            test::AllocationMeter meter;
            if (c.load == Load::Sound) {
                loaded = wf::AudioManager::Instance()->addSound("click", c.file) != nullptr;
                wf::AudioManager::Instance()->RemoveSound("click");
            } else {
                loaded = playMovie(c.file);
                movie->StopMovie();
            }
            heap = meter.PeakExtra();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        report(c.name, loaded, heap, seconds);
        EXPECT_LT(seconds, c.seconds);
        EXPECT_EQ(loaded, c.loads);
        if (test::AllocationMeter::Available()) {
            EXPECT_LE(heap, c.heap) << (heap >> 20) << " MiB";
        }
        if (!c.logged) {
            EXPECT_TRUE(log.lines().empty()) << log.joined();
            continue;
        }
        int named = 0;
        for (const test::LogCapture::Line& line : log.lines())
            if (line.text.find(path) != std::string::npos && line.text.find(c.logged) != std::string::npos)
                ++named;
        EXPECT_EQ(named, 1) << log.joined();
    }
}

TEST_F(HostileMediaTest, SoundFilesBuiltAgainstTheDecoderAreRefusedOrLoadedWithinTheirLimits)
{
    // Beside the samples a sound holds: its decoder's state and one block.
    const size_t kOpenCost = size_t(4) << 20;
    for (const test::HostileSoundFile& file : test::HostileSoundFiles()) {
        SCOPED_TRACE(file.file);
        const std::string name = "sounds/" + file.file;
        const std::string path = app.file(name);
        {
            std::ofstream out(path, std::ios::binary);
            const std::string bytes = file.bytes();
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        for (const bool music : {false, true}) {
            SCOPED_TRACE(music ? "as music" : "as a sound");
            test::LogCapture log(1);
            const auto start = Clock::now();
            bool loaded = false;
            size_t heap = 0;
            {
                test::AllocationMeter meter;
                wf::AudioManager* audio = wf::AudioManager::Instance();
                loaded = (music ? audio->addMusic("track", name) : audio->addSound("track", name)) != nullptr;
                music ? audio->RemoveMusic("track") : audio->RemoveSound("track");
                heap = meter.PeakExtra();
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            report(file.file + (music ? " as music" : " as a sound"), loaded, heap, seconds);
            EXPECT_LT(seconds, 1.0);
            EXPECT_EQ(loaded, file.loads);
            if (test::AllocationMeter::Available()) {
                EXPECT_LE(heap, kOpenCost) << (heap >> 10) << " KiB";
            }
            int named = 0;
            for (const test::LogCapture::Line& line : log.lines())
                named += line.text.find(path) != std::string::npos && line.text.find(file.logged) != std::string::npos;
            EXPECT_EQ(named, file.logged.empty() ? 0 : 1) << log.joined();
            if (file.logged.empty()) {
                EXPECT_TRUE(log.lines().empty()) << log.joined();
            }
        }
    }
}

}  // namespace
