#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "foundation/Profile.h"
#include "foundation/ProfileReader.h"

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

// As the demo's profile.lua reads its save: a magic string, a count, then
// names up to the first empty one (which is also what a record past the end
// reads as), through the reader scripts get.
void ReadAsTheDemo(ph::ProfileReader* in)
{
    if (in->readString() != "VEYL-DEMO")
        return;
    const double count = in->readNumber();
    for (double i = 1; i <= count; ++i) {
        if (in->readString().empty())
            break;
    }
}

}  // namespace

// The input as a save profile opened as scripts open it: its trailer is
// tested, then it is read as the demo reads its save, as name-value pairs and
// again as plain strings and numbers, since records carry no tags and a script
// decides what comes next.
int FuzzProfile(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile(fuzz::input::kProfile, data, size);
    ph::ProfileReader* in = ph::ProfileReader::open(path);
    if (!in)
        return 0;
    in->testCheckSum();
    ReadAsTheDemo(in);
    in->seek(0);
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
