#include "platform/audio/AudioDevice.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include <sndfile.h>
#include <unistd.h>

namespace snd {
namespace {

// Rates OpenAL accepts for a buffer; anything else is a broken header.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// Owns one libsndfile handle and the descriptor it reads.
class SndFileSource : public SampleSource {
public:
    SndFileSource(SNDFILE* file, int fd, const SF_INFO& info, std::string path)
        : file_(file), fd_(fd), info_(info), path_(std::move(path))
    {
    }
    ~SndFileSource() override
    {
        sf_close(file_);
        ::close(fd_);
    }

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
    std::string getPath() const override { return path_; }

private:
    SNDFILE* file_;
    int fd_;
    SF_INFO info_;
    std::string path_;
};

}  // namespace

SampleSourcePtr OpenSampleSource(const std::string& path)
{
    std::string why;
    const int fd = ph::openRegularFile(path, &why);
    if (fd < 0) {
        // A file that is there but cannot be read is an error; a missing one is not.
        PH_LOG(why == ph::kFileNotFound ? 1 : 0) << "Cannot open sound file \"" << path << "\": " << why;
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        PH_LOG(0) << "Cannot open sound file \"" << path << "\": " << sf_strerror(nullptr);
        ::close(fd);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate || info.frames <= 0) {
        PH_LOG(0) << "Sound file \"" << path << "\" has an unusable format (" << info.channels
                  << " channels, " << info.samplerate << " Hz, " << info.frames << " frames)";
        sf_close(file);
        ::close(fd);
        return nullptr;
    }
    // Float files are read as 16-bit; clip instead of wrapping samples beyond full scale.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::make_shared<SndFileSource>(file, fd, info, path);
}

}  // namespace snd
