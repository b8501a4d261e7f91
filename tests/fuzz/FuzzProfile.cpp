#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "foundation/FileSystem.h"
#include "foundation/Profile.h"

namespace {

// Records read until one is incomplete, at most `limit`; the count read.
int ReadRecords(ph::IInputStream* in, int limit, bool pairs)
{
    ph::string name;
    int count = 0;
    for (; count < limit && !in->eof(); ++count) {
        if (!ph::readString(in, name))
            break;
        if (pairs)
            ph::readNumber(in);
    }
    return count;
}

}  // namespace

// The input as a save profile opened through the file system: its trailer is
// tested, then it is read as name-value pairs and again as plain strings and
// numbers, since records carry no tags and a script decides what comes next.
int FuzzProfile(const uint8_t* data, size_t size)
{
    fuzz::WriteScratchFile(fuzz::input::kProfile, data, size);
    ph::IInputStream* in = ph::FileSystem::instance()->openForReading(fuzz::input::kProfile);
    if (!in)
        return 0;
    in->testCheckSum();
    if (ReadRecords(in, 256, true) > 0)
        fuzz::NoteParsed();
    in->seek(0);
    ReadRecords(in, 256, false);
    in->seek(0);
    for (int i = 0; i < 64 && !in->eof(); ++i)
        ph::readNumber(in);
    in->testCheckSum();
    in->Release();
    return 0;
}
