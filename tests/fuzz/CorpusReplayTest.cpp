// Every corpus file through its fuzz target, in the normal test run: the
// checked-in corpus (tests/fuzz/corpus/<target>/) and the files made at build
// time (samples from the fixture tools and the large cases, in
// <build>/tests/fuzz-cases/<target>/). A crash or a sanitizer report fails the
// run; the files the engine must refuse must also say so in the log.
#include "FuzzSupport.h"
#include "FuzzTargetTable.h"
#include "HostilePictures.h"
#include "HostileSounds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {
// Test names and failures show the target by its name.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

// Files the engine must refuse, or cut down to size: each ends with a line at
// WARN or ERROR that names the file (as the target writes it) and says why.
struct Refusal {
    const char* target;
    const char* file;
    const char* what;
    const char* reason;  // part of the logged line
};

const Refusal kRefusals[] = {
    {"picture", "bmp-16384-header.bmp", "a 118-byte BMP header of 16384 x 16384", "16384 x 16384 pixels exceed"},
    {"picture", "jpeg-16384-header.jpg", "a 23-byte JPEG claiming 16384 x 16384", "16384 x 16384 pixels exceed"},
    {"picture", "png-16384-zeros.png", "a 1 MB PNG of 16384 x 16384 zero pixels", "16384 x 16384 pixels exceed"},
    {"picture", "png-idat-771751957.png", "a 62-byte PNG whose data chunk claims 771,751,957 bytes",
     "chunk IDAT claims 771751957 bytes"},
    {"picture", "not-a-picture.png", "a PNG signature followed by text", "not loaded: "},
    {"zip_pack", "zip-1gib-zeros.zip", "a 1 MB pack holding one 1 GiB entry of zeros",
     "not read: 1073741824 bytes, beyond the limit"},
    {"zip_pack", "directory-extra-past-end.zip", "a 468-byte pack whose directory header claims far more than the directory holds",
     "of the central directory claims"},
    {"particle", "emission-33554492.psi", "an effect emitting 33,554,492 a second, sizes 80-160",
     "clamped: emission 33554492 -> 1000, size start 80 -> 8, size end 160 -> 8"},
    {"particle", "short.psi", "an effect record of 40 bytes", "not loaded: 40 bytes, a record has 128"},
    {"font", "broken.fnt", "a descriptor cut off inside its first element", "not loaded: "},
    {"sound", "silence-2p25.flac", "4 KB of FLAC silence that decodes to 2^25 samples",
     "too long to be held in memory (33554432 samples, beyond the limit"},
    {"theora", "trailing-zeros.ogv", "a movie followed by 100,000 zeros", ": no Ogg page in the "},
    {"theora", "packet-2mib.ogv", "a 16 x 16 movie whose first frame's packet is 2 MiB",
     ": Theora packet 4 is beyond the limit of 66560 bytes; the rest of the file is not read"},
    {"profile", "count-3e38.sav", "a 29-byte save whose count is 3e38, read as the demo reads it",
     "read past its data"},
    {"profile", "string-claims-4294967280.sav", "a save whose string claims 4,294,967,280 bytes",
     "claims 4294967280 bytes"},
    {"profile", "over-the-limit.sav", "a save one byte beyond the limit", "beyond the limit of 2097152"},
    {"string_table", "zero-byte.txt", "an escaped zero byte inside a value", "a zero byte at line 2"},
    {"font", "pages-listed-twice.fnt", "a descriptor listing page 0 twice and naming its picture for page 1 too",
     "page 0 is listed 2 times; only the last listing is loaded"},
};

std::vector<fs::path> CorpusFolders(const std::string& target)
{
    return {fs::path(VEYL_FUZZ_CORPUS_DIR) / target, fs::path(VEYL_FUZZ_CASES_DIR) / target};
}

// The pictures and sounds that once crashed, hung or bloated their decoders,
// with theirs.
const std::vector<Refusal>& BuiltRefusals()
{
    static const std::vector<Refusal> refusals = [] {
        std::vector<Refusal> all;
        for (const test::HostilePictureFile& f : test::HostilePictureFiles())
            all.push_back({"picture", f.file.c_str(), f.what.c_str(), f.reason.c_str()});
        for (const test::HostileSoundFile& f : test::HostileSoundFiles())
            if (!f.logged.empty())
                all.push_back({"sound", f.file.c_str(), f.what.c_str(), f.logged.c_str()});
        return all;
    }();
    return refusals;
}

const Refusal* FindRefusal(const std::string& target, const std::string& file)
{
    for (const Refusal& r : kRefusals)
        if (target == r.target && file == r.file)
            return &r;
    for (const Refusal& r : BuiltRefusals())
        if (target == r.target && file == r.file)
            return &r;
    return nullptr;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives back the system layer and the video manager once every target has run.
class ReleaseEngineAtEnd : public ::testing::Environment {
public:
    void TearDown() override { fuzz::ReleaseEngine(); }
};
const ::testing::Environment* const kReleaseAtEnd = ::testing::AddGlobalTestEnvironment(new ReleaseEngineAtEnd);

class CorpusReplay : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(CorpusReplay, EveryFileRunsAndEachRefusalIsLogged)
{
    const fuzz::Target& target = GetParam();
    std::vector<fs::path> files;
    for (const fs::path& folder : CorpusFolders(target.name)) {
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus for " << target.name;

    const std::string inputName = fs::path(target.input).filename().string();
    for (const fs::path& path : files) {
        const std::string label = std::string(target.name) + "/" + path.filename().string();
        const Refusal* refusal = FindRefusal(target.name, path.filename().string());
        // Named first, so a crash report follows the name of its file.
        std::printf("[ REPLAY   ] %s\n", label.c_str());
        std::fflush(stdout);
        const std::string bytes = ReadFile(path);
        test::LogCapture log(1);
        const int parsedBefore = fuzz::ParsedCount();
        target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int warnings = 0;
        bool refused = false;
        for (const test::LogCapture::Line& line : log.lines()) {
            warnings += line.level <= 1;
            refused |= refusal && line.level <= 1 && line.text.find(inputName) != std::string::npos &&
                       line.text.find(refusal->reason) != std::string::npos;
        }
        if (refusal) {
            EXPECT_TRUE(refused) << label << " (" << refusal->what << ") logged no warning or error naming "
                                 << inputName << " with \"" << refusal->reason << "\"; the log:\n"
                                 << log.joined();
        } else if (path.filename().string().rfind("sample", 0) == 0) {
            // A valid sample that is not taken, or warns, means the target no longer
            // reaches its parser the way the game does: fuzzing it would test nothing.
            EXPECT_GT(fuzz::ParsedCount(), parsedBefore) << label << " is a valid sample the engine did not take";
            EXPECT_EQ(warnings, 0) << label << " is a valid sample; the log:\n" << log.joined();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(fuzz::kTargets, fuzz::kTargets + fuzz::kTargetCount),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) { return std::string(info.param.name); });

TEST(CorpusReplayTable, EveryRefusalHasItsFile)
{
    std::vector<Refusal> all(std::begin(kRefusals), std::end(kRefusals));
    all.insert(all.end(), BuiltRefusals().begin(), BuiltRefusals().end());
    for (const Refusal& r : all) {
        bool found = false;
        for (const fs::path& folder : CorpusFolders(r.target))
            found |= fs::is_regular_file(folder / r.file);
        EXPECT_TRUE(found) << r.target << "/" << r.file << " is in no corpus folder";
    }
}

}  // namespace
