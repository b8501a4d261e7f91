#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundFileCheck.h"
#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace snd {
namespace {

// Rates OpenAL accepts for a buffer; anything else is a broken header.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// A length no file states: libsndfile's "unknown" (SF_COUNT_MAX), or one whose
// samples would not fit a 64-bit count.
constexpr sf_count_t kUnstatedLength = SF_COUNT_MAX / kMaxChannels;

// The bytes libsndfile is shown: the first `size` bytes of a descriptor it
// never sees, read with positioned reads. libsndfile closes a descriptor it
// was given when it refuses a file (Debian's 1.2.0 does, whatever close_desc
// says), and a second close here would then close whatever took the number
// meanwhile, the log first of all. Through these callbacks the descriptor has
// one owner on every path.
struct FileView {
    int fd = -1;
    sf_count_t size = 0;
    sf_count_t position = 0;

    static sf_count_t length(void* self) { return static_cast<FileView*>(self)->size; }
    static sf_count_t tell(void* self) { return static_cast<FileView*>(self)->position; }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        FileView& v = *static_cast<FileView*>(self);
        const sf_count_t base = whence == SEEK_CUR ? v.position : whence == SEEK_END ? v.size : 0;
        if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > SF_COUNT_MAX - base))
            return -1;
        v.position = base + offset;
        return v.position;
    }

    static sf_count_t read(void* out, sf_count_t count, void* self)
    {
        FileView& v = *static_cast<FileView*>(self);
        sf_count_t done = 0;
        while (done < count && v.position < v.size) {
            const sf_count_t want = std::min(count - done, v.size - v.position);
            const ssize_t n = ::pread(v.fd, static_cast<char*>(out) + done, size_t(want), off_t(v.position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
            v.position += n;
        }
        return done;
    }
};

SF_VIRTUAL_IO gFileViewIo = {FileView::length, FileView::seek, FileView::read, FileView::write, FileView::tell};

// Owns one libsndfile handle and the descriptor it reads.
class SndFileSource : public SampleSource {
public:
    SndFileSource(std::unique_ptr<FileView> view, std::string path) : view_(std::move(view)), path_(std::move(path)) {}
    ~SndFileSource() override
    {
        if (file_)
            sf_close(file_);
        ::close(view_->fd);
    }
    SndFileSource(const SndFileSource&) = delete;
    SndFileSource& operator=(const SndFileSource&) = delete;

    // Opens the view with libsndfile; false, with the reason, when it refuses.
    bool open(std::string& reason)
    {
        file_ = sf_open_virtual(&gFileViewIo, SFM_READ, &info_, view_.get());
        if (!file_)
            reason = sf_strerror(nullptr);
        return file_ != nullptr;
    }

    const SF_INFO& info() const { return info_; }

    // Float files are read as 16-bit; clip instead of wrapping samples beyond full scale.
    void clipFloatSamples() { sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE); }

    // Decodes the file to its end to find a length it does not state, up to
    // `most` frames; false when more are there.
    bool countFrames(int64_t most)
    {
        std::vector<int16_t> block(size_t(8192) * info_.channels);
        int64_t frames = 0;
        for (;;) {
            const sf_count_t n = sf_readf_short(file_, block.data(), 8192);
            if (n <= 0)
                break;
            frames += n;
            if (frames > most)
                return false;
        }
        info_.frames = frames;
        return sf_seek(file_, 0, SEEK_SET) == 0;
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
    std::unique_ptr<FileView> view_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    std::string path_;
};

void refuse(const std::string& path, const std::string& reason)
{
    PH_LOG(0) << "Cannot open sound file \"" << path << "\": " << reason;
}

}  // namespace

SampleSourcePtr OpenSampleSource(const std::string& path)
{
    std::string why;
    auto view = std::make_unique<FileView>();
    view->fd = ph::openRegularFile(path, &why);
    if (view->fd < 0) {
        refuse(path, why);
        return nullptr;
    }
    struct stat st;
    SoundFileLayout layout;
    if (::fstat(view->fd, &st) == 0)
        layout = checkSoundFile(view->fd, uint64_t(st.st_size));
    else
        layout.problem = "its size cannot be told";
    if (!layout.problem.empty()) {
        refuse(path, layout.problem);
        ::close(view->fd);
        return nullptr;
    }
    if (!layout.rest.empty()) {
        PH_LOG(1) << "Sound file \"" << path << "\": not played from byte " << layout.playable << " on ("
                  << uint64_t(st.st_size) - layout.playable << " bytes): " << layout.rest;
    }
    view->size = sf_count_t(layout.playable);
    auto source = std::make_shared<SndFileSource>(std::move(view), path);
    if (!source->open(why)) {
        refuse(path, why);
        return nullptr;
    }
    const SF_INFO& info = source->info();
    const bool usable = info.channels >= 1 && info.channels <= kMaxChannels && info.samplerate >= kMinRate &&
                        info.samplerate <= kMaxRate;
    if (usable && info.frames >= kUnstatedLength) {
        // Read to the end, within what a buffered sound may hold.
        const int64_t most = limits::kMaxBufferedSoundSamples / info.channels;
        if (!source->countFrames(most)) {
            refuse(path, "its length is unknown or cannot be true, and it holds more than " + std::to_string(most) +
                             " frames, the most decoded to find it");
            return nullptr;
        }
    }
    if (!usable || info.frames <= 0) {
        PH_LOG(0) << "Sound file \"" << path << "\" has an unusable format (" << info.channels << " channels, "
                  << info.samplerate << " Hz, "
                  << (info.frames >= kUnstatedLength ? std::string("unknown") : std::to_string(info.frames))
                  << " frames)";
        return nullptr;
    }
    source->clipFloatSamples();
    return source;
}

}  // namespace snd
