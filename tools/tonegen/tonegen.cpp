// tonegen: writes a short stereo 16-bit WAV for demo data: a soft chord that
// swells in and fades out over the given number of seconds.
//
//   tonegen <file.wav> <seconds>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tonegen <file.wav> <seconds>\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    if (!(seconds > 0.0 && seconds <= 600.0)) {
        std::fprintf(stderr, "tonegen: seconds must be in (0, 600]\n");
        return 2;
    }
    const int rate = 22050;
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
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
