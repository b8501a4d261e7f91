#pragma once
// Internal to platform/audio: the OpenAL side of the audio-device layer.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/OpenALVoices.h"
#include <AL/al.h>
#include <AL/alc.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace snd {

class ALDevice;

// Base of the OpenAL sounds: what the device needs to reach every sound it made.
class ALSound : public OutputStream {
public:
    // Streaming thread, with the device's sound list locked.
    virtual void service() {}
    // The device is closing: give back every OpenAL object and go inert.
    virtual void releaseAL() = 0;
    // Another sound takes the voice (main thread): a playing sound ends, a
    // paused one keeps its place for a later play.
    virtual void yieldVoice() = 0;
};

// Owns one OpenAL device and context, its voices, the list of live sounds and
// the streaming thread that refills streamed sounds. Only one device is open at a time: its
// context is the process's current one.
class ALDevice : public Device, public std::enable_shared_from_this<ALDevice> {
public:
    ALDevice(ALCdevice* device, ALCcontext* context, bool loopback);
    ~ALDevice() override;

    OutputStreamPtr openSound(const SampleSourcePtr& source, bool streamed) override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool render(float* out, int frames) override;
    void waitForStreams() override;
    int getVoiceLimit() const override { return voices_.limit(); }
    void setVoiceLimit(int voices) override { voices_.setLimit(voices); }
    ALVoices& voices() { return voices_; }

    void add(ALSound* sound);
    void remove(ALSound* sound);
    // Asks the streaming thread for a pass now rather than at its next tick.
    void wake();
    // How long the streaming thread sleeps when nobody wakes it.
    void setStreamTick(std::chrono::milliseconds tick) { tickMs_ = static_cast<int>(tick.count()); }

private:
    void streamLoop();
    // Sleeps until woken or a tick has passed; false when the device closes.
    bool waitForWake();

    ALCdevice* device_;
    ALCcontext* context_;
    bool loopback_;
    bool open_ = true;
    ALVoices voices_;

    std::mutex mutex_;  // guards sounds_, passes_, stopping_; held for a whole pass
    std::condition_variable passCv_;
    std::vector<ALSound*> sounds_;
    uint64_t passes_ = 0;
    bool stopping_ = false;
    // The wake request has a lock of its own, never held across a pass, so a
    // wake neither waits for a pass nor slips in between the thread's look at
    // the request and its sleep.
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool wakeRequested_ = false;  // guarded by wakeMutex_
    bool closing_ = false;        // guarded by wakeMutex_
    std::atomic<int> tickMs_;
    std::thread thread_;
};

// OpenAL buffer format for 16-bit samples of that many channels, 0 when none.
ALenum formatForChannels(int channels);

OutputStreamPtr makeBufferedSound(const std::shared_ptr<ALDevice>& device, const SampleSourcePtr& source);
OutputStreamPtr makeStreamedSound(const std::shared_ptr<ALDevice>& device, const SampleSourcePtr& source);

}  // namespace snd
