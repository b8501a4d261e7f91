// Video benchmark, two modes; prints figures only.
//
// decode: frames per second of the playback library with 1 worker (1 clip)
//   and with 4 workers (4 clips) against a plain single-threaded libtheora +
//   libyuv decode of the same movie, and of the plain decode on 4 threads at
//   once (how far this machine scales it). The programs take turns, round
//   after round, and the ratios are the medians over the rounds, so a busy
//   machine slows all of them alike. (One worker given several clips decodes
//   them a frame each in turn, and so loses the caches a plain decode of one
//   movie keeps: that compares with a plain decode interleaving as many.)
// main: the main thread's time per game frame inside the library's calls
//   while a movie plays at 60 Hz, as the movie element makes them (clock,
//   frame fetch, pop), with the worst frame; then the same while a second
//   movie is started and stopped over and over beside it.
//
// The library's clips read the movie from its file, as the game's movies do,
// or with --source memory from a copy held in memory.
//
//   bench_video [decode|main|all] [--movie file.ogv] [--source file|memory] [--seconds s] [--rounds n]
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraFrameQueue.h"
#include "video/src/TheoraVideoClip.h"
#include "video/src/TheoraVideoFrame.h"
#include "video/src/TheoraVideoManager.h"

#include <libyuv/convert_argb.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double microsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

// Time the calling thread spent runnable but not running (the machine was
// busy with other threads), in microseconds, from the kernel's scheduler
// statistics; 0 where they are not available.
double runQueueWaitMicros()
{
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long run = 0, wait = 0;
    if (!(in >> run >> wait))
        return 0.0;
    return wait / 1e3;
}

double cpuSeconds(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// One pass of a plain decode: every frame decoded and converted to B,G,R,X.
// Returns the number of frames.
int plainDecodePass(const std::vector<unsigned char>& file, std::vector<unsigned char>& out)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    ogg_stream_state stream;
    bool haveStream = false;
    th_dec_ctx* decoder = nullptr;
    int frames = 0;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (!haveStream) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            haveStream = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue;
        while (ogg_stream_packetout(&stream, &packet) > 0) {
            if (!decoder) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    continue;
                decoder = th_decode_alloc(&info, setup);
                if (!decoder)
                    break;
                out.resize(static_cast<size_t>(info.frame_width) * info.frame_height * 4);
            }
            ogg_int64_t granule;
            if (th_decode_packetin(decoder, &packet, &granule) != 0)
                continue;
            th_ycbcr_buffer ycbcr;
            th_decode_ycbcr_out(decoder, ycbcr);
            libyuv::I420ToARGB(ycbcr[0].data, ycbcr[0].stride, ycbcr[1].data, ycbcr[1].stride, ycbcr[2].data,
                               ycbcr[2].stride, out.data(), static_cast<int>(info.frame_width) * 4,
                               static_cast<int>(info.frame_width), static_cast<int>(info.frame_height));
            ++frames;
        }
    }
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    if (haveStream)
        ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_sync_clear(&sync);
    return frames;
}

// Frames per wall second and CPU seconds per frame of one run.
struct Rate
{
    double fps = 0.0;
    double cpuPerFrame = 0.0;
};

Rate plainRate(const std::vector<unsigned char>& file, double runSeconds)
{
    std::vector<unsigned char> out;
    long frames = 0;
    double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = Clock::now();
    while (seconds(start) < runSeconds)
        frames += plainDecodePass(file, out);
    Rate rate;
    rate.fps = frames / seconds(start);
    rate.cpuPerFrame = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu) / std::max(1L, frames);
    return rate;
}

// The plain decode on `threads` threads at once, each its own copy: how far
// this machine scales a decode when nothing is shared.
Rate plainRateThreads(const std::vector<unsigned char>& file, int threads, double runSeconds)
{
    std::vector<long> counts(threads, 0);
    std::vector<double> cpu(threads, 0.0);
    std::vector<std::thread> pool;
    auto start = Clock::now();
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            std::vector<unsigned char> out;
            double c = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            while (seconds(start) < runSeconds)
                counts[i] += plainDecodePass(file, out);
            cpu[i] = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c;
        });
    for (std::thread& t : pool)
        t.join();
    long frames = 0;
    double cpuTotal = 0;
    for (int i = 0; i < threads; ++i) {
        frames += counts[i];
        cpuTotal += cpu[i];
    }
    Rate rate;
    rate.fps = frames / seconds(start);
    rate.cpuPerFrame = cpuTotal / std::max(1L, frames);
    return rate;
}

std::string gMoviePath;
bool gFromMemory = false;

TheoraDataSource* clipSource(const std::vector<unsigned char>& file)
{
    if (!gFromMemory)
        return new TheoraFileDataSource(gMoviePath);
    unsigned char* copy = new unsigned char[file.size()];
    std::memcpy(copy, file.data(), file.size());
    return new TheoraMemoryFileDataSource(copy, static_cast<long>(file.size()));
}

void quietLog(std::string) {}

// Frames per second through the library: `clips` looping clips, whose ready
// frames the main thread takes as they come. Counts the frames
// decoded inside the measured time only (those queued at its start and end
// are accounted for); the CPU figure is the workers' (the process's less the
// main thread's).
Rate libraryRate(const std::vector<unsigned char>& file, int workers, int clips, double runSeconds)
{
    TheoraVideoManager manager(workers);
    std::vector<TheoraVideoClip*> open;
    for (int i = 0; i < clips; ++i) {
        TheoraVideoClip* clip = manager.createVideoClip(clipSource(file), TH_BGRX, 8);
        clip->setAutoRestart(true);
        open.push_back(clip);
    }
    auto readyNow = [&] {
        long n = 0;
        for (TheoraVideoClip* clip : open)
            n += clip->getNumReadyFrames();
        return n;
    };
    long frames = -readyNow();
    double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = Clock::now();
    while (seconds(start) < runSeconds) {
        bool any = false;
        for (TheoraVideoClip* clip : open) {
            if (clip->getFrameQueue()->getFirstAvailableFrame()) {
                clip->popFrame();
                ++frames;
                any = true;
            }
        }
        // A game takes frames once a frame; a millisecond is far less than
        // the eight queued frames last, and the checks steal no decode time.
        if (!any)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frames += readyNow();
    Rate rate;
    rate.fps = frames / seconds(start);
    double workerCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu) -
                       (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu);
    rate.cpuPerFrame = workerCpu / std::max(1L, frames);
    for (TheoraVideoClip* clip : open)
        manager.destroyVideoClip(clip);
    return rate;
}

void decodeMode(const std::vector<unsigned char>& file, double runSeconds, int rounds)
{
    std::printf("decode: %d rounds of %.1f s per program, the programs taking turns\n", rounds, runSeconds);
    std::printf("  round   plain fps | 1 worker (x plain) | 4 workers (x plain) | 4 plain threads (x plain) | "
                "CPU ms/frame plain, 1w, 4w\n");
    std::vector<double> one, four, ceiling, cpuOne, cpuFour;
    for (int round = 1; round <= rounds; ++round) {
        // The starting program moves on each round, so none always runs first.
        Rate plain, lib1, lib4, plain4;
        for (int k = 0; k < 4; ++k) {
            switch ((round + k) % 4) {
            case 0: plain = plainRate(file, runSeconds); break;
            case 1: lib1 = libraryRate(file, 1, 1, runSeconds); break;
            case 2: lib4 = libraryRate(file, 4, 4, runSeconds); break;
            default: plain4 = plainRateThreads(file, 4, runSeconds); break;
            }
        }
        one.push_back(lib1.fps / plain.fps);
        four.push_back(lib4.fps / plain.fps);
        ceiling.push_back(plain4.fps / plain.fps);
        cpuOne.push_back(plain.cpuPerFrame / lib1.cpuPerFrame);
        cpuFour.push_back(plain4.cpuPerFrame / lib4.cpuPerFrame);
        std::printf("  %5d   %9.1f | %7.1f (%5.2f)    | %7.1f (%5.2f)     | %7.1f (%5.2f)           | %.2f, %.2f, %.2f\n",
                    round, plain.fps, lib1.fps, one.back(), lib4.fps, four.back(), plain4.fps, ceiling.back(),
                    plain.cpuPerFrame * 1e3, lib1.cpuPerFrame * 1e3, lib4.cpuPerFrame * 1e3);
    }
    auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("%-48s median %.2f (rounds %.2f-%.2f)\n", what, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    line("1 worker, 1 clip / plain, frames per second:", one);
    line("4 workers, 4 clips / plain, frames per second:", four);
    line("4 plain threads / plain (what the machine allows):", ceiling);
    line("CPU time per frame, plain / 1 worker:", cpuOne);
    line("CPU time per frame, 4 plain threads / 4 workers:", cpuFour);
}

// The main thread's time in the library's calls of one game frame.
struct FrameTimes
{
    std::vector<double> wall;     // wall time, microseconds
    std::vector<double> blocked;  // wall time less the run-queue wait: locks and work
    double worstWall = 0.0;
    double worstBlocked = 0.0;
    const char* worstCall = "";
};

// One game frame of a playing movie as the movie element makes it; the copy
// into the texture is left out of the timed calls.
void playFrame(TheoraVideoClip* clip, std::vector<unsigned char>& texture, FrameTimes& times)
{
    static const char* names[] = {"isPaused/isDone", "update", "getNextFrame", "popFrame", "isDone"};
    double callWall[5] = {0, 0, 0, 0, 0};
    double queueWait = runQueueWaitMicros();
    auto t = Clock::now();
    auto lap = [&](int i) {
        callWall[i] += microsSince(t);
        t = Clock::now();
    };
    bool skip = clip->isPaused() || clip->isDone();
    lap(0);
    TheoraVideoFrame* frame = nullptr;
    if (!skip) {
        clip->update(1.0f / 60.0f);
        lap(1);
        frame = clip->getNextFrame();
        lap(2);
        if (frame) {
            std::memcpy(texture.data(), frame->getBuffer(), std::min(texture.size(), frame->getBufferSize()));
            t = Clock::now();
            clip->popFrame();
            lap(3);
        }
        clip->isDone();
        lap(4);
    }
    double wall = 0.0;
    int worst = 0;
    for (int i = 0; i < 5; ++i) {
        wall += callWall[i];
        if (callWall[i] > callWall[worst])
            worst = i;
    }
    double blocked = std::max(0.0, wall - (runQueueWaitMicros() - queueWait));
    times.wall.push_back(wall);
    times.blocked.push_back(blocked);
    if (wall > times.worstWall)
        times.worstWall = wall;
    if (blocked > times.worstBlocked) {
        times.worstBlocked = blocked;
        times.worstCall = names[worst];
    }
}

void reportFrames(const char* what, FrameTimes& times)
{
    std::vector<double> wall = times.wall, blocked = times.blocked;
    std::sort(wall.begin(), wall.end());
    std::sort(blocked.begin(), blocked.end());
    auto at = [](const std::vector<double>& v, double q) { return v[static_cast<size_t>(q * (v.size() - 1))]; };
    std::printf("  %s, %zu frames:\n", what, wall.size());
    std::printf("    wall time in the calls:          median %5.0f us, 99%% %6.0f us, worst %6.0f us\n",
                at(wall, 0.5), at(wall, 0.99), times.worstWall);
    std::printf("    less time waiting for a CPU:     median %5.0f us, 99%% %6.0f us, worst %6.0f us (in %s)\n",
                at(blocked, 0.5), at(blocked, 0.99), times.worstBlocked, times.worstCall);
    auto over = [](const std::vector<double>& v, double limit) {
        return static_cast<long>(v.end() - std::upper_bound(v.begin(), v.end(), limit));
    };
    std::printf("    frames above 2 ms: %ld by the wall clock, %ld less the CPU wait\n", over(wall, 2000.0),
                over(blocked, 2000.0));
}

// A 60 Hz game loop over a looping movie for runSeconds. With churn, a second
// movie is started and stopped beside it every `churnEvery` frames.
void mainMode(const std::vector<unsigned char>& file, double runSeconds, bool churn)
{
    TheoraVideoManager manager(4);
    TheoraVideoClip* clip = manager.createVideoClip(clipSource(file), TH_BGRX, 10);
    clip->setAutoRestart(true);
    clip->seek(0.0f);
    while (clip->getNumReadyFrames() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<unsigned char> texture(static_cast<size_t>(clip->getWidth()) * clip->getHeight() * 4, 0);
    const auto tick = std::chrono::microseconds(16667);
    const int churnEvery = 20;
    FrameTimes times;
    std::vector<double> creates, destroys;
    TheoraVideoClip* other = nullptr;
    auto next = Clock::now();
    auto start = Clock::now();
    for (int n = 0; seconds(start) < runSeconds; ++n) {
        playFrame(clip, texture, times);
        if (churn && n % churnEvery == churnEvery / 2) {
            // What a second movie element does on "StopMovie" and "PlayMovie".
            auto t = Clock::now();
            if (other) {
                manager.destroyVideoClip(other);
                destroys.push_back(microsSince(t));
            }
            t = Clock::now();
            other = manager.createVideoClip(clipSource(file), TH_BGRX, 10);
            other->seek(0.0f);
            creates.push_back(microsSince(t));
        }
        next += tick;
        std::this_thread::sleep_until(next);
    }
    std::printf("main: %dx%d movie at %.0f fps, shown at 60 Hz for %.1f s, 4 workers%s; %d frames shown, %d "
                "dropped\n",
                clip->getWidth(), clip->getHeight(), clip->getFPS(), runSeconds,
                churn ? ", a second movie started and stopped beside it every 1/3 s" : "",
                clip->getNumDisplayedFrames(), clip->getNumDroppedFrames());
    reportFrames("the playing movie's calls per game frame", times);
    if (churn) {
        std::printf("  stopping and destroying the other movie: median %6.0f us, worst %6.0f us\n", median(destroys),
                    destroys.empty() ? 0.0 : *std::max_element(destroys.begin(), destroys.end()));
        std::printf("  creating the other movie:                median %6.0f us, worst %6.0f us\n", median(creates),
                    creates.empty() ? 0.0 : *std::max_element(creates.begin(), creates.end()));
        manager.destroyVideoClip(other);
    }
    manager.destroyVideoClip(clip);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = "all";
    std::string path = BENCH_MOVIE;
    double runSeconds = 2.0;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--movie" && i + 1 < argc)
            path = argv[++i];
        else if (arg == "--source" && i + 1 < argc && (std::strcmp(argv[i + 1], "file") == 0 ||
                                                       std::strcmp(argv[i + 1], "memory") == 0))
            gFromMemory = std::strcmp(argv[++i], "memory") == 0;
        else if (arg == "--seconds" && i + 1 < argc)
            runSeconds = std::atof(argv[++i]);
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "decode" || arg == "main" || arg == "all")
            mode = arg;
        else {
            std::fprintf(stderr, "usage: bench_video [decode|main|all] [--movie file.ogv] [--source file|memory] "
                                 "[--seconds s] [--rounds n]\n");
            return 2;
        }
    }
    gMoviePath = path;
    std::vector<unsigned char> file = readFile(path);
    if (file.empty()) {
        std::fprintf(stderr, "bench_video: cannot read %s\n", path.c_str());
        return 1;
    }
    TheoraVideoManager::setLogFunction(quietLog);
    std::printf("movie %s (%zu bytes, read from %s), %u cores\n", path.c_str(), file.size(),
                gFromMemory ? "memory" : "the file", std::thread::hardware_concurrency());
    if (mode == "decode" || mode == "all")
        decodeMode(file, runSeconds, rounds);
    if (mode == "main" || mode == "all") {
        mainMode(file, runSeconds * rounds, false);
        mainMode(file, runSeconds * rounds, true);
    }
    return 0;
}
