#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Sound files written by the tests themselves, and helpers to read rendered mixes.
namespace audiotest {

enum class Format { Wav, Aiff, Ogg, Mp3 };

const char* formatName(Format format);

// Writes `frames` frames of `channels` 16-bit samples made by sample(frame, channel).
bool writeSound(const std::string& path, Format format, int rate, int channels, int64_t frames,
                const std::function<int16_t(int64_t frame, int channel)>& sample);

// A stereo file whose left and right samples are both frame % 32768: every
// rendered sample then tells which source frame produced it.
bool writeRamp(const std::string& path, int64_t frames, int rate = 44100);

// FLAC silence in the largest blocks the format allows: each block is a frame
// header and one constant per channel, so 2^24 stereo frames take about 4 KB.
bool writeSilentFlac(const std::string& path, int channels, int64_t frames, int rate = 44100);

// A stereo sine of `frequency` Hz at `amplitude` (of full scale).
bool writeTone(const std::string& path, Format format, double seconds, double frequency = 441.0,
               double amplitude = 0.5, int rate = 44100, int channels = 2);

// The source frame that a rendered ramp sample came from.
inline int64_t rampFrame(float sample) { return static_cast<int64_t>(sample * 32768.0f + 0.5f); }

// Largest absolute value of the left channel over [from, to) frames of a stereo mix.
float peak(const std::vector<float>& stereo, size_t from, size_t to);

}  // namespace audiotest
