#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "foundation/InputLimits.h"
#include "platform/audio/AudioDevice.h"

#include <vector>

// The input as a sound file opened by the audio-device layer (libsndfile,
// decoding by content), read the way a streamed sound starts (the first
// blocks, a seek back to the start, a read from the middle), then held as a
// buffered sound: decoded whole into the output's buffers, or refused beyond
// the limit. The output device mixes nothing.
int FuzzSound(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile(fuzz::input::kSound, data, size);
    snd::SampleSourcePtr source = snd::OpenSampleSource(path);
    if (!source)
        return 0;
    const int64_t kBlock = 1024;
    std::vector<int16_t> samples(static_cast<size_t>(kBlock * source->getChannels()));
    for (int i = 0; i < 4; ++i) {
        const int64_t got = source->read(samples.data(), kBlock);
        if (i == 0 && got > 0)
            fuzz::NoteParsed();
        if (got < kBlock)
            break;
    }
    source->seek(0);
    source->read(samples.data(), kBlock);
    if (source->seek(source->getLength() / 2))
        source->read(samples.data(), kBlock);

    // Claims between 1 Mi samples and the limit are not held: decoding up to
    // 32 MiB an input would slow fuzzing a hundredfold for the same code.
    const int64_t kMaxHeldSamples = int64_t(1) << 20;
    const int64_t frames = source->getLength();
    const int channels = source->getChannels();
    const snd::DevicePtr& device = fuzz::SoundDevice();
    if (device && (frames <= kMaxHeldSamples / channels || frames > limits::kMaxBufferedSoundSamples / channels))
        device->openSound(source, false);
    return 0;
}
