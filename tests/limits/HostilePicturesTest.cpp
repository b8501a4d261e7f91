// Picture and font files built to crash or hang the picture decoder, or to
// cost far more than they hold, each loaded the way a game loads it. Each case
// runs in a child process of its own, so a crash or a hang of the decoder
// fails that case (saying which) instead of ending the run. Each must end
// refused with a WARN or ERROR line naming the file and the reason, before
// anything the size of its picture is allocated, within 1 s.
#include "HostilePictures.h"
#include "LoadInChild.h"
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
void ExpectRefusedCheaply(const LoadReport& report, size_t fileBytes)
{
    if (!AllocationMeter::Available())
        return;
    EXPECT_LE(report.peakHeap, fileBytes + kMiB) << "peak " << (report.peakHeap >> 20) << " MiB";
    EXPECT_LE(report.seconds, 1.0);
}

struct PictureCase {
    const char* file;
    const char* what;
    std::function<std::string()> bytes;
    const char* reason;  // part of the refusal line
};

// One file for each way a picture broke the decoder, the worst first.
const PictureCase kPictures[] = {
    {"pgm16-header.pgm", "a 19-byte 16-bit PGM declaring 4096 x 4096: a crash",
     [] { return Pnm(1, 4096, 4096, 65535, false); }, "a maximum sample value of 65535 (only 1 to 255 are read)"},
    {"pgm16-1024.pgm", "a whole 16-bit PGM of 1024 x 1024: a crash", [] { return Pnm(1, 1024, 1024, 65535, true); },
     "a maximum sample value of 65535"},
    {"hdr-runs-cut.hdr", "a 50-byte Radiance HDR whose runs end early: a hang", [] { return RadianceHdr(8, 2, 5); },
     "the file ends before its picture, in row 0"},
    {"hdr-zero-run.hdr", "a Radiance HDR with a run of length zero: a hang",
     [] {
         std::string hdr = RadianceHdr(8, 2);
         hdr[hdr.find(std::string("\x02\x02\x00\x08", 4)) + 4] = '\0';
         return hdr;
     },
     "a run of length zero in row 0, which the decoder never leaves"},
    {"pgm16-64.pgm", "a 16-bit PGM of 64 x 64: read past the decoder's buffer",
     [] { return Pnm(1, 64, 64, 65535, true); }, "a maximum sample value of 65535"},
    {"pgm-maximum.pgm", "a PGM whose maximum is 4294967295", [] { return Pnm(1, 4, 3, 4294967295u, true); },
     "a maximum sample value of 4294967295"},
    {"png-inflates-600mib.png", "a 1 x 1 PNG whose data inflates to 600 MiB",
     [] { return PngOfZerosAs(1, 1, 8, 6, uint64_t(600) << 20); },
     "its image data inflates to more than the 5 bytes its 1 x 1 pixels need"},
    {"png-empty-blocks.png", "a 1 x 1 PNG of 800,000 empty deflate blocks",
     [] { return PngWithEmptyBlocks(1, 1, 800000); }, "its image data is cut into more than 66 deflate blocks"},
    {"jpeg-no-scan.jpg", "a 136-byte progressive JPEG of 4096 x 4096 without a scan",
     [] { return ProgressiveJpeg(4096, 4096, 3, 0); },
     "the file ends before its picture: its 786432 blocks need at least 98304 bytes of coded data, 0 are there"},
    {"jpeg-40000-scans.jpg", "a progressive JPEG of 2048 x 2048 with 40,000 scans",
     [] { return ProgressiveJpeg(2048, 2048, 1, 40000); }, "more than 64 scans"},
    {"png16-4096.png", "a 16-bit PNG of 4096 x 4096, decoded at 16 bits first",
     [] { return PngOfZerosAs(4096, 4096, 16, 6); },
     "decoding this PNG picture would hold 268439552 bytes, beyond the limit of 152043520 at once"},
    {"hdr-4096.hdr", "a Radiance HDR of 4096 x 4096, decoded as floats first", [] { return RadianceHdr(4096, 4096); },
     "decoding this Radiance HDR picture would hold 335560704 bytes, beyond the limit of 152043520 at once"},
    {"tga-no-pixels.tga", "an 18-byte TGA declaring 4096 x 4096", [] { return TgaHeader(4096, 4096); },
     "the file ends before its picture: its pixel data needs 67108864 bytes, 0 are there"},
    {"bmp-no-pixels.bmp", "a 118-byte BMP declaring 4096 x 4096", [] { return BmpHeader(4096, 4096); },
     "the file ends before its picture: its pixel data needs 8388608 bytes, 0 are there"},
    {"gif-no-pixels.gif", "a 32-byte GIF declaring 4096 x 4096", [] { return GifHeader(4096, 4096); },
     "the file ends before its picture: its first frame's data gives 0 of its 16777216 pixels"},
    {"psd-no-pixels.psd", "a 40-byte PSD declaring 4096 x 4096", [] { return PsdHeader(4096, 4096); },
     "the file ends before its picture: its pixel data needs 50331648 bytes, 0 are there"},
    {"pic-no-pixels.pic", "a 109-byte PIC declaring 4096 x 4096", [] { return PicHeader(4096, 4096); },
     "the file ends before its picture, inside its packets"},
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.file; }

class HostilePicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(HostilePicture, IsRefusedWithItsReasonBeforeDecoding)
{
    const PictureCase& c = GetParam();
    RenderEnv env;
    const std::string bytes = c.bytes();
    env.dir.write(c.file, bytes);
    const LoadReport report = LoadInChild(
        [&] {
            pr::Texture* tex = pr::LoadTexture(c.file, "");
            if (tex)
                tex->Release();
            return tex != nullptr;
        },
        20);
    ASSERT_TRUE(report.finished) << c.what << ": " << report.Describe();
    EXPECT_FALSE(report.loaded) << c.what;
    EXPECT_TRUE(report.Said(std::string("Picture ") + c.file + " not loaded: " + c.reason))
        << c.what << "\n" << ::testing::PrintToString(report.complaints);
    ExpectRefusedCheaply(report, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Limits, HostilePicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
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
        const LoadReport report = LoadInChild(
            [&] {
                uint32_t size = 0;
                void* data = packs.load(name.c_str(), &size);
                svc::ResourcePacks::free(data);
                return data != nullptr;
            },
            10);
        ASSERT_TRUE(report.finished) << report.Describe();
        EXPECT_FALSE(report.loaded);
        EXPECT_TRUE(report.Said("File " + name + " not read: not a regular file"))
            << ::testing::PrintToString(report.complaints);
    }
}
