/*
 * Generates test audio from formulas and measures the loudness of a rendered mix. Ramps and tones
 * are sample functions passed to one block-wise writer, which encodes them through libsndfile.
 * Silent FLAC takes another path: its bytes are assembled by hand in memory, with the frame number
 * coding and both checksums done here, and then written in one go. The writers report failure by
 * returning false, and a failed write can leave a partial file behind.
 */
#include "SoundFixtures.h"
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// Calls sample in frame order, channel by channel within a frame. With frames at 0 the loop is
// skipped and only an empty sound is written.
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
    // One block is reused, so memory stays bounded for long sounds: 10000 frames go out as 4096,
    // 4096 and 1808.
    std::vector<int16_t> block(4096 * channels);
    int64_t done = 0;
    while (done < frames) {
        const int64_t n = std::min<int64_t>(4096, frames - done);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[i * channels + c] = sample(done + i, c);
        // The call counts frames, not single samples, so the result is compared with n whatever
        // the channel count.
        if (sf_writef_short(file, block.data(), n) != n) {
            sf_close(file);
            return false;
        }
        done += n;
    }
    return sf_close(file) == 0;
}

namespace {

using Bytes = std::vector<uint8_t>;

// FLAC's frame header check: CRC-8, polynomial x^8 + x^2 + x + 1.
uint8_t crc8(const Bytes& bytes)
{
    // Bits go through highest first. The polynomial's x^8 is the bit shifted out, which leaves
    // 0x07 to fold in: the single byte 0x01 gives 0x07.
    uint8_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// FLAC's frame check: CRC-16, polynomial x^16 + x^15 + x^2 + 1.
uint16_t crc16(const Bytes& bytes)
{
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// A frame number as FLAC writes it: UTF-8 coding, up to 21 bits here.
void appendFrameNumber(Bytes& out, uint32_t n)
{
    // The lead byte tells the length and each following byte carries six bits: 5 stays 0x05, and
    // 300 becomes 0xC4 0xAC.
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (n >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (n & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xE0 | (n >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((n >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (n & 0x3F)));
    }
}

}  // namespace

bool writeSilentFlac(const std::string& path, int channels, int64_t frames, int rate)
{
    const uint32_t kBlock = 65535;
    // These limits match the stream info fields: channels - 1 has 3 bits and the rate 20.
    if (channels < 1 || channels > 8 || frames <= 0 || rate <= 0 || rate >= (1 << 20))
        return false;
    Bytes out = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};  // the last metadata block: stream info, 34 bytes
    // Bytes left at zero, such as the frame sizes and the MD5, mean "unknown" in FLAC.
    Bytes info(34, 0);
    info[0] = info[2] = kBlock >> 8;  // smallest and largest block
    info[1] = info[3] = kBlock & 0xFF;
    // Rate (20 bits), channels - 1 (3), bits - 1 (5), total frames (36); no MD5.
    const uint64_t packed = (uint64_t(rate) << 44) | (uint64_t(channels - 1) << 41) | (uint64_t(15) << 36) |
                            (uint64_t(frames) & 0xFFFFFFFFFull);
    for (int i = 0; i < 8; ++i)
        info[10 + i] = static_cast<uint8_t>(packed >> (56 - 8 * i));
    out.insert(out.end(), info.begin(), info.end());
    uint32_t number = 0;
    // Only the last block may be shorter. 2^24 frames make 256 full blocks and one of 256 frames,
    // numbered 0 to 256.
    for (int64_t done = 0; done < frames; done += kBlock, ++number) {
        const uint32_t length = static_cast<uint32_t>(std::min<int64_t>(kBlock, frames - done));
        // Sync and fixed blocks; the block length follows the number in 16 bits,
        // the rate is 44.1 kHz or the stream's; independent channels of 16 bits.
        Bytes frame = {0xFF, 0xF8, static_cast<uint8_t>(rate == 44100 ? 0x79 : 0x70),
                       static_cast<uint8_t>(((channels - 1) << 4) | 0x08)};
        appendFrameNumber(frame, number);
        frame.push_back(static_cast<uint8_t>((length - 1) >> 8));
        frame.push_back(static_cast<uint8_t>((length - 1) & 0xFF));
        // Covers the header so far, so it must follow the number and length and precede the
        // subframes.
        frame.push_back(crc8(frame));
        for (int c = 0; c < channels; ++c)
            frame.insert(frame.end(), {0, 0, 0});  // a constant subframe of the value 0
        // Taken over the whole frame, the CRC-8 included, before its own two bytes are added.
        const uint16_t crc = crc16(frame);
        frame.push_back(static_cast<uint8_t>(crc >> 8));
        frame.push_back(static_cast<uint8_t>(crc & 0xFF));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first in the test so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

bool writeRamp(const std::string& path, int64_t frames, int rate)
{
    // The modulo keeps values within 16 bits, so frame 40000 is stored as 7232.
    return writeSound(path, Format::Wav, rate, 2, frames,
                      [](int64_t frame, int) { return static_cast<int16_t>(frame % 32768); });
}

bool writeTone(const std::string& path, Format format, double seconds, double frequency, double amplitude,
               int rate, int channels)
{
    // Radians per frame: 441 Hz at 44100 gives a period of exactly 100 frames.
    const double step = 2.0 * M_PI * frequency / rate;
    return writeSound(path, format, rate, channels, static_cast<int64_t>(seconds * rate),
                      [&](int64_t frame, int) {
                          return static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(step * frame)));
                      });
}

float peak(const std::vector<float>& stereo, size_t from, size_t to)
{
    // Left samples sit at even indices. The range is cut at the end of the mix, and an empty one
    // gives 0.
    float best = 0.0f;
    for (size_t i = from; i < to && 2 * i < stereo.size(); ++i)
        best = std::max(best, std::fabs(stereo[2 * i]));
    return best;
}

}  // namespace audiotest
