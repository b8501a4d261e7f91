// tonegen: writes a short stereo sound for demo data and test fixtures: a soft
// chord that swells in and fades out over the given number of seconds. The
// file's ending picks the format: .wav (16-bit), .aiff, .flac, .ogg (Vorbis),
// .opus (Ogg Opus, at 48 kHz) or .mp3.
//
//   tonegen <file> <seconds>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A container and encoding, chosen by the ending of the file name.
struct Format {
    const char* ending;
    int format;
    int rate;
};

const Format kFormats[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
    {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050},
};

const Format* FormatOf(const char* path)
{
    const size_t length = std::strlen(path);
    for (const Format& f : kFormats) {
        const size_t n = std::strlen(f.ending);
        if (length >= n && std::strcmp(path + length - n, f.ending) == 0)
            return &f;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tonegen <file.wav|.aiff|.flac|.ogg|.opus|.mp3> <seconds>\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    if (!(seconds > 0.0 && seconds <= 600.0)) {
        std::fprintf(stderr, "tonegen: seconds must be in (0, 600]\n");
        return 2;
    }
    const Format* format = FormatOf(argv[1]);
    if (!format) {
        std::fprintf(stderr, "tonegen: unknown ending of %s\n", argv[1]);
        return 2;
    }
    const int rate = format->rate;
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format->format;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "tonegen: %s\n", sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t frames = static_cast<sf_count_t>(seconds * rate);
    const double pi = 3.14159265358979323846;
    const double notes[] = {220.0, 277.18, 329.63};
    std::vector<short> samples(static_cast<size_t>(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::sin(pi * t / seconds);
        double v = 0.0;
        for (double f : notes)
            v += std::sin(2.0 * pi * f * t);
        const short s = static_cast<short>(v / 3.0 * envelope * 0.4 * 32767.0);
        samples[static_cast<size_t>(i) * 2] = s;
        samples[static_cast<size_t>(i) * 2 + 1] = s;
    }
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    if (!ok) {
        std::fprintf(stderr, "tonegen: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
