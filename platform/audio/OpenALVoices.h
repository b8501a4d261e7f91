#pragma once
// Internal to platform/audio: the OpenAL sources that sounds play on.
#include <AL/al.h>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace snd {

class ALSound;

// Owns a device's OpenAL sources ("voices"): made as sounds need them, up to
// the output's limit, and reused. A sound holds one from the moment it plays
// until it ends, is stopped and rewound, or gives it up. When every voice is
// in use, a new sound takes the voice of a silent sound (paused, or played to
// its end), else of the playing sound of the lowest priority no higher than
// its own, the quietest of those and then the one started first; with none
// such it does not play. Both are logged with the limit.
//
// Threads: sounds are started on the main thread; a streamed sound may give
// its voice back from the streaming thread. The pool's lock is taken inside a
// sound's lock, never around a call into a sound.
class ALVoices {
public:
    // The output's own limit, read from the device when it opens.
    void setOutputLimit(int voices);
    int limit() const;
    // Fewer voices than the output gives (tests); at most the output's.
    void setLimit(int voices);

    // A voice for the sound, or 0. May make another sound give its voice up
    // (main thread only). `name` must live as long as the sound.
    ALuint acquire(ALSound* sound, int priority, float gain, const std::string* name);
    // The sound's voice back: stopped and emptied of buffers. Nothing without one.
    void release(ALSound* sound);
    void setGain(ALSound* sound, float gain);
    void setPaused(ALSound* sound, bool paused);
    int inUse() const;
    // The device is closing: every voice is deleted; none is given out again.
    void close();

private:
    struct Holder {
        ALSound* sound;
        ALuint source;
        int priority;
        float gain;
        uint64_t started;
        bool paused;
        const std::string* name;
    };

    // A free or new voice, or 0 when all the limit allows are held.
    ALuint takeFreeLocked();
    // The holder that gives way to a sound of that priority, or null.
    const Holder* victimLocked(int priority) const;
    Holder* findLocked(ALSound* sound);

    mutable std::mutex mutex_;
    std::vector<Holder> holders_;
    std::vector<ALuint> free_;
    int made_ = 0;
    int outputLimit_ = 256;
    int limit_ = 256;
    uint64_t starts_ = 0;
    bool fullReported_ = false;
    bool closed_ = false;
};

}  // namespace snd
