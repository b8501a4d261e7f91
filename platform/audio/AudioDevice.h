#pragma once
#include <cstdint>
#include <memory>
#include <string>

// The audio-device layer: output device, decoded sample sources and the sounds
// that play them. OpenAL Soft mixes, resamples and applies gain; libsndfile
// decodes by content. Nothing above platform/ sees either library.
//
// Threads: every call is made from the main thread. Streamed sounds are refilled
// by the device's one streaming thread, behind each sound's own lock.
namespace snd {

class Device;
class SampleSource;
class OutputStream;
using DevicePtr = std::shared_ptr<Device>;
using SampleSourcePtr = std::shared_ptr<SampleSource>;
using OutputStreamPtr = std::shared_ptr<OutputStream>;

// A decoded view of one sound file. A streamed sound takes the source over and
// reads it from the streaming thread, so a source feeds at most one streamed sound.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual int getChannels() const = 0;
    virtual int getSampleRate() const = 0;
    // Length in sample frames.
    virtual int64_t getLength() const = 0;
    // Reads up to `frames` interleaved 16-bit frames; fewer only at the end.
    virtual int64_t read(int16_t* out, int64_t frames) = 0;
    virtual bool seek(int64_t frame) = 0;
    // The file it decodes, for log lines; empty when it comes from no file.
    virtual std::string getPath() const { return std::string(); }
};

// One sound of the output. It takes one of the output's voices when it plays
// and gives it back when it ends or is rewound while stopped, so any number
// may be open. Positions are in sample frames of the source, whatever rate
// the device mixes at.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void play() = 0;                 // no-op while playing
    virtual void stop() = 0;                 // keeps the position
    virtual bool isPlaying() = 0;            // false once a non-repeating sound has ended
    virtual void reset() = 0;                // back to frame 0, playing state unchanged
    virtual void setRepeat(bool repeat) = 0; // loops without a gap
    virtual bool getRepeat() const = 0;
    virtual void setVolume(float volume) = 0; // linear gain, clamped to [0, 1]
    virtual float getVolume() const = 0;
    virtual int64_t getPosition() = 0;
    virtual void setPosition(int64_t frame) = 0; // clamped to the sound's frames
    virtual int64_t getLength() const = 0;
    // Which sound keeps its voice when every voice of the output is in use:
    // a new sound may take the voice of one of no higher priority. 0 at first.
    virtual void setPriority(int priority) { (void)priority; }
};

// The output. Sounds keep their device alive; close() ends every sound's
// playback (they stay valid and inert) and joins the streaming thread.
class Device {
public:
    virtual ~Device() = default;
    // Null when the source cannot be turned into a sound (a log line says why).
    virtual OutputStreamPtr openSound(const SampleSourcePtr& source, bool streamed) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Loopback devices only: mixes `frames` stereo float frames into `out`.
    virtual bool render(float* out, int frames) = 0;
    // Blocks until the streaming thread has made a full pass begun after the
    // call, so every streamed queue is topped up. For tests and benchmarks.
    virtual void waitForStreams() = 0;
    // How many sounds play at once at most (the output's voices; 0 unknown),
    // and a lower number for tests.
    virtual int getVoiceLimit() const { return 0; }
    virtual void setVoiceLimit(int voices) { (void)voices; }
};

// The output device of that name, or the default one for null. `parameters` is
// accepted for the shape of the call and ignored. Null when no device opens.
DevicePtr OpenDevice(const char* name, const char* parameters);

// A device that plays nothing by itself and mixes on request (render), at
// `sampleRate` Hz, stereo 32-bit float. Null when the library lacks loopback.
DevicePtr OpenLoopbackDevice(int sampleRate);

// Opens a sound file by content (WAV, AIFF, Ogg Vorbis, MP3, ...). Null, with a
// log line naming the file and the reason, when it is missing, is no regular
// file (a FIFO would block the game until a writer came) or cannot be decoded.
SampleSourcePtr OpenSampleSource(const std::string& path);

}  // namespace snd
