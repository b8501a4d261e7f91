/*
 * Turns a save file into a reader whose short or broken records come back as 0 or "" with one
 * warning for the whole reader. open() applies the size limit before it builds the reader. Each
 * record read then passes the reader itself to the free function of the same name, which pulls its
 * bytes through the stream methods.
 */
#include "foundation/ProfileReader.h"

#include "foundation/FileSystem.h"
#include "foundation/InputLimits.h"
#include "foundation/Log.h"
#include "foundation/Profile.h"

namespace ph {

std::string profileRefusal(uint64_t size)
{
    return size > limits::kMaxProfileBytes ? limits::beyondLimit(size, limits::kMaxProfileBytes) : std::string();
}

ProfileReader* ProfileReader::open(const ph::string& path)
{
    IInputStream* file = FileSystem::instance()->openForReading(path, true);
    if (!file)
        return nullptr;
    // Checked before anything is read: a script copies every record it reads,
    // so what a save may cost follows from its size.
    const std::string refusal = profileRefusal(file->size());
    if (!refusal.empty()) {
        PH_LOG(0) << "Profile " << path << " not read: " << refusal;
        file->Release();
        return nullptr;
    }
    auto* reader = new ProfileReader(file, path);
    // Drops the reference from opening; file_ keeps the stream alive from here on.
    file->Release();
    return reader;
}

ProfileReader::ProfileReader(IInputStream* file, const ph::string& path) : file_(file), path_(path) {}

float ProfileReader::readNumber()
{
    // Taken before the read moves the position, so the warning tells where the record starts: with
    // 2 bytes left at byte 10 it says that a number at byte 10 needs 4.
    const uint32_t at = tell();
    const uint32_t left = bytesLeft(this);
    if (left < 4) {
        warnOnce("a number at byte " + std::to_string(at) + " needs 4 bytes, " + std::to_string(left) +
                 " are left");
    }
    return ph::readNumber(this);
}

ph::string ProfileReader::readString()
{
    ph::string text;
    std::string problem;
    if (!ph::readString(this, text, &problem))
        warnOnce(problem);
    return text;
}

void ProfileReader::warnOnce(const std::string& problem)
{
    if (warned_)
        return;
    warned_ = true;
    PH_LOG(1) << "Profile " << path_ << " read past its data: " << problem << "; such records read as \"\" or 0";
}

}  // namespace ph
