#include "platform/audio/OpenALVoices.h"
#include "foundation/Log.h"
#include "platform/audio/OpenALDevice.h"
#include <algorithm>
#include <tuple>

namespace snd {
namespace {

std::string quoted(const std::string* name)
{
    return name && !name->empty() ? "\"" + *name + "\"" : std::string("a sound");
}

}  // namespace

void ALVoices::setOutputLimit(int voices)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outputLimit_ = limit_ = std::max(voices, 0);
    // Starting a sound allocates nothing.
    holders_.reserve(static_cast<size_t>(outputLimit_));
    free_.reserve(static_cast<size_t>(outputLimit_));
}

int ALVoices::limit() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
}

void ALVoices::setLimit(int voices)
{
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = std::min(std::max(voices, 0), outputLimit_);
}

int ALVoices::inUse() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(holders_.size());
}

ALuint ALVoices::takeFreeLocked()
{
    if (static_cast<int>(holders_.size()) >= limit_)
        return 0;
    if (!free_.empty()) {
        const ALuint source = free_.back();
        free_.pop_back();
        return source;
    }
    if (made_ >= outputLimit_)
        return 0;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0) {
        PH_LOG(1) << "Audio: the output gives no more than " << made_ << " voices, not the " << outputLimit_
                  << " it announced";
        outputLimit_ = made_;
        limit_ = std::min(limit_, made_);
        return 0;
    }
    ++made_;
    // Every sound plays its data as it is: no distance, direction or panning
    // of its own, so volume is the only thing that shapes it.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alGetError();
    return source;
}

const ALVoices::Holder* ALVoices::victimLocked(int priority) const
{
    // A paused sound, or one that has played to its end and not been asked
    // since, is silent: it gives way first, whatever its priority.
    const Holder* best = nullptr;
    auto silent = [](const Holder& h) {
        ALint state = AL_PLAYING;
        alGetSourcei(h.source, AL_SOURCE_STATE, &state);
        return h.paused || state == AL_STOPPED;
    };
    std::tuple<bool, int, float, uint64_t> bestKey;
    for (const Holder& h : holders_) {
        const bool quiet = silent(h);
        if (!quiet && h.priority > priority)
            continue;
        const auto key = std::make_tuple(!quiet, h.priority, h.gain, h.started);
        if (!best || key < bestKey) {
            best = &h;
            bestKey = key;
        }
    }
    return best;
}

ALVoices::Holder* ALVoices::findLocked(ALSound* sound)
{
    for (Holder& h : holders_)
        if (h.sound == sound)
            return &h;
    return nullptr;
}

ALuint ALVoices::acquire(ALSound* sound, int priority, float gain, const std::string* name)
{
    // A round frees one voice. Only this thread starts sounds, so one round
    // is enough unless the victim had just given its voice back by itself.
    for (int round = 0; round < 3; ++round) {
        ALSound* victim = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_)
                return 0;
            if (const ALuint source = takeFreeLocked()) {
                holders_.push_back({sound, source, priority, gain, ++starts_, false, name});
                return source;
            }
            if (!fullReported_) {
                fullReported_ = true;
                PH_LOG(1) << "Audio: all " << limit_ << " voices are in use (the most sounds the output plays at "
                          << "once); a new sound takes the voice of a paused one, else of the quietest and oldest "
                          << "playing effect; music and movie tracks keep theirs";
            }
            const Holder* given = victimLocked(priority);
            if (!given) {
                PH_LOG(1) << "Audio: " << quoted(name) << " does not play: all " << limit_
                          << " voices play sounds that rank above it (music, movie tracks, voices)";
                return 0;
            }
            PH_LOG(2) << "Audio: " << (given->paused ? "the paused " : "") << quoted(given->name)
                      << " gives its voice to " << quoted(name) << " (all " << limit_ << " voices in use)";
            victim = given->sound;
        }
        victim->yieldVoice();
    }
    return 0;
}

void ALVoices::release(ALSound* sound)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Holder* h = findLocked(sound);
    if (!h)
        return;
    const ALuint source = h->source;
    // Rewound, not just stopped: a stopped voice counts every buffer queued
    // on it later as played.
    alSourceRewind(source);
    alSourcei(source, AL_BUFFER, 0);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    *h = holders_.back();
    holders_.pop_back();
    free_.push_back(source);
    // Said again once the rush is over, not at every voice that comes and goes.
    if (static_cast<int>(holders_.size()) * 4 <= limit_ * 3)
        fullReported_ = false;
}

void ALVoices::setGain(ALSound* sound, float gain)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (Holder* h = findLocked(sound))
        h->gain = gain;
}

void ALVoices::setPaused(ALSound* sound, bool paused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (Holder* h = findLocked(sound))
        h->paused = paused;
}

void ALVoices::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    for (const Holder& h : holders_) {
        alSourceStop(h.source);
        alSourcei(h.source, AL_BUFFER, 0);
        free_.push_back(h.source);
    }
    holders_.clear();
    if (!free_.empty())
        alDeleteSources(static_cast<ALsizei>(free_.size()), free_.data());
    free_.clear();
}

}  // namespace snd
