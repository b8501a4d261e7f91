// Decode benchmark: frames per second of the playback library with 1 and with
// up to 4 workers, against a plain single-threaded libtheora + libyuv decode
// of the same movie; then the main thread's cost per game frame of showing a
// playing 30 fps movie. Prints figures only.
//
//   bench_video [movie.ogv] [seconds per run]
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
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread, in microseconds: what the main thread
// spends, without the time it waits while the machine is busy elsewhere.
double threadCpuMicros()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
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

double plainFps(const std::vector<unsigned char>& file, double runSeconds)
{
    std::vector<unsigned char> out;
    long frames = 0;
    auto start = Clock::now();
    while (seconds(start) < runSeconds)
        frames += plainDecodePass(file, out);
    return frames / seconds(start);
}

TheoraDataSource* memorySource(const std::vector<unsigned char>& file)
{
    unsigned char* copy = new unsigned char[file.size()];
    std::memcpy(copy, file.data(), file.size());
    return new TheoraMemoryFileDataSource(copy, static_cast<long>(file.size()));
}

void quietLog(std::string) {}

// Frames per second through the library: `clips` looping clips, whose ready
// frames the main thread takes as fast as they come.
double libraryFps(const std::vector<unsigned char>& file, int workers, int clips, double runSeconds)
{
    TheoraVideoManager manager(workers);
    std::vector<TheoraVideoClip*> open;
    for (int i = 0; i < clips; ++i) {
        TheoraVideoClip* clip = manager.createVideoClip(memorySource(file), TH_BGRX, 8);
        clip->setAutoRestart(true);
        open.push_back(clip);
    }
    long frames = 0;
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
        if (!any)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    double fps = frames / seconds(start);
    for (TheoraVideoClip* clip : open)
        manager.destroyVideoClip(clip);
    return fps;
}

// The main thread's work per game frame (60 Hz) while a 30 fps movie plays:
// clock, frame fetch and pop (the library's part), and the copy of a shown
// frame into a texture-sized buffer (what the movie element adds).
void mainThreadCost(const std::vector<unsigned char>& file, int workers, double runSeconds)
{
    TheoraVideoManager manager(workers);
    TheoraVideoClip* clip = manager.createVideoClip(memorySource(file), TH_BGRX, 10);
    clip->setAutoRestart(true);
    std::vector<unsigned char> texture(static_cast<size_t>(clip->getWidth()) * clip->getHeight() * 4, 0);
    const auto tick = std::chrono::microseconds(16667);
    std::vector<double> totals, library, copies;
    auto next = Clock::now();
    auto start = Clock::now();
    while (seconds(start) < runSeconds) {
        double begin = threadCpuMicros();
        clip->update(1.0f / 60.0f);
        TheoraVideoFrame* frame = clip->getNextFrame();
        double copy = 0;
        if (frame) {
            double copyStart = threadCpuMicros();
            std::memcpy(texture.data(), frame->getBuffer(), std::min(texture.size(), frame->getBufferSize()));
            copy = threadCpuMicros() - copyStart;
            copies.push_back(copy);
            clip->popFrame();
        }
        double total = threadCpuMicros() - begin;
        totals.push_back(total);
        library.push_back(total - copy);
        next += tick;
        std::this_thread::sleep_until(next);
    }
    auto report = [](const char* what, std::vector<double>& v) {
        if (v.empty())
            return;
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double c : v)
            sum += c;
        std::printf("  %-34s mean %6.0f us, median %6.0f us, max %6.0f us\n", what, sum / v.size(), v[v.size() / 2],
                    v.back());
    };
    std::printf("main thread CPU time, %dx%d movie at 30 fps shown at 60 Hz for %.1f s: %zu frames shown, "
                "%d dropped\n",
                clip->getWidth(), clip->getHeight(), runSeconds, copies.size(), clip->getNumDroppedFrames());
    report("per game frame, all:", totals);
    report("per game frame, library calls:", library);
    report("per shown frame, copy to texture:", copies);
    manager.destroyVideoClip(clip);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : BENCH_MOVIE;
    double runSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    std::vector<unsigned char> file = readFile(path);
    if (file.empty()) {
        std::fprintf(stderr, "bench_video: cannot read %s\n", path.c_str());
        return 1;
    }
    TheoraVideoManager::setLogFunction(quietLog);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    int many = static_cast<int>(std::min(4u, cores));
    std::printf("movie %s (%zu bytes), %u cores\n", path.c_str(), file.size(), cores);

    double plain = plainFps(file, runSeconds);
    std::printf("plain libtheora + libyuv, 1 thread:        %7.1f fps\n", plain);
    double one = libraryFps(file, 1, many, runSeconds);
    std::printf("library, 1 worker, %d clips:                %7.1f fps  (%.2f x plain)\n", many, one, one / plain);
    double four = libraryFps(file, many, many, runSeconds);
    std::printf("library, %d workers, %d clips:               %7.1f fps  (%.2f x plain)\n", many, many, four,
                four / plain);
    double single = libraryFps(file, many, 1, runSeconds);
    std::printf("library, %d workers, 1 clip:                %7.1f fps  (%.2f x plain)\n", many, single,
                single / plain);
    mainThreadCost(file, many, runSeconds);
    return 0;
}
