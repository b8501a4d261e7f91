#include "SoundFixtures.h"
#include <sndfile.h>
#include <cmath>

namespace audiotest {

const char* formatName(Format format)
{
    switch (format) {
    case Format::Wav: return "wav";
    case Format::Aiff: return "aiff";
    case Format::Ogg: return "ogg";
    case Format::Mp3: return "mp3";
    }
    return "?";
}

bool writeSound(const std::string& path, Format format, int rate, int channels, int64_t frames,
                const std::function<int16_t(int64_t, int)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (format) {
    case Format::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case Format::Aiff: info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16; break;
    case Format::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case Format::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<int16_t> block(4096 * channels);
    int64_t done = 0;
    while (done < frames) {
        const int64_t n = std::min<int64_t>(4096, frames - done);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[i * channels + c] = sample(done + i, c);
        if (sf_writef_short(file, block.data(), n) != n) {
            sf_close(file);
            return false;
        }
        done += n;
    }
    return sf_close(file) == 0;
}

bool writeRamp(const std::string& path, int64_t frames, int rate)
{
    return writeSound(path, Format::Wav, rate, 2, frames,
                      [](int64_t frame, int) { return static_cast<int16_t>(frame % 32768); });
}

bool writeTone(const std::string& path, Format format, double seconds, double frequency, double amplitude,
               int rate, int channels)
{
    const double step = 2.0 * M_PI * frequency / rate;
    return writeSound(path, format, rate, channels, static_cast<int64_t>(seconds * rate),
                      [&](int64_t frame, int) {
                          return static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(step * frame)));
                      });
}

float peak(const std::vector<float>& stereo, size_t from, size_t to)
{
    float best = 0.0f;
    for (size_t i = from; i < to && 2 * i < stereo.size(); ++i)
        best = std::max(best, std::fabs(stereo[2 * i]));
    return best;
}

}  // namespace audiotest
