// Each small file that declares enormous content ends with an error line that
// names it and says why, and costs at most 64 MiB of heap more than before it
// was read. Time is bounded by the work that is refused: nothing is decoded,
// inflated or drawn beyond the limits.
#include "OversizedFiles.h"

#include "foundation/InputLimits.h"
#include "foundation/ZipArchive.h"
#include "platform/audio/AudioDevice.h"
#include "render/ParticleEngine.h"
#include "render/ResourceCache.h"
#include "render/Sprite.h"
#include "support/AllocationMeter.h"
#include "support/RenderFixtures.h"
#include "system/services/res/ResourcePacks.h"
#include "video/src/Theora/TheoraVideoClip_Theora.h"
#include "video/src/TheoraDataSource.h"
#include "video/src/TheoraException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace test;

namespace {

const size_t kMaxExtraHeap = size_t(64) << 20;

// Checks the heap the work held at once, where the build can count it.
void ExpectHeapWithinLimit(const AllocationMeter& meter)
{
    if (!AllocationMeter::Available())
        return;
    EXPECT_LE(meter.PeakExtra(), kMaxExtraHeap) << "peak " << (meter.PeakExtra() >> 20) << " MiB";
}

}  // namespace

TEST(OversizedFiles, PicturesAreRefusedFromTheirHeader)
{
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"data/huge.bmp", BmpHeader(16384, 16384), "16384 x 16384 pixels exceed"},
        {"data/huge.jpg", JpegHeader(16384, 16384), "16384 x 16384 pixels exceed"},
        {"data/zeros.png", PngOfZeros(16384, 16384), "16384 x 16384 pixels exceed"},
        // The decoder would reserve the chunk's 736 MiB before reading it.
        {"data/claims.png", PngClaimingData(771751957), "chunk IDAT claims 771751957 bytes, the file has 21 left"},
    };
    EXPECT_EQ(cases[0].bytes.size(), 118u);
    EXPECT_EQ(cases[1].bytes.size(), 23u);
    EXPECT_LT(cases[2].bytes.size(), size_t(2) << 20);
    EXPECT_EQ(cases[3].bytes.size(), 62u);
    RenderEnv env;
    env.MakeDir("data");
    pr::ResourceCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        env.dir.write(c.file, c.bytes);
        LogCapture log(0);
        AllocationMeter meter;
        EXPECT_EQ(cache.GetTexture(c.file), nullptr);
        ExpectHeapWithinLimit(meter);
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        EXPECT_EQ(log.lines()[0].level, 0);
        EXPECT_NE(log.lines()[0].text.find(std::string("Picture ") + c.file), std::string::npos) << log.joined();
        EXPECT_NE(log.lines()[0].text.find(c.reason), std::string::npos) << log.joined();
    }
}

TEST(OversizedFiles, ADecodedPictureIsHeldOnce)
{
    // An uncompressed picture: the decoder's own output is all it needs, so a
    // second copy would show as twice the picture's bytes.
    RenderEnv env;
    const int side = 1024;
    std::string bmp = BmpHeader(side, side);
    bmp.resize(118 + side * side / 2, '\x11');  // 4 bits a pixel
    env.dir.write("big.bmp", bmp);
    AllocationMeter meter;
    pr::Texture* tex = pr::LoadTexture("big.bmp", "");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetWidth(), side);
    const size_t picture = size_t(side) * side * 4;
    if (AllocationMeter::Available()) {
        EXPECT_LT(meter.PeakExtra(), picture + picture / 2 + bmp.size());
    }
    tex->Release();
}

TEST(OversizedFiles, PackEntryOfAGibibyteIsRefusedBeforeInflating)
{
    TempDir dir;
    WriteZipOfZeros(dir.file("pack.zip"), "big.bin", uint64_t(1) << 30);
    svc::ResourcePacks packs(dir.path());
    ASSERT_TRUE(packs.attach("pack.zip", nullptr));
    {
        LogCapture log(0);
        AllocationMeter meter;
        uint32_t size = 0;
        EXPECT_EQ(packs.load("big.bin", &size), nullptr);
        ExpectHeapWithinLimit(meter);
        EXPECT_EQ(packs.lastError(), "Can't load resource: big.bin");
        ASSERT_EQ(log.lines().size(), 1u) << log.joined();
        EXPECT_NE(log.lines()[0].text.find("big.bin"), std::string::npos);
        EXPECT_NE(log.lines()[0].text.find(dir.file("pack.zip")), std::string::npos) << log.joined();
        EXPECT_NE(log.lines()[0].text.find("1073741824 bytes, beyond the limit"), std::string::npos) << log.joined();
    }
    // The same archive mounted as the file system's.
    ph::ArchiveHandle zip = ph::openArchiveFile(dir.file("pack.zip"));
    ASSERT_NE(zip, nullptr);
    LogCapture log(0);
    AllocationMeter meter;
    EXPECT_EQ(ph::readArchiveEntry("", zip, "big.bin"), nullptr);
    ExpectHeapWithinLimit(meter);
    EXPECT_EQ(log.count("big.bin not read: 1073741824 bytes, beyond the limit"), 1) << log.joined();
    ph::closeArchiveHandle(zip);
}

TEST(OversizedFiles, ParticleRecordIsClampedAndItsFramesBounded)
{
    RenderEnv env;
    // emission 33,554,492 a second and sizes of 80 to 160 times a 16-pixel sprite
    ParticleRecord r;
    r.I32(4, 33554492).F32(8, -1).F32(12, 1).F32(16, 2).F32(32, 10).F32(36, 20);
    r.F32(64, 80).F32(68, 160).F32(72, 0.5f).F32(88 + 12, 1).F32(104 + 12, 1);
    env.dir.write("fx.psi", r.Bytes());
    pr::Sprite sprite(nullptr, 0, 0, 16, 16);
    LogCapture log(0);
    pr::ParticleEngine engine("fx.psi", &sprite);
    EXPECT_EQ(log.count("Particle effect fx.psi has values no effect uses; clamped: emission 33554492 -> 1000, "
                        "size start 80 -> 8, size end 160 -> 8"),
              1)
        << log.joined();
    engine.Fire();
    // Ten seconds of frames: the work of each is bounded by the pixels its
    // quads cover, whatever the record asked for.
    double most = 0;
    for (int frame = 0; frame < 500; ++frame) {
        engine.Update(0.02f);
        env.system->quads.clear();
        engine.Render();
        double pixels = 0;
        for (const hgeQuad& q : env.system->quads)
            pixels += std::fabs((q.v[2].x - q.v[0].x) * (q.v[2].y - q.v[0].y));
        most = std::max(most, pixels);
    }
    EXPECT_EQ(engine.GetParticlesAlive(), int(pr::ParticleEngine::kMaxParticles));
    EXPECT_GT(most, limits::kMaxParticlePixelsPerFrame / 2);
    EXPECT_LE(most, limits::kMaxParticlePixelsPerFrame);
    EXPECT_EQ(log.count("asks for more than"), 1) << log.joined();
}

namespace {

// A decoder whose header claims far more frames than it delivers.
class ClaimingSource : public snd::SampleSource {
public:
    ClaimingSource(int64_t claimed, int64_t real) : claimed_(claimed), left_(real) {}
    int getChannels() const override { return 2; }
    int getSampleRate() const override { return 44100; }
    int64_t getLength() const override { return claimed_; }
    int64_t read(int16_t* out, int64_t frames) override
    {
        const int64_t n = std::min(frames, left_);
        std::fill(out, out + n * 2, int16_t(1000));
        left_ -= n;
        return n;
    }
    bool seek(int64_t) override { return true; }

private:
    int64_t claimed_, left_;
};

}  // namespace

TEST(OversizedFiles, SoundHeaderClaimsAreNotAllocated)
{
    snd::DevicePtr device = snd::OpenDevice(nullptr, nullptr);
    if (!device)
        GTEST_SKIP() << "no audio device (ALSOFT_DRIVERS=null gives one)";
    {
        // Within the limit but false: memory follows the 4,410 frames that
        // come (17 KiB), not the 64 MiB the header claims.
        AllocationMeter meter;
        snd::OutputStreamPtr sound =
            device->openSound(std::make_shared<ClaimingSource>(limits::kMaxBufferedSoundSamples / 2, 4410), false);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->getLength(), 4410);
        if (AllocationMeter::Available()) {
            EXPECT_LT(meter.PeakExtra(), size_t(8) << 20);
        }
    }
    // Beyond it (a damaged header of 2^27 frames): refused before decoding.
    LogCapture log(0);
    AllocationMeter meter;
    EXPECT_EQ(device->openSound(std::make_shared<ClaimingSource>(int64_t(1) << 27, 4410), false), nullptr);
    ExpectHeapWithinLimit(meter);
    EXPECT_EQ(log.count("too long to be held in memory (268435456 samples, beyond the limit"), 1) << log.joined();
    device->close();
}

TEST(OversizedFiles, MovieHeaderBeyondTheFrameLimitIsRefused)
{
    // A 16x16 movie whose identification header claims 4096x4096 frames.
    AllocationMeter meter;
    std::unique_ptr<TheoraDataSource> source(
        new TheoraMemoryFileDataSource(std::string(VIDEO_FIXTURE_DIR) + "huge_frame.ogv"));
    TheoraVideoClip_Theora clip(source.get(), TH_BGRX, 10, false);
    try {
        clip.openStream(source.release());
        ADD_FAILURE() << "opened";
    } catch (const _TheoraGenericException& e) {
        const char* refusal = "huge_frame.ogv refused: frame 4096 x 4096 is 16777216 pixels, beyond the limit";
        EXPECT_NE(e.getErrorText().find(refusal), std::string::npos)
            << e.getErrorText();
    }
    EXPECT_FALSE(clip.hasVideoStream());
    ExpectHeapWithinLimit(meter);
}
