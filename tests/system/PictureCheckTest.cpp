// The checks made on a picture file before the decoder reads it
// (system/picture): whole pictures of every format and variant the decoder
// reads pass and decode at the size their header declares; cut short inside
// their pixel data they are refused with a reason; and each limit of the
// decoder's work holds at its edge.
#include "HostilePictures.h"
#include "OversizedFiles.h"
#include "PictureSamples.h"

#include "foundation/InputLimits.h"
#include "system/TextureService.h"
#include "system/picture/PictureCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace test;

namespace {

// The reason TextureService gives for the bytes; empty when they load.
std::string Refusal(const std::string& bytes, int* width = nullptr, int* height = nullptr)
{
    // Loads through the same service the program uses, so header check, decoding check and decoder
    // all run. Width and height are written only on success; a refused picture leaves the caller's
    // values as they were.
    std::string reason;
    GfxTexture* tex = TextureService::Instance().Load(bytes.data(), bytes.size(), false, &reason);
    if (tex) {
        if (width)
            *width = tex->imageWidth;
        if (height)
            *height = tex->imageHeight;
        // The sizes are read before this, since the texture is not to be used once it is freed.
        TextureService::Instance().Free(tex);
        return std::string();
    }
    // An empty string means loaded, so a refusal that came without a reason gets a text of its own
    // and cannot pass for success.
    return reason.empty() ? "refused without a reason" : reason;
}

// A Radiance HDR of 8 x 2 whose first row starts with a run of no bytes.
std::string ZeroRunHdr()
{
    std::string hdr = RadianceHdr(8, 2);
    // The explicit length 4 keeps the zero byte inside the search string; a plain literal would
    // end there. The new zero goes right behind the four bytes that open the first row, where its
    // first run count is read.
    hdr.insert(hdr.find(std::string("\x02\x02\x00\x08", 4)) + 4, 1, '\0');
    return hdr;
}

// The result points into the caller's string and is valid only as long as that string. A name
// without a dot comes back whole, since npos + 1 wraps to 0.
const char* Ending(const std::string& name) { return name.c_str() + name.rfind('.') + 1; }

picture::Format FormatOf(const std::string& name)
{
    const std::string ending = Ending(name);
    if (ending == "png") return picture::Format::kPng;
    if (ending == "jpg") return picture::Format::kJpeg;
    if (ending == "bmp") return picture::Format::kBmp;
    if (ending == "tga") return picture::Format::kTga;
    if (ending == "gif") return picture::Format::kGif;
    if (ending == "psd") return picture::Format::kPsd;
    if (ending == "pic") return picture::Format::kPic;
    if (ending == "hdr") return picture::Format::kHdr;
    return picture::Format::kPnm;
}

TEST(PictureCheck, WholePicturesOfEveryFormatPassAndDecode)
{
    // Neither 37 nor 21 is a multiple of 4 or 8, so padded rows and the partly filled 8 x 8 blocks
    // of a JPEG are covered too.
    for (const PictureSample& sample : PictureSamples(37, 21)) {
        SCOPED_TRACE(sample.name);
        const auto* bytes = reinterpret_cast<const uint8_t*>(sample.bytes.data());
        const picture::Header header = picture::ReadHeader(bytes, sample.bytes.size());
        EXPECT_EQ(header.format, FormatOf(sample.name));
        EXPECT_EQ(header.width, sample.width);
        EXPECT_EQ(header.height, sample.height);
        EXPECT_EQ(header.problem, "");
        const picture::Verdict verdict = picture::CheckDecoding(bytes, sample.bytes.size(), header);
        EXPECT_EQ(verdict.problem, "");
        // Only a lower bound, four bytes for each pixel: 37 x 21 gives 3108. The cast comes first
        // so that the product is formed in 64 bits.
        EXPECT_GE(verdict.decodeBytes, uint64_t(sample.width) * sample.height * 4);
        int w = 0, h = 0;
        EXPECT_EQ(Refusal(sample.bytes, &w, &h), "");
        EXPECT_EQ(w, sample.width);
        EXPECT_EQ(h, sample.height);
    }
}

TEST(PictureCheck, PicturesCutInsideTheirPixelDataAreRefused)
{
    for (const PictureSample& sample : PictureSamples(64, 48)) {
        for (double kept : {0.5, 0.8}) {
            SCOPED_TRACE(sample.name + " cut to " + std::to_string(kept));
            // Any reason will do here; the exact texts are checked by the limit cases below.
            EXPECT_NE(Refusal(sample.bytes.substr(0, size_t(sample.bytes.size() * kept))), "");
        }
    }
}

TEST(PictureCheck, TheDecodersWorkStopsAtItsLimits)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* refusal;  // empty: loads
    };
    // Limits come in pairs, the last value that loads and the first that is refused. The 1040
    // bytes are 16 rows of 65: one filter byte and 16 pixels of four 8-bit channels.
    const Case cases[] = {
        {"64 scans", ProgressiveJpeg(64, 64, 1, 64), ""},
        {"65 scans", ProgressiveJpeg(64, 64, 1, 65), "more than 64 scans"},
        {"66 deflate blocks for a 1 x 1 picture", PngWithEmptyBlocks(1, 1, 65), ""},
        {"67 deflate blocks", PngWithEmptyBlocks(1, 1, 66), "its image data is cut into more than 66 deflate blocks"},
        {"a PNG whose data is a byte short", PngOfZerosAs(16, 16, 8, 6, 16 * 65 - 1),
         "its image data holds 1039 of the 1040 bytes its pixels need"},
        {"a PNG whose data is a byte long", PngOfZerosAs(16, 16, 8, 6, 16 * 65 + 1),
         "its image data inflates to more than the 1040 bytes its 16 x 16 pixels need"},
        {"a PGM whose maximum is 0", Pnm(1, 4, 4, 0, true), "a maximum sample value of 0 (only 1 to 255 are read)"},
        {"a PGM whose maximum is 256", Pnm(1, 4, 4, 256, true), "a maximum sample value of 256"},
        {"a Radiance HDR of 4096 x 1", RadianceHdr(4096, 1), ""},
        {"a Radiance run of no bytes, which the decoder passes over", ZeroRunHdr(), ""},
        {"a 16-bit PNG beyond the decoding limit", PngOfZerosAs(3088, 3088, 16, 6),
         "decoding this PNG picture would hold 152574992 bytes, beyond the limit of 152043520 at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refusal = Refusal(c.bytes);
        // An empty text needs its own branch: find would locate it at position 0 of any refusal,
        // and the case would pass although the picture did not load.
        if (*c.refusal == 0)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
    // Just within the decoding limit (checked, not decoded: a second's work).
    const std::string within = PngOfZerosAs(3072, 3072, 16, 6);
    const auto* bytes = reinterpret_cast<const uint8_t*>(within.data());
    const picture::Verdict verdict =
        picture::CheckDecoding(bytes, within.size(), picture::ReadHeader(bytes, within.size()));
    EXPECT_EQ(verdict.problem, "");
    // 3072 x 3072 x 16 bytes, plus one filter byte for each of the 3072 rows. By the same sum 3088
    // x 3088 comes to the 152574992 bytes refused above.
    EXPECT_EQ(verdict.decodeBytes, 150998016u);
    EXPECT_LE(verdict.decodeBytes, limits::kMaxPictureDecodeBytes);
}

TEST(PictureCheck, JpegTableDefinitionsAreBounded)
{
    // 257 extra Huffman tables before the frame, each rebuilt by the decoder.
    std::string jpeg = ProgressiveJpeg(16, 16, 1, 1);
    const std::string table = std::string("\xFF\xC4\x00\x14\x10\x01", 6) + std::string(15, '\0') + "\xE0";
    std::string many = jpeg.substr(0, 2);
    // Adds as many tables as the limit allows, behind the two-byte marker that must open a JPEG.
    // The definitions the picture brings itself then take the count over the limit.
    for (int i = 0; i < limits::kMaxJpegTables; ++i)
        many += table;
    EXPECT_EQ(Refusal(many + jpeg.substr(2)), "more than 256 table definitions");
    // Taking three tables out again, from just behind the opening marker, leaves enough room for
    // the picture's own, so the same file loads.
    many.erase(2, table.size() * 3);
    EXPECT_EQ(Refusal(many + jpeg.substr(2)), "");
}

}  // namespace
