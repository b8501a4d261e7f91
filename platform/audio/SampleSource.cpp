#include "platform/audio/AudioDevice.h"
#include "foundation/Log.h"
#include <sndfile.h>
#include <unistd.h>

namespace snd {
namespace {

// Rates OpenAL accepts for a buffer; anything else is a broken header.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// Owns one libsndfile handle.
class SndFileSource : public SampleSource {
public:
    SndFileSource(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
    ~SndFileSource() override { sf_close(file_); }

    int getChannels() const override { return info_.channels; }
    int getSampleRate() const override { return info_.samplerate; }
    int64_t getLength() const override { return info_.frames; }

    int64_t read(int16_t* out, int64_t frames) override
    {
        int64_t done = 0;
        // Some decoders hand out less than asked before the end; keep going until
        // the file says nothing more.
        while (done < frames) {
            sf_count_t n = sf_readf_short(file_, out + done * info_.channels, frames - done);
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    bool seek(int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) == frame; }

private:
    SNDFILE* file_;
    SF_INFO info_;
};

}  // namespace

SampleSourcePtr OpenSampleSource(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // A file that is there but refused by the decoder is an error; a missing one is not.
        const int level = ::access(path.c_str(), F_OK) == 0 ? 0 : 1;
        PH_LOG(level) << "Cannot open sound file \"" << path << "\": " << sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate || info.frames <= 0) {
        PH_LOG(0) << "Sound file \"" << path << "\" has an unusable format (" << info.channels
                  << " channels, " << info.samplerate << " Hz, " << info.frames << " frames)";
        sf_close(file);
        return nullptr;
    }
    // Float files are read as 16-bit; clip instead of wrapping samples beyond full scale.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::make_shared<SndFileSource>(file, info);
}

}  // namespace snd
