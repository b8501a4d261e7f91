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

// Makes a source play its data as it is: no distance, direction or panning of
// its own, so volume is the only thing that shapes it.
bool makeSource(ALuint& source, int channels)
{
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        source = 0;
        PH_LOG(1) << "Audio: no free voice for another sound";
        return false;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    if (channels > 1 && alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alGetError();
    return true;
}

// A sound decoded completely into one OpenAL buffer when it is opened.
class BufferedSound : public ALSound {
public:
    explicit BufferedSound(std::shared_ptr<ALDevice> device) : device_(std::move(device)) {}

    bool init(SampleSource& source)
    {
        const int channels = source.getChannels();
        const ALenum format = formatForChannels(channels);
        if (format == 0 || format == -1) {
            PH_LOG(1) << "Audio: " << channels << " channels cannot be played";
            return false;
        }
        const int64_t length = source.getLength();
        if (length > limits::kMaxBufferedSoundSamples / channels) {
            PH_LOG(0) << "Audio: the sound " << named(source) << "is too long to be held in memory ("
                      << limits::beyondLimit(uint64_t(length) * channels, limits::kMaxBufferedSoundSamples, "samples")
                      << "); stream it instead";
            return false;
        }
        if (!makeSource(source_, channels))
            return false;
        // The header's length is a claim only: a damaged file ends early.
        const int64_t blockFrames =
            std::min(kDecodeBlockBytes / (channels * int64_t(sizeof(int16_t))), std::max<int64_t>(length, 0));
        std::vector<int16_t> block(static_cast<size_t>(blockFrames * channels));
        source.seek(0);
        int64_t frames = 0;
        while (frames < length) {
            const int64_t want = std::min(blockFrames, length - frames);
            const int64_t got = std::max<int64_t>(source.read(block.data(), want), 0);
            if (got > 0) {
                if (!queueBlock(format, block.data(), got * channels, source.getSampleRate())) {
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
        if (source_) {
            alSourceStop(source_);
            alDeleteSources(1, &source_);
            source_ = 0;
        }
        if (!buffers_.empty()) {
            alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
            buffers_.clear();
        }
        playing_ = false;
    }

    void play() override
    {
        refresh();
        if (!source_ || playing_)
            return;
        playing_ = true;
        alSourcePlay(source_);
    }

    void stop() override
    {
        refresh();
        if (!playing_)
            return;
        playing_ = false;
        alSourcePause(source_);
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
        if (source_)
            alSourcef(source_, AL_GAIN, volume_);
    }
    float getVolume() const override { return volume_; }

    int64_t getPosition() override
    {
        refresh();
        if (!source_)
            return 0;
        const ALint state = sourceState(source_);
        if (state != AL_PLAYING && state != AL_PAUSED)
            return pending_;  // OpenAL keeps an offset set now for the next play
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        return offset;
    }

    void setPosition(int64_t frame) override
    {
        if (!source_)
            return;
        refresh();
        frame = clampPosition(frame, length_);
        const ALint state = sourceState(source_);
        if (state != AL_PLAYING && state != AL_PAUSED)
            pending_ = frame;
        alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    }

    int64_t getLength() const override { return length_; }

private:
    // "\"path\" " for a source read from a file, nothing otherwise.
    static std::string named(const SampleSource& source)
    {
        const std::string path = source.getPath();
        return path.empty() ? path : "\"" + path + "\" ";
    }

    // Hands one block of samples to a new buffer at the end of the source's queue.
    bool queueBlock(ALenum format, const int16_t* samples, int64_t count, int rate)
    {
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            return false;
        buffers_.push_back(buffer);
        alBufferData(buffer, format, samples, static_cast<ALsizei>(count * sizeof(int16_t)), rate);
        alSourceQueueBuffers(source_, 1, &buffer);
        return alGetError() == AL_NO_ERROR;
    }

    // A sound that reached its end by itself is stopped and rewound, so the next
    // play starts it again.
    void refresh()
    {
        if (playing_ && source_ && sourceState(source_) == AL_STOPPED) {
            playing_ = false;
            alSourceRewind(source_);
            pending_ = 0;
        }
    }

    std::shared_ptr<ALDevice> device_;
    std::vector<ALuint> buffers_;  // queued on the source, in order
    ALuint source_ = 0;
    int64_t length_ = 0;
    int64_t pending_ = 0;  // position while the source is neither playing nor paused
    float volume_ = 1.0f;
    bool repeat_ = false;
    bool playing_ = false;
    bool registered_ = false;
};

// A sound decoded while it plays. The streaming thread owns the decoder and
// keeps the source's queue full; the main thread only changes state under the
// lock and never decodes. Each queued buffer remembers the source frame it
// starts at, so positions stay in source frames across loops.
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
        if (!makeSource(source_, channels_))
            return false;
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
        if (source_) {
            alSourceRewind(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
            source_ = 0;
        }
        if (buffers_[0]) {
            alDeleteBuffers(kStreamBuffers, buffers_);
            std::fill(std::begin(buffers_), std::end(buffers_), 0u);
        }
        queued_.clear();
        free_.clear();
        playing_ = false;
    }

    void play() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!source_ || playing_)
                return;
            playing_ = true;
            recoverIfStoppedLocked();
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
        if (source_)
            alSourcef(source_, AL_GAIN, volume_);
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
            if (!source_)
                return;
            refreshLocked();
            frame = clampPosition(frame, length_);
            if (frame == positionLocked())
                return;
            clearQueueLocked();
            decodePos_ = frame;
            eof_ = false;
            ++generation_;
        }
        device_->wake();
    }

    int64_t getLength() const override { return length_; }

    void service() override
    {
        int64_t start;
        uint64_t generation;
        bool repeat;
        int wanted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!source_)
                return;
            unqueueProcessedLocked();
            refreshLocked();
            recoverIfStoppedLocked();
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
        if (!source_ || generation != generation_)
            return;  // the main thread moved the sound meanwhile; decode again next pass
        unqueueProcessedLocked();
        recoverIfStoppedLocked();
        for (int i = 0; i < count && !free_.empty(); ++i) {
            const ALuint buffer = free_.back();
            free_.pop_back();
            alBufferData(buffer, format_, scratch_.data() + chunks[i].offset,
                         static_cast<ALsizei>(chunks[i].frames * channels_ * sizeof(int16_t)), rate_);
            alSourceQueueBuffers(source_, 1, &buffer);
            queued_.push_back({buffer, chunks[i].start, chunks[i].frames});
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
        if (!playing_ || queued_.empty())
            return;
        const ALint state = sourceState(source_);
        if (state == AL_INITIAL || state == AL_PAUSED)
            alSourcePlay(source_);
    }

    void clearQueueLocked()
    {
        alSourceRewind(source_);
        alSourcei(source_, AL_BUFFER, 0);
        for (const Queued& q : queued_)
            free_.push_back(q.buffer);
        queued_.clear();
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
        clearQueueLocked();
        decodePos_ = 0;
        eof_ = false;
        ++generation_;
        device_->wake();
    }

    int64_t positionLocked() const
    {
        if (queued_.empty() || !source_)
            return decodePos_;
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
    int64_t decoderAt_ = 0;  // streaming thread only
    std::vector<int16_t> scratch_;  // streaming thread only

    mutable std::mutex mutex_;  // guards everything below
    ALuint source_ = 0;
    ALuint buffers_[kStreamBuffers] = {};
    std::deque<Queued> queued_;
    std::vector<ALuint> free_;
    int64_t decodePos_ = 0;  // next frame to queue; the position when nothing is queued
    uint64_t generation_ = 0;  // bumped whenever the main thread moves the sound
    bool eof_ = false;
    bool playing_ = false;
    bool repeat_ = false;
    float volume_ = 1.0f;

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
