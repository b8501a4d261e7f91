// Picture and font files built to crash or hang the picture decoder, or to
// cost far more than they hold, each loaded the way a game loads it. Each case
// runs in a child process of its own, so a crash or a hang of the decoder
// fails that case (saying which) instead of ending the run. Each must end
// refused with a WARN or ERROR line naming the file and the reason, before
// anything the size of its picture is allocated, within 1 s.
#include "HostilePictures.h"
#include "RunApart.h"
#include "OversizedFiles.h"
#include "PictureSamples.h"

#include "foundation/InputLimits.h"
#include "render/Texture.h"
#include "system/TextureService.h"
#include "system/picture/PictureCheck.h"
#include "system/services/res/ResourcePacks.h"
#include "support/AllocationMeter.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include <sys/stat.h>

using namespace test;

namespace {

const size_t kMiB = size_t(1) << 20;

// Where the meter counts, a refused file never costs the heap its picture
// would: at most the file itself (read whole) and 1 MiB of checking.
void ExpectRefusedCheaply(const ApartRun& report, size_t fileBytes)
{
    if (!AllocationMeter::Available())
        return;
    EXPECT_LE(report.peakHeap, fileBytes + kMiB) << "peak " << (report.peakHeap >> 20) << " MiB";
    EXPECT_LE(report.seconds, 1.0);
}

class HostilePicture : public ::testing::TestWithParam<HostilePictureFile> {};

TEST_P(HostilePicture, IsRefusedWithItsReasonBeforeDecoding)
{
    const HostilePictureFile& c = GetParam();
    RenderEnv env;
    const std::string bytes = c.bytes();
    env.dir.write(c.file, bytes);
    const ApartRun report = RunApart(
        [&] {
            pr::Texture* tex = pr::LoadTexture(c.file, "");
            if (tex)
                tex->Release();
            return std::string(tex ? "loaded" : "");
        },
        20);
    ASSERT_EQ(report.ended, "") << c.what;
    EXPECT_EQ(report.result, "") << c.what;
    EXPECT_TRUE(report.Logged("Picture " + c.file + " not loaded: " + c.reason))
        << c.what << "\n" << report.LogText();
    ExpectRefusedCheaply(report, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Limits, HostilePicture, ::testing::ValuesIn(HostilePictureFiles()),
                         [](const ::testing::TestParamInfo<HostilePictureFile>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace

// The memory the check says a decoding holds is what the decoder really
// holds at most, for every format and variant: the limit on it is a limit on
// the heap. (The check's own scratch, a PNG's inflating, is smaller than
// these pictures and freed before the decoder runs.)
TEST(PictureDecoding, HoldsNoMoreThanItsCheckSays)
{
    if (!AllocationMeter::Available())
        GTEST_SKIP() << "no heap meter in this build";
    for (const PictureSample& sample : PictureSamples(320, 240)) {
        SCOPED_TRACE(sample.name);
        const auto* bytes = reinterpret_cast<const uint8_t*>(sample.bytes.data());
        const picture::Verdict verdict =
            picture::CheckDecoding(bytes, sample.bytes.size(), picture::ReadHeader(bytes, sample.bytes.size()));
        ASSERT_EQ(verdict.problem, "");
        std::string reason;
        AllocationMeter meter;
        GfxTexture* tex = TextureService::Instance().Load(bytes, sample.bytes.size(), false, &reason);
        const size_t peak = meter.PeakExtra();
        ASSERT_NE(tex, nullptr) << reason;
        TextureService::Instance().Free(tex);
        // Within the allocator's rounding: an upper bound, and not one that
        // refuses pictures the decoder could afford.
        EXPECT_LE(peak, verdict.decodeBytes + 64 * 1024);
        EXPECT_LE(verdict.decodeBytes, peak + 64 * 1024);
    }
}

// A picture at the budget (an 8-bit PNG of 4096 x 4096) is decoded, holding
// what InputLimits.h says at most.
TEST(PictureDecoding, APictureAtTheBudgetLoads)
{
    const std::string png = PngOfZerosAs(4096, 4096, 8, 6);
    AllocationMeter meter;
    std::string reason;
    GfxTexture* tex = TextureService::Instance().Load(png.data(), png.size(), false, &reason);
    ASSERT_NE(tex, nullptr) << reason;
    EXPECT_EQ(tex->imageWidth, 4096);
    TextureService::Instance().Free(tex);
    if (AllocationMeter::Available()) {
        EXPECT_LE(meter.PeakExtra(), limits::kMaxPictureDecodeBytes);
    }
}

// A PNG may split its image data into any number of chunks, empty ones too:
// its check keeps nothing for each, so a 1 x 1 picture of a million chunks
// costs what the decoder itself holds.
TEST(PictureDecoding, ManyImageDataChunksCostTheCheckNoMemoryEach)
{
    if (!AllocationMeter::Available())
        GTEST_SKIP() << "no heap meter in this build";
    const std::string whole = PngOfZerosAs(1, 1, 8, 6);
    const size_t iend = whole.size() - 12;
    std::string png = whole.substr(0, iend);
    // The decoder does not check the CRCs: zeros do.
    const std::string empty("\0\0\0\0IDAT\0\0\0\0", 12);
    for (int i = 0; i < 1000000; ++i)
        png += empty;
    png += whole.substr(iend);
    AllocationMeter meter;
    std::string reason;
    GfxTexture* tex = TextureService::Instance().Load(png.data(), png.size(), false, &reason);
    const size_t peak = meter.PeakExtra();
    ASSERT_NE(tex, nullptr) << reason;
    TextureService::Instance().Free(tex);
    EXPECT_LE(peak, size_t(1) << 20) << "peak " << (peak >> 20) << " MiB";
}

// Pictures the system layer reads by name (Texture_Load) go through the
// resource reader: a name that is a FIFO, a device or a folder is refused
// aloud, and a FIFO never blocks the read.
TEST(PictureFiles, NamesOfNoRegularFileAreRefusedAloud)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0700), 0);
    svc::ResourcePacks packs(dir.path());
    for (const std::string& name : {dir.file("pipe.png"), dir.file("folder.png"), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        const ApartRun report = RunApart(
            [&] {
                uint32_t size = 0;
                void* data = packs.load(name.c_str(), &size);
                svc::ResourcePacks::free(data);
                return std::string(data ? "loaded" : "");
            },
            10);
        ASSERT_EQ(report.ended, "");
        EXPECT_EQ(report.result, "");
        EXPECT_TRUE(report.Logged("File " + name + " not read: not a regular file"))
            << report.LogText();
    }
}
