#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "platform/audio/AudioDevice.h"

#include <vector>

// The input as a sound file opened by the audio-device layer (libsndfile,
// decoding by content), then the reads a sound makes when it starts: the first
// blocks, a seek back to the start, and a read from the middle. No output
// device is needed.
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
    return 0;
}
