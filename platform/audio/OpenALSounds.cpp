#include "platform/audio/OpenALDevice.h"
#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include <AL/alext.h>
#include <algorithm>
#include <cmath>
#include <deque>

namespace snd {
namespace {

// A streamed sound keeps this many buffers of this many frames queued: about
// 0.7 s at 44.1 kHz, far more than a slow frame or a screen load can take from
// the streaming thread.
constexpr int kStreamBuffers = 4;
constexpr int64_t kStreamFrames = 8192;

// A buffered sound is decoded a block of this many bytes at a time, each block
// straight into a buffer of the output's, and the buffers are queued in order
// on the sound's source: the samples are held once, and the memory follows the
// samples that really come, not the length the header claims.
constexpr int64_t kDecodeBlockBytes = int64_t(1) << 20;

float clampVolume(float v)
{
    if (!(v > 0.0f))  // NaN too
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

int64_t clampPosition(int64_t frame, int64_t length)
{
    if (frame < 0)
        return 0;
    return frame >= length ? length - 1 : frame;
}

ALint sourceState(ALuint source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// "\"path\" " for a source read from a file, nothing otherwise.
std::string named(const SampleSource& source)
{
    const std::string path = source.getPath();
    return path.empty() ? path : "\"" + path + "\" ";
}

// What a voice needs of the sound about to play on it. A streamed sound loops
// by decoding, never by the voice.
void prepareVoice(ALuint source, int channels, float volume, bool loop)
{
    alSourcef(source, AL_GAIN, volume);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // A property of the library, not of the context: asked once, not at every play.
    static const bool directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    if (directChannels)
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, channels > 1 ? AL_TRUE : AL_FALSE);
    alGetError();
}

// A sound decoded completely into OpenAL buffers when it is opened; it takes
// a voice (source) only to play them. Main thread only.
class BufferedSound : public ALSound {
public:
    explicit BufferedSound(std::shared_ptr<ALDevice> device) : device_(std::move(device)) {}

    bool init(SampleSource& source)
    {
        channels_ = source.getChannels();
        const ALenum format = formatForChannels(channels_);
        if (format == 0 || format == -1) {
            PH_LOG(1) << "Audio: " << channels_ << " channels cannot be played";
            return false;
        }
        const int64_t length = source.getLength();
        if (length > limits::kMaxBufferedSoundSamples / channels_) {
            PH_LOG(0) << "Audio: the sound " << named(source) << "is too long to be held in memory ("
                      << limits::beyondLimit(uint64_t(length) * channels_, limits::kMaxBufferedSoundSamples, "samples")
                      << "); stream it instead";
            return false;
        }
        name_ = source.getPath();
        // The header's length is a claim only: a damaged file ends early.
        const int64_t blockFrames =
            std::min(kDecodeBlockBytes / (channels_ * int64_t(sizeof(int16_t))), std::max<int64_t>(length, 0));
        std::vector<int16_t> block(static_cast<size_t>(blockFrames * channels_));
        source.seek(0);
        int64_t frames = 0;
        while (frames < length) {
            const int64_t want = std::min(blockFrames, length - frames);
            const int64_t got = std::max<int64_t>(source.read(block.data(), want), 0);
            if (got > 0) {
                if (!addBlock(format, block.data(), got * channels_, source.getSampleRate())) {
                    PH_LOG(1) << "Audio: the samples of the sound " << named(source) << "were refused by the output";
                    return false;
                }
                frames += got;
            }
            if (got < want)
                break;
        }
        if (frames <= 0) {
            PH_LOG(1) << "Audio: the sound file " << named(source) << "holds no decodable samples";
            return false;
        }
        length_ = frames;
        device_->add(this);
        registered_ = true;
        return true;
    }

    ~BufferedSound() override
    {
        if (registered_)
            device_->remove(this);
        releaseAL();
    }

    void releaseAL() override
    {
        giveVoiceBack();
        if (!buffers_.empty()) {
            alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
            buffers_.clear();
        }
        playing_ = false;
    }

    void yieldVoice() override
    {
        if (!source_)
            return;
        pending_ = playing_ ? 0 : offset();  // a playing sound ends; a paused one keeps its place
        playing_ = false;
        giveVoiceBack();
    }

    void play() override
    {
        refresh();
        if (playing_ || buffers_.empty())
            return;
        if (!source_ && !takeVoice())
            return;
        playing_ = true;
        device_->voices().setPaused(this, false);
        alSourcePlay(source_);
    }

    void stop() override
    {
        refresh();
        if (!playing_)
            return;
        playing_ = false;
        alSourcePause(source_);
        device_->voices().setPaused(this, true);
    }

    bool isPlaying() override
    {
        refresh();
        return playing_;
    }

    void reset() override { setPosition(0); }

    void setRepeat(bool repeat) override
    {
        repeat_ = repeat;
        if (source_)
            alSourcei(source_, AL_LOOPING, repeat ? AL_TRUE : AL_FALSE);
    }
    bool getRepeat() const override { return repeat_; }

    void setVolume(float volume) override
    {
        volume_ = clampVolume(volume);
        if (source_) {
            alSourcef(source_, AL_GAIN, volume_);
            device_->voices().setGain(this, volume_);
        }
    }
    float getVolume() const override { return volume_; }

    int64_t getPosition() override
    {
        refresh();
        return source_ ? offset() : pending_;
    }

    void setPosition(int64_t frame) override
    {
        refresh();
        frame = clampPosition(frame, length_);
        if (playing_) {
            alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
            return;
        }
        // Moved while not playing: the voice goes back, the place is kept.
        giveVoiceBack();
        pending_ = frame;
    }

    int64_t getLength() const override { return length_; }
    void setPriority(int priority) override { priority_ = priority; }

private:
    // Decodes one block of samples into a new buffer.
    bool addBlock(ALenum format, const int16_t* samples, int64_t count, int rate)
    {
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            return false;
        buffers_.push_back(buffer);
        alBufferData(buffer, format, samples, static_cast<ALsizei>(count * sizeof(int16_t)), rate);
        return alGetError() == AL_NO_ERROR;
    }

    // A voice with the buffers queued in order, at the place kept.
    bool takeVoice()
    {
        source_ = device_->voices().acquire(this, priority_, volume_, &name_);
        if (!source_)
            return false;
        prepareVoice(source_, channels_, volume_, repeat_);
        alSourceQueueBuffers(source_, static_cast<ALsizei>(buffers_.size()), buffers_.data());
        alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(pending_));
        alGetError();
        return true;
    }

    void giveVoiceBack()
    {
        if (!source_)
            return;
        device_->voices().release(this);
        source_ = 0;
    }

    int64_t offset() const
    {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }

    // A sound that reached its end by itself gives its voice back, rewound, so
    // the next play starts it again.
    void refresh()
    {
        if (playing_ && source_ && sourceState(source_) == AL_STOPPED) {
            playing_ = false;
            pending_ = 0;
            giveVoiceBack();
        }
    }

    std::shared_ptr<ALDevice> device_;
    std::string name_;
    std::vector<ALuint> buffers_;  // in order
    ALuint source_ = 0;            // the voice, while playing or paused
    int channels_ = 0;
    int64_t length_ = 0;
    int64_t pending_ = 0;  // the place while there is no voice
    float volume_ = 1.0f;
    int priority_ = 0;
    bool repeat_ = false;
    bool playing_ = false;
    bool registered_ = false;
};

// A sound decoded while it plays. The streaming thread owns the decoder and
// keeps buffers decoded ahead, on the voice's queue while the sound has one
// and aside until then; the main thread only changes state under the lock and
// never decodes. Each buffer remembers the source frame it starts at, so
// positions stay in source frames across loops.
class StreamedSound : public ALSound {
public:
    StreamedSound(std::shared_ptr<ALDevice> device, SampleSourcePtr source)
        : device_(std::move(device)), decoder_(std::move(source))
    {
    }

    bool init()
    {
        channels_ = decoder_->getChannels();
        rate_ = decoder_->getSampleRate();
        length_ = decoder_->getLength();
        format_ = formatForChannels(channels_);
        name_ = decoder_->getPath();
        if (format_ == 0 || format_ == -1) {
            PH_LOG(1) << "Audio: " << channels_ << " channels cannot be played";
            return false;
        }
        alGetError();
        alGenBuffers(kStreamBuffers, buffers_);
        if (alGetError() != AL_NO_ERROR) {
            std::fill(std::begin(buffers_), std::end(buffers_), 0u);
            return false;
        }
        alive_ = true;
        free_.assign(std::begin(buffers_), std::end(buffers_));
        scratch_.resize(static_cast<size_t>(kStreamBuffers * kStreamFrames * channels_));
        decoder_->seek(0);
        device_->add(this);
        registered_ = true;
        device_->wake();
        return true;
    }

    ~StreamedSound() override
    {
        // Once off the device's list the streaming thread cannot be inside us.
        if (registered_)
            device_->remove(this);
        releaseAL();
    }

    void releaseAL() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        giveVoiceBackLocked();
        if (buffers_[0]) {
            alDeleteBuffers(kStreamBuffers, buffers_);
            std::fill(std::begin(buffers_), std::end(buffers_), 0u);
        }
        aside_.clear();
        free_.clear();
        playing_ = false;
        alive_ = false;
    }

    void yieldVoice() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!source_)
                return;
            // A playing sound ends; a paused one keeps its place.
            const int64_t place = playing_ ? 0 : positionLocked();
            playing_ = false;
            giveVoiceBackLocked();
            moveLocked(place);
        }
        device_->wake();
    }

    void play() override
    {
        int priority;
        float volume;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!alive_ || playing_)
                return;
            if (source_) {  // paused: on from where it stands
                playing_ = true;
                device_->voices().setPaused(this, false);
                recoverIfStoppedLocked();
                startIfReadyLocked();
                return;
            }
            priority = priority_;
            volume = volume_;
        }
        // Taken outside the lock: the pool may make another sound give its voice up.
        const ALuint voice = device_->voices().acquire(this, priority, volume, &name_);
        if (!voice)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            source_ = voice;
            prepareVoice(source_, channels_, volume_, false);
            // What was decoded ahead plays first.
            for (const Queued& q : aside_) {
                alSourceQueueBuffers(source_, 1, &q.buffer);
                queued_.push_back(q);
            }
            aside_.clear();
            playing_ = true;
            startIfReadyLocked();
        }
        device_->wake();
    }

    void stop() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!playing_)
            return;
        playing_ = false;
        alSourcePause(source_);
        device_->voices().setPaused(this, true);
    }

    bool isPlaying() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refreshLocked();
        return playing_;
    }

    void reset() override { setPosition(0); }

    void setRepeat(bool repeat) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            repeat_ = repeat;
            // The decoder stopped at the end while the tail still plays: carry on
            // from the start so the loop closes without a gap.
            if (!repeat || !eof_)
                return;
            eof_ = false;
            decodePos_ = 0;
            ++generation_;
        }
        device_->wake();
    }
    bool getRepeat() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return repeat_;
    }

    void setVolume(float volume) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = clampVolume(volume);
        if (source_) {
            alSourcef(source_, AL_GAIN, volume_);
            device_->voices().setGain(this, volume_);
        }
    }
    float getVolume() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return volume_;
    }

    int64_t getPosition() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refreshLocked();
        return positionLocked();
    }

    void setPosition(int64_t frame) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!alive_)
                return;
            refreshLocked();
            frame = clampPosition(frame, length_);
            if (frame == positionLocked())
                return;
            // Moved while not playing: the voice goes back, the place is kept.
            if (!playing_)
                giveVoiceBackLocked();
            moveLocked(frame);
        }
        device_->wake();
    }

    int64_t getLength() const override { return length_; }

    void setPriority(int priority) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        priority_ = priority;
    }

    void service() override
    {
        int64_t start;
        uint64_t generation;
        bool repeat;
        int wanted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!alive_)
                return;
            if (source_) {
                unqueueProcessedLocked();
                refreshLocked();
                recoverIfStoppedLocked();
            }
            wanted = eof_ ? 0 : static_cast<int>(free_.size());
            start = decodePos_;
            generation = generation_;
            repeat = repeat_;
            if (wanted == 0) {
                startIfReadyLocked();
                return;
            }
        }

        // Decoding happens outside the lock: main-thread calls never wait for it.
        struct Chunk {
            int64_t start;
            int64_t frames;
            size_t offset;
        };
        Chunk chunks[kStreamBuffers];
        int count = 0;
        bool reachedEnd = false;
        if (decoderAt_ != start) {
            decoder_->seek(start);
            decoderAt_ = start;
        }
        size_t offset = 0;
        while (count < wanted) {
            const int64_t n = decoder_->read(scratch_.data() + offset, kStreamFrames);
            if (n > 0) {
                chunks[count++] = {decoderAt_, n, offset};
                offset += static_cast<size_t>(n * channels_);
                decoderAt_ += n;
            }
            if (n < kStreamFrames) {
                // End of the file: a loop goes on from the first frame in the next
                // buffer; a sound that holds nothing at all ends either way.
                if (!repeat || (n <= 0 && decoderAt_ == 0)) {
                    reachedEnd = true;
                    break;
                }
                decoder_->seek(0);
                decoderAt_ = 0;
            }
        }

        std::lock_guard<std::mutex> lock(mutex_);
        if (!alive_ || generation != generation_)
            return;  // the main thread moved the sound meanwhile; decode again next pass
        if (source_) {
            unqueueProcessedLocked();
            recoverIfStoppedLocked();
        }
        for (int i = 0; i < count && !free_.empty(); ++i) {
            const ALuint buffer = free_.back();
            free_.pop_back();
            alBufferData(buffer, format_, scratch_.data() + chunks[i].offset,
                         static_cast<ALsizei>(chunks[i].frames * channels_ * sizeof(int16_t)), rate_);
            const Queued q{buffer, chunks[i].start, chunks[i].frames};
            if (source_) {
                alSourceQueueBuffers(source_, 1, &buffer);
                queued_.push_back(q);
            } else {
                aside_.push_back(q);
            }
        }
        decodePos_ = decoderAt_;
        eof_ = reachedEnd;
        startIfReadyLocked();
    }

private:
    struct Queued {
        ALuint buffer;
        int64_t start;
        int64_t frames;
    };

    void unqueueProcessedLocked()
    {
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !queued_.empty()) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            queued_.pop_front();
            free_.push_back(buffer);
        }
    }

    // A source that ran dry has played everything queued; rewinding it lets new
    // buffers play from the head of the queue.
    void recoverIfStoppedLocked()
    {
        if (sourceState(source_) != AL_STOPPED)
            return;
        unqueueProcessedLocked();
        alSourceRewind(source_);
    }

    void startIfReadyLocked()
    {
        if (!playing_ || !source_ || queued_.empty())
            return;
        const ALint state = sourceState(source_);
        if (state == AL_INITIAL || state == AL_PAUSED)
            alSourcePlay(source_);
    }

    // Everything decoded is dropped; decoding starts again at the frame.
    void moveLocked(int64_t frame)
    {
        if (source_) {
            alSourceRewind(source_);
            alSourcei(source_, AL_BUFFER, 0);
        }
        for (const Queued& q : queued_)
            free_.push_back(q.buffer);
        for (const Queued& q : aside_)
            free_.push_back(q.buffer);
        queued_.clear();
        aside_.clear();
        decodePos_ = frame;
        eof_ = false;
        ++generation_;
    }

    // The voice back to the pool, with the buffers it held; the caller says
    // where decoding goes on (moveLocked).
    void giveVoiceBackLocked()
    {
        if (!source_)
            return;
        for (const Queued& q : queued_)
            free_.push_back(q.buffer);
        queued_.clear();
        device_->voices().release(this);
        source_ = 0;
    }

    // The end of a sound that does not repeat: everything decoded has played.
    void refreshLocked()
    {
        if (!playing_ || !eof_ || !source_ || sourceState(source_) != AL_STOPPED)
            return;
        unqueueProcessedLocked();
        if (!queued_.empty())
            return;
        playing_ = false;
        giveVoiceBackLocked();
        moveLocked(0);
        device_->wake();
    }

    int64_t positionLocked() const
    {
        if (!source_ || queued_.empty())
            return aside_.empty() ? decodePos_ : aside_.front().start;
        const ALint state = sourceState(source_);
        if (state == AL_INITIAL)
            return queued_.front().start;
        if (state == AL_STOPPED)
            return decodePos_;
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        int64_t left = offset;
        for (const Queued& q : queued_) {
            if (left < q.frames)
                return q.start + left;
            left -= q.frames;
        }
        return decodePos_;
    }

    std::shared_ptr<ALDevice> device_;
    SampleSourcePtr decoder_;
    std::string name_;
    int64_t decoderAt_ = 0;  // streaming thread only
    std::vector<int16_t> scratch_;  // streaming thread only

    mutable std::mutex mutex_;  // guards everything below
    ALuint source_ = 0;         // the voice, while playing or paused
    ALuint buffers_[kStreamBuffers] = {};
    std::deque<Queued> queued_;  // on the voice, in order
    std::deque<Queued> aside_;   // decoded ahead while there is no voice
    std::vector<ALuint> free_;
    int64_t decodePos_ = 0;  // next frame to decode; the place when nothing is decoded
    uint64_t generation_ = 0;  // bumped whenever the main thread moves the sound
    bool alive_ = false;
    bool eof_ = false;
    bool playing_ = false;
    bool repeat_ = false;
    float volume_ = 1.0f;
    int priority_ = 0;

    int channels_ = 0;
    int rate_ = 0;
    int64_t length_ = 0;
    ALenum format_ = 0;
    bool registered_ = false;
};

}  // namespace

OutputStreamPtr makeBufferedSound(const std::shared_ptr<ALDevice>& device, const SampleSourcePtr& source)
{
    auto sound = std::make_shared<BufferedSound>(device);
    if (!sound->init(*source))
        return nullptr;
    return sound;
}

OutputStreamPtr makeStreamedSound(const std::shared_ptr<ALDevice>& device, const SampleSourcePtr& source)
{
    auto sound = std::make_shared<StreamedSound>(device, source);
    if (!sound->init())
        return nullptr;
    return sound;
}

}  // namespace snd
