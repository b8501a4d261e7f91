#pragma once
#include "foundation/Pointer.h"
#include "foundation/Streams.h"
#include "foundation/String.h"

#include <cstdint>
#include <string>

namespace ph {

// Why a save of `size` bytes would not be read back ("<size> bytes, beyond the
// limit of <limit>", the limit on saves of InputLimits.h); empty when it would.
// The writer of saves asks it too, so that no save it commits is refused.
std::string profileRefusal(uint64_t size);

// A save profile opened for reading by a script (records: Profile.h). Saves
// are untrusted (downloaded, edited), and records carry no tags: a script reads
// what it wrote, so a damaged count makes it read past the data. A record that
// is not there whole gives the value of a missing record ("" or 0), and the
// first one names the save in a warning. Owns its file stream.
class ProfileReader : public IInputStream {
public:
    // The profile at `path` (absolute) through the file system. Null after the
    // file system's error line when there is no regular file there, or after
    // "Profile <path> not read: <size>, beyond the limit ..." when it holds more
    // than the limit on saves (InputLimits.h). Comes with one reference.
    static ProfileReader* open(const ph::string& path);

    // The next number record; 0 when fewer than 4 bytes are left.
    float readNumber();
    // The next string record (up to its first zero byte); "" when its length or
    // body is not all there.
    ph::string readString();

    // The file's, unchanged.
    uint32_t read(void* buffer, uint32_t count) override { return file_->read(buffer, count); }
    uint32_t size() override { return file_->size(); }
    bool seek(uint32_t position) override { return file_->seek(position); }
    const char* data() override { return file_->data(); }
    uint32_t tell() override { return file_->tell(); }
    bool eof() override { return file_->eof(); }

private:
    ProfileReader(IInputStream* file, const ph::string& path);
    // The first problem only: the reads after it follow from it.
    void warnOnce(const std::string& problem);

    Pointer<IInputStream> file_;
    ph::string path_;
    bool warned_ = false;
};

}  // namespace ph
