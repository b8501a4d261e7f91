// What a script sees of a movie (playing, its finish calls, the frame shown)
// against a small model, over random sequences of PlayMovie, StopMovie, Seek,
// the element's Stop and Play, Resume, a restart from the start and the
// element's removal, with random game steps, while the workers decode each
// movie at a random speed. Requests are made while the workers are busy;
// before each game frame the workers are given the time to catch up, so the
// frame due is there, and a request they lost shows as a stall.
//
// The normal run takes a few fixed seeds. Longer runs by hand:
//   movie_model_tests --seed=1 --seeds=200 --steps=1000
//   MOVIE_MODEL_SEED=1 MOVIE_MODEL_SEEDS=200 MOVIE_MODEL_STEPS=1000 movie_model_tests
// A mismatch prints its seed and step and the steps that led to it.
#include "MovieTestSupport.h"

#include "foundation/FileSystem.h"
#include "support/RandomRuns.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const bool kQuietLibrary = (TheoraVideoManager::setLogFunction(&videotest::LibraryLog::discard), true);

// The fixture movies, all at 25 frames a second: a frame lasts 4 ticks of
// 0.01 s, the unit of the model's clock, so no step lands near a frame's edge.
struct MovieFile {
    const char* path;
    int frames;
};
const MovieFile kMovies[] = {
    {"movies/frames1.ogv", 1}, {"movies/frames2.ogv", 2},   {"movies/small.ogv", 10},
    {"movies/frames25.ogv", 25}, {"movies/index.ogv", 250},
};
constexpr int kTicksPerFrame = 4;
const int kStepTicks[] = {0, 1, 2, 4, 5, 10, 20};

// A movie file read by the workers at one of three speeds: at once, or in
// small pieces (about a frame of the small movies each) after a random wait.
class PacedSource : public TheoraDataSource {
public:
    PacedSource(const std::string& path, int speed, uint64_t seed)
        : inner_(path), owner_(std::this_thread::get_id()), speed_(speed), random_(seed)
    {
    }
    int read(void* output, int nBytes) override
    {
        // The opening on the main thread reads as asked: it sizes the movie.
        if (speed_ > 0 && std::this_thread::get_id() != owner_) {
            int waitMicros;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                waitMicros = static_cast<int>(random_() % (speed_ == 1 ? 100 : 500));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(waitMicros));
            nBytes = std::min(nBytes, speed_ == 1 ? 1024 : 256);
        }
        return inner_.read(output, nBytes);
    }
    std::string repr() override { return inner_.repr(); }
    void seek(unsigned long at) override { inner_.seek(at); }
    unsigned long size() override { return inner_.size(); }
    unsigned long tell() override { return inner_.tell(); }

private:
    TheoraFileDataSource inner_;
    std::thread::id owner_;
    int speed_;
    std::mutex mutex_;
    std::mt19937_64 random_;
};

class PacedMovie : public wf::MovieElement {
public:
    int speed = 0;
    uint64_t seed = 0;

protected:
    TheoraDataSource* OpenSource(const ph::string& path) override { return new PacedSource(path, speed, seed); }
};

enum class Kind { Play, StopMovie, Seek, Stop, Go, Resume, Restart, Remove, Frame };

struct Op {
    Kind kind;
    int movie = 0;   // Play
    bool repeat = false;
    int speed = 0;
    int frame = 0;   // Seek: the frame asked for, past the end too
    int ticks = 0;   // Frame: the game step
};

std::string describe(const Op& op)
{
    std::ostringstream out;
    switch (op.kind) {
    case Kind::Play:
        out << "PlayMovie(" << kMovies[op.movie].path << (op.repeat ? ", repeat" : "") << ", speed " << op.speed
            << ")";
        break;
    case Kind::StopMovie: out << "StopMovie"; break;
    case Kind::Seek: out << "Seek(frame " << op.frame << ")"; break;
    case Kind::Stop: out << "Stop"; break;
    case Kind::Go: out << "Play"; break;
    case Kind::Resume: out << "Resume"; break;
    case Kind::Restart: out << "Seek(0) + Resume"; break;
    case Kind::Remove: out << "remove the element"; break;
    case Kind::Frame: out << "frame of " << op.ticks * 10 << " ms"; break;
    }
    return out.str();
}

Op randomOp(std::mt19937_64& random)
{
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
    Op op;
    const int roll = below(100);
    if (roll < 8) {
        op.kind = Kind::Play;
        op.movie = below(static_cast<int>(sizeof(kMovies) / sizeof(kMovies[0])));
        op.repeat = below(4) == 0;
        op.speed = below(3);
    } else if (roll < 11) {
        op.kind = Kind::StopMovie;
    } else if (roll < 23) {
        op.kind = Kind::Seek;
        const int frames = 260;
        op.frame = below(3) == 0 ? below(12) : below(frames);
    } else if (roll < 27) {
        op.kind = Kind::Stop;
    } else if (roll < 32) {
        op.kind = Kind::Go;
    } else if (roll < 37) {
        op.kind = Kind::Resume;
    } else if (roll < 41) {
        op.kind = Kind::Restart;
    } else if (roll < 43) {
        op.kind = Kind::Remove;
    } else {
        op.kind = Kind::Frame;
        op.ticks = kStepTicks[below(static_cast<int>(sizeof(kStepTicks) / sizeof(kStepTicks[0])))];
    }
    return op;
}

// What the script should see, from the ops alone.
struct Model {
    bool hasClip = false;
    int frames = 0;
    long ticks = 0;  // the clock
    bool clipPaused = false;
    bool repeat = false;
    bool elementStopped = false;
    bool endingReported = false;
    int finishes = 0;
    int shown = 0;

    long end() const { return static_cast<long>(frames) * kTicksPerFrame; }
    bool done() const { return hasClip && !repeat && ticks >= end(); }
    bool playing() const { return hasClip && !clipPaused && !done(); }

    void seek(int frame)
    {
        if (!hasClip)
            return;
        ticks = static_cast<long>(std::min(frame, frames)) * kTicksPerFrame;
        endingReported = false;
    }

    void apply(const Op& op)
    {
        switch (op.kind) {
        case Kind::Play:
            repeat = op.repeat;
            hasClip = true;
            frames = kMovies[op.movie].frames;
            ticks = 0;
            clipPaused = false;
            endingReported = false;
            shown = 0;
            break;
        case Kind::StopMovie: hasClip = false; break;
        case Kind::Seek: seek(op.frame); break;
        case Kind::Stop: elementStopped = true; break;
        case Kind::Go: elementStopped = false; break;
        case Kind::Resume:
            if (hasClip)
                clipPaused = false;
            break;
        case Kind::Restart:
            seek(0);
            if (hasClip)
                clipPaused = false;
            break;
        case Kind::Remove:
            hasClip = false;
            repeat = false;
            elementStopped = false;
            break;
        case Kind::Frame: frame(op.ticks); break;
        }
    }

    // One game frame: the scene skips a stopped element; a finished clip is paused.
    void frame(int step)
    {
        if (elementStopped || !hasClip || clipPaused)
            return;
        if (!done()) {
            ticks += step;
            if (repeat)
                ticks %= end();
            else
                ticks = std::min(ticks, end());
            shown = static_cast<int>(std::min<long>(ticks / kTicksPerFrame, frames - 1));
        }
        if (done()) {
            clipPaused = true;
            if (!endingReported) {
                endingReported = true;
                ++finishes;
            }
        }
    }
};

// The engine's side: one movie element in a stopped-or-not scene, its
// finish function counting calls, two decoding workers.
class World {
public:
    World()
    {
        savedRoot_ = ph::FileSystem::instance()->root();
        ph::FileSystem::instance()->setRoot(app_.path());
        symlinkOk_ = ::symlink(VIDEO_FIXTURE_DIR, app_.file("movies").c_str()) == 0;
        renderer_ = new movietest::CpuRenderer;
        manager_ = new TheoraVideoManager(2);
        makeElement();
    }
    ~World()
    {
        movie_.reset();
        delete manager_;
        renderer_->Release();
        ph::FileSystem::instance()->setRoot(savedRoot_);
    }
    bool ready() const { return symlinkOk_; }

    // Carries the op out; an error text when the engine could not.
    std::string apply(const Op& op)
    {
        switch (op.kind) {
        case Kind::Play:
            movie_->SetRepeat(op.repeat);
            movie_->speed = op.speed;
            movie_->seed = ++sourceSeed_;
            try {
                movie_->PlayMovie(kMovies[op.movie].path, "", false);
            } catch (const std::exception& e) {
                return std::string("PlayMovie threw: ") + e.what();
            }
            break;
        case Kind::StopMovie: movie_->StopMovie(); break;
        case Kind::Seek: movie_->Seek((op.frame + 0.5f) / 25.0f); break;
        case Kind::Stop: stopped_ = true; movie_->Stop(); break;
        case Kind::Go: stopped_ = false; movie_->Go(); break;
        case Kind::Resume: movie_->Resume(); break;
        case Kind::Restart:
            movie_->Seek(0.0f);
            movie_->Resume();
            break;
        case Kind::Remove:
            movie_.reset();
            makeElement();
            stopped_ = false;
            break;
        case Kind::Frame:
            if (!catchUp())
                return "the decoders did not catch up within 10 s (seek pending: " +
                       std::string(movie_->GetClip()->isSeekPending() ? "yes" : "no") + ")";
            if (!stopped_)  // the scene updates only elements that are not stopped
                movie_->update(op.ticks * 0.01f);
            break;
        }
        return std::string();
    }

    // The script's view against the model's; empty when they agree.
    std::string compare(const Model& model) const
    {
        std::ostringstream out;
        if ((movie_->GetClip() != nullptr) != model.hasClip)
            out << "has a clip: " << (movie_->GetClip() != nullptr) << ", model " << model.hasClip << "; ";
        if (movie_->IsPlaying() != model.playing())
            out << "IsPlaying: " << movie_->IsPlaying() << ", model " << model.playing() << "; ";
        if (finishes_ != model.finishes)
            out << "finish calls: " << finishes_ << ", model " << model.finishes << "; ";
        if (model.hasClip && renderer_->last) {
            const int shown = movietest::shownIndex(renderer_->last->Pixel(0, 0));
            if (shown != model.shown % 64)
                out << "frame shown: " << shown << ", model " << model.shown << " (coded " << model.shown % 64
                    << "); ";
        }
        return out.str();
    }

private:
    void makeElement()
    {
        movie_ = new PacedMovie;
        movie_->Release();
        movie_->SetOnFinish([this] { ++finishes_; });
    }

    // The due frame is decoded: no seek pending, and a full queue or the end.
    bool catchUp()
    {
        TheoraVideoClip* clip = movie_->GetClip();
        if (!clip)
            return true;
        // Not the idle wait of a worker the element did not wake (it wakes
        // one only when the queue runs low).
        TheoraVideoManager::wakeWorkers();
        return movietest::eventually(
            [clip] {
                return !clip->isSeekPending() &&
                       (clip->getNumReadyFrames() >= clip->getNumPrecachedFrames() || clip->isEndOfFile());
            },
            10.0);
    }

    test::TempDir app_;
    movietest::VideoSystemScope scope_;
    movietest::CpuRenderer* renderer_ = nullptr;
    TheoraVideoManager* manager_ = nullptr;
    ph::Pointer<PacedMovie> movie_;
    ph::string savedRoot_;
    bool symlinkOk_ = false;
    bool stopped_ = false;
    int finishes_ = 0;
    uint64_t sourceSeed_ = 0;
};

// The steps of one seed up to the first mismatch; empty when all agreed.
std::string explore(uint64_t seed, int steps, std::vector<Op>& ops)
{
    std::mt19937_64 random(seed);
    World world;
    if (!world.ready())
        return "the movies could not be linked into the application folder";
    Model model;
    for (int step = 0; step < steps; ++step) {
        const Op op = randomOp(random);
        ops.push_back(op);
        const std::string failed = world.apply(op);
        model.apply(op);
        const std::string mismatch = failed.empty() ? world.compare(model) : failed;
        if (!mismatch.empty())
            return "step " + std::to_string(step) + " (" + describe(op) + "): " + mismatch;
    }
    return std::string();
}

TEST(MovieModel, WhatTheScriptSeesFollowsTheModelAtAnyDecodingSpeed)
{
    const test::RunSettings run = test::ReadRunSettings("MOVIE_MODEL", {1, 3, 120});
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    for (int i = 0; i < run.seeds; ++i) {
        const uint64_t seed = run.firstSeed + static_cast<uint64_t>(i);
        std::vector<Op> ops;
        const std::string mismatch = explore(seed, run.steps, ops);
        if (mismatch.empty())
            continue;
        ++failures;
        std::ostringstream steps;
        for (size_t k = 0; k < ops.size(); ++k)
            steps << "  " << k << ": " << describe(ops[k]) << "\n";
        ADD_FAILURE() << "seed " << seed << " (--seed=" << seed << " --steps=" << run.steps << "): " << mismatch
                      << "\nThe steps:\n"
                      << steps.str();
        if (failures >= 3)
            break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("movie model: seeds %llu..%llu, %d steps each, %d failed, %.1f s\n",
                static_cast<unsigned long long>(run.firstSeed),
                static_cast<unsigned long long>(run.firstSeed + static_cast<uint64_t>(run.seeds) - 1), run.steps,
                failures, seconds);
}

}  // namespace
