#pragma once
// A device whose streams play nothing and remember what they were told, for
// tests that check tracks exactly without rendering sound.
#include "audio/AudioManagerImpl.h"
#include "platform/audio/AudioDevice.h"

#include <memory>
#include <vector>

namespace audiotest {

class RecordingStream : public snd::OutputStream {
public:
    void play() override { playing = true; ++plays; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    void reset() override { position = 0; ++resets; }
    void setRepeat(bool r) override { repeat = r; }
    bool getRepeat() const override { return repeat; }
    void setVolume(float v) override
    {
        volume = v;
        ++volumeCalls;
        if (order)
            order->push_back(id);
    }
    float getVolume() const override { return volume; }
    int64_t getPosition() override { return position; }
    void setPosition(int64_t frame) override { position = frame; }
    int64_t getLength() const override { return 1 << 20; }

    bool playing = false;
    bool repeat = false;
    float volume = 1.0f;
    int64_t position = 0;
    int plays = 0;
    int resets = 0;
    int volumeCalls = 0;
    int id = 0;
    std::vector<int>* order = nullptr;  // where volume calls are noted, when set
};

class RecordingDevice : public snd::Device {
public:
    snd::OutputStreamPtr openSound(const snd::SampleSourcePtr&, bool isStreamed) override
    {
        auto stream = std::make_shared<RecordingStream>();
        streams.push_back(stream);
        streamed.push_back(isStreamed);
        return stream;
    }
    void close() override { open = false; }
    bool isOpen() const override { return open; }
    bool render(float*, int) override { return false; }
    void waitForStreams() override {}

    // Weak: a stream lives exactly as long as its track.
    std::vector<std::weak_ptr<RecordingStream>> streams;
    std::vector<bool> streamed;
    bool open = true;
};

// The process's audio manager over a fresh recording device, emptied and with
// every bank at full volume.
inline std::shared_ptr<RecordingDevice> recordOnTheManager()
{
    auto* manager = static_cast<wf::AudioManagerImpl*>(wf::AudioManager::Instance());
    manager->Shutdown();
    manager->RemoveAll();
    manager->SetSoundVolume(1.0f);
    manager->SetMusicVolume(1.0f);
    manager->SetVoiceVolume(1.0f);
    manager->SetAmbientVolume(1.0f);
    auto device = std::make_shared<RecordingDevice>();
    manager->InitWithDevice(device);
    return device;
}

}  // namespace audiotest
