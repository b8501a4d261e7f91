/*
 * Builds picture files byte by byte whose headers, coded data or sizes strain a decoder, in the
 * PNM, Radiance, PNG, JPEG, TGA, GIF, PSD and PIC formats. Each builder appends header fields and,
 * where the case needs them, coded pixels to a string it returns, and shares no state with the
 * others. Two bit writers serve the compressed formats: DeflateBits fills bytes from the low end
 * for PNG, ScanBits from the high end for JPEG. HostilePictureFiles pairs calls of the builders,
 * wrapped in lambdas, with the refusal text expected for each file.
 */
#include "HostilePictures.h"

#include "OversizedFiles.h"

#include <zlib.h>

#include <algorithm>

namespace test {
namespace {

// Bits of a deflate stream, least significant first.
class DeflateBits {
public:
    // Appends the low `count` bits of `bits`, each at the next free place from the bottom of the
    // byte. Put(0x2, 10) on an empty writer gives the byte 0x02 and leaves two zero bits waiting.
    void Put(uint32_t bits, int count)
    {
        for (int i = 0; i < count; ++i) {
            acc_ |= ((bits >> i) & 1u) << filled_;
            if (++filled_ == 8)
                Flush();
        }
    }
    // Fills an unfinished byte with zero bits, since acc_ starts each byte at 0. The bytes stay in
    // out_, so a caller that goes on writing needs a fresh writer or would get them twice.
    std::string Finish()
    {
        if (filled_ > 0)
            Flush();
        return out_;
    }

private:
    void Flush()
    {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        filled_ = 0;
    }
    std::string out_;
    uint32_t acc_ = 0;
    int filled_ = 0;
};

// Bits of a JPEG scan, most significant first, with a zero after each 0xFF
// byte and the last byte padded with ones.
class ScanBits {
public:
    // Shifts the low `count` bits in from the right, so the earlier bits of the byte move up until
    // eight are there.
    void Put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<uint8_t>(byte_ << 1 | ((bits >> i) & 1));
            if (++filled_ == 8)
                Flush();
        }
    }
    std::string Finish()
    {
        if (filled_ > 0) {
            // With seven ones waiting (0x7F), the shift by 1 and the fill 0xFF >> 7 = 1 make 0xFF,
            // which Flush then follows with its zero byte.
            byte_ = static_cast<uint8_t>(byte_ << (8 - filled_) | (0xFF >> filled_));
            Flush();
        }
        return out_;
    }

private:
    void Flush()
    {
        out_ += static_cast<char>(byte_);
        // A decoder takes 0xFF in coded data for the start of a marker unless a zero follows.
        if (byte_ == 0xFF)
            out_ += '\0';
        byte_ = 0;
        filled_ = 0;
    }
    std::string out_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

// The length field counts itself and the body but not the two marker bytes, hence the + 2. It has
// 16 bits, so a body may hold up to 65,533 bytes.
void jpegSegment(std::string& j, uint8_t marker, const std::string& body)
{
    j += '\xFF';
    j += static_cast<char>(marker);
    putBE(j, static_cast<uint32_t>(body.size() + 2), 2);
    j += body;
}

// A Huffman table holding one code, "0", for `symbol`.
std::string oneCodeTable(uint8_t tableClass, uint8_t symbol)
{
    std::string t(1, static_cast<char>(tableClass << 4));
    // Sixteen counts start here, one for each code length from 1 to 16: one code of length 1 and
    // none longer. The table number in the low half of the first byte stays 0, the one the scan
    // headers name.
    t += '\x01';
    t += std::string(15, '\0');
    t += static_cast<char>(symbol);
    return t;
}

}  // namespace

// Any channel count but 3 writes the grey header. `maxval` has 64 bits so that the header can
// state a maximum no sample of two bytes could reach, such as 4294967295.
std::string Pnm(int channels, int w, int h, uint64_t maxval, bool withPixels)
{
    std::string p = channels == 3 ? "P6\n" : "P5\n";
    p += std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    // size_t(w) comes first so that the product is not taken in int: 1024 x 1024 grey at a maximum
    // of 65535 appends 2,097,152 bytes.
    if (withPixels)
        p.append(size_t(w) * h * channels * (maxval > 255 ? 2 : 1), '\x40');
    return p;
}

// Codes one row and repeats it, as all rows are alike, then cuts the data. For 8 x 2 and 5 bytes
// the data is 02 02 00 08 88: the row marker, the width and the first run's count, cut before that
// run's value.
std::string RadianceHdr(int w, int h, size_t dataBytes)
{
    std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n";
    std::string line = "\x02\x02";
    putBE(line, static_cast<uint32_t>(w), 2);
    for (int channel = 0; channel < 4; ++channel) {
        for (int left = w; left > 0;) {
            // A count byte over 128 announces a run of that many less 128, so one run covers at
            // most 127 pixels: a width of 4096 takes 32 runs of 127 and one of 32 in each channel.
            const int run = std::min(left, 127);
            line += static_cast<char>(128 + run);
            line += '\0';
            left -= run;
        }
    }
    std::string data;
    if (w < 8)
        data.assign(size_t(w) * h * 4, '\0');
    // Stops once enough rows are there, so a small `dataBytes` keeps a tall picture cheap; substr
    // below trims the last row.
    for (int y = 0; w >= 8 && y < h && data.size() < dataBytes; ++y)
        data += line;
    return hdr + data.substr(0, std::min(dataBytes, data.size()));
}

std::string PngOfZerosAs(int w, int h, int depth, int colourType, uint64_t rawBytes, bool interlaced)
{
    // Channels by colour type: 1 for grey and for palette indexes, 3 for RGB, 2 for grey with
    // alpha, 4 for RGBA. PNG has no types 1 and 5, which hold their places with 0.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    putBE(ihdr, static_cast<uint32_t>(w), 4);
    putBE(ihdr, static_cast<uint32_t>(h), 4);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colourType);
    ihdr += std::string{'\0', '\0', static_cast<char>(interlaced)};
    AppendPngChunk(png, "IHDR", ihdr);
    // A palette picture needs its palette before the image data; one black entry is enough, as
    // each pixel is index 0.
    if (colourType == 3)
        AppendPngChunk(png, "PLTE", std::string(3, '\0'));
    // Rows of each pass (the whole picture when not interlaced), a filter byte each.
    static const int xOrigin[] = {0, 4, 0, 2, 0, 1, 0}, yOrigin[] = {0, 0, 4, 0, 2, 0, 1};
    static const int xStep[] = {8, 8, 4, 4, 2, 2, 1}, yStep[] = {8, 8, 8, 4, 4, 2, 2};
    // Taken before the loop, because `rawBytes` grows in it and would end the sum after one pass
    // if tested there.
    const bool whole = rawBytes == 0;
    for (int p = 0; whole && p < 7; ++p) {
        // The division rounds up: a width of 5 gives (5 - 0 + 7) / 8 = 1 column in the first pass
        // and (5 - 4 + 7) / 8 = 1 in the second. A width that does not pass the origin gives none.
        const uint64_t columns = interlaced ? (w > xOrigin[p] ? (w - xOrigin[p] + xStep[p] - 1) / xStep[p] : 0) : w;
        const uint64_t rows = interlaced ? (h > yOrigin[p] ? (h - yOrigin[p] + yStep[p] - 1) / yStep[p] : 0) : h;
        // A pass without columns has no filter bytes either, so it must not add one a row. Bits
        // round up to whole bytes: a 1 x 1 RGBA picture of 8 bits takes (32 + 7) / 8 + 1 = 5
        // bytes.
        if (columns && rows)
            rawBytes += ((columns * channels[colourType] * depth + 7) / 8 + 1) * rows;
        if (!interlaced)
            break;
    }
    AppendPngChunk(png, "IDAT", ZlibOfZeros(rawBytes));
    AppendPngChunk(png, "IEND", std::string());
    return png;
}

std::string PngWithEmptyBlocks(int w, int h, uint64_t emptyBlocks)
{
    // One writer holds the empty blocks and the header of the first stored block, which must
    // follow at the very next bit.
    DeflateBits bits;
    // The blocks inflate to nothing and are not padded: 800,000 of them take 8,000,000 bits, or
    // 1,000,000 bytes.
    for (uint64_t i = 0; i < emptyBlocks; ++i)
        bits.Put(0x2, 10);  // not final, fixed codes, end of block (seven zero bits)
    // Then the rows, in stored blocks: a header of three bits, padding to the
    // byte, the length and its complement, the bytes.
    std::string z = "\x78\x01";
    const uint64_t raw = (uint64_t(w) * 4 + 1) * uint64_t(h);
    for (uint64_t done = 0; done < raw;) {
        // A stored block states its length in 16 bits, so longer data is split at 65,535 bytes.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(raw - done, 65535));
        // The lowest bit marks the last block, and the two zero bits above it a stored one. For 1
        // x 1, `raw` is 5 and the first block is the last: 01, then 05 00, FA FF and five zeros.
        bits.Put(done + n == raw ? 1 : 0, 3);
        z += bits.Finish();
        bits = DeflateBits();
        putLE(z, n, 2);
        putLE(z, ~n & 0xFFFF, 2);
        z.append(n, '\0');
        done += n;
    }
    const std::string zeros(static_cast<size_t>(std::min<uint64_t>(raw, 65535)), '\0');
    // The zlib trailer sums the inflated bytes, not the packed ones. Going over one buffer of
    // zeros in turns avoids holding the whole picture; five zeros give 0x00050001.
    uLong check = adler32(0, nullptr, 0);
    for (uint64_t done = 0; done < raw; done += zeros.size())
        check = adler32(check, reinterpret_cast<const Bytef*>(zeros.data()),
                        static_cast<uInt>(std::min<uint64_t>(raw - done, zeros.size())));
    putBE(z, static_cast<uint32_t>(check), 4);
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    putBE(ihdr, static_cast<uint32_t>(w), 4);
    putBE(ihdr, static_cast<uint32_t>(h), 4);
    ihdr += std::string{'\x08', '\x06', '\0', '\0', '\0'};
    AppendPngChunk(png, "IHDR", ihdr);
    AppendPngChunk(png, "IDAT", z);
    AppendPngChunk(png, "IEND", std::string());
    return png;
}

std::string ProgressiveJpeg(int w, int h, int components, int scans)
{
    std::string j = "\xFF\xD8";
    // Quantisation table 0, its 64 divisors all 1; the frame header names it for each component.
    jpegSegment(j, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame = "\x08";
    putBE(frame, static_cast<uint32_t>(h), 2);
    putBE(frame, static_cast<uint32_t>(w), 2);
    frame += static_cast<char>(components);
    for (int c = 1; c <= components; ++c)
        frame += std::string{static_cast<char>(c), '\x11', '\0'};
    jpegSegment(j, 0xC2, frame);
    // DC: every difference is 0; AC: the longest run of ended blocks.
    jpegSegment(j, 0xC4, oneCodeTable(0, 0x00));
    jpegSegment(j, 0xC4, oneCodeTable(1, 0xE0));
    // Blocks of 8 x 8 in one component, partial ones counted whole: 4096 x 4096 gives 512 * 512 =
    // 262,144, and three components make the 786,432 of the expected message.
    const uint32_t blocks = uint32_t((w + 7) / 8) * uint32_t((h + 7) / 8);
    for (int scan = 0; scan < scans; ++scan) {
        std::string header;
        ScanBits bits;
        // The first scan carries the DC values of all components together, one bit a block. The
        // later ones carry coefficients 1 to 63 of one component each, as a progressive AC scan
        // may not mix components.
        if (scan == 0) {
            header += static_cast<char>(components);
            for (int c = 1; c <= components; ++c)
                header += std::string{static_cast<char>(c), '\0'};
            header += std::string{'\0', '\0', '\0'};
            for (uint32_t b = 0; b < blocks * uint32_t(components); ++b)
                bits.Put(0, 1);
        } else {
            // Such a scan stays tiny whatever the picture's size: the 65,536 blocks of 2048 x 2048
            // take three codes of 15 bits, so even 40,000 scans make a small file.
            header += '\x01';
            // With three components, scans 1, 2 and 3 take components 2, 3 and 1.
            header += std::string{static_cast<char>(1 + scan % components), '\0'};
            header += std::string{'\x01', '\x3F', '\0'};
            // Each code ends 32,767 blocks: 16,384 + 14 extra bits of ones.
            for (uint32_t b = 0; b < blocks; b += 32767)
                bits.Put(0x3FFF, 15);
        }
        jpegSegment(j, 0xDA, header);
        // The coded bits follow the header outside its stated length. Each scan has its own
        // writer, so it ends on a whole byte before the next marker.
        j += bits.Finish();
    }
    j += "\xFF\xD9";
    return j;
}

std::string SequentialJpeg(int w, int h, int components, int scans)
{
    std::string j = "\xFF\xD8";
    jpegSegment(j, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame = "\x08";
    putBE(frame, static_cast<uint32_t>(h), 2);
    putBE(frame, static_cast<uint32_t>(w), 2);
    frame += static_cast<char>(components);
    for (int c = 1; c <= components; ++c)
        frame += std::string{static_cast<char>(c), '\x11', '\0'};
    jpegSegment(j, 0xC0, frame);
    // DC: every difference is 0; AC: every block ends at once.
    jpegSegment(j, 0xC4, oneCodeTable(0, 0x00));
    jpegSegment(j, 0xC4, oneCodeTable(1, 0x00));
    // Counts all components, since each scan here holds them all: 64 x 64 with three gives 8 * 8 *
    // 3 = 192 blocks, or 384 bits and 48 bytes a scan.
    const uint32_t blocks = uint32_t((w + 7) / 8) * uint32_t((h + 7) / 8) * uint32_t(components);
    std::string header(1, static_cast<char>(components));
    for (int c = 1; c <= components; ++c)
        header += std::string{static_cast<char>(c), '\0'};
    header += std::string{'\0', '\x3F', '\0'};
    for (int scan = 0; scan < scans; ++scan) {
        ScanBits bits;
        // One bit is the DC code, the other the AC code that ends the block. As all blocks look
        // alike, the order in which the components interleave makes no difference.
        for (uint32_t b = 0; b < blocks; ++b)
            bits.Put(0, 2);
        jpegSegment(j, 0xDA, header);
        j += bits.Finish();
    }
    j += "\xFF\xD9";
    return j;
}

std::string TgaHeader(int w, int h)
{
    std::string t(12, '\0');
    t[2] = 2;  // uncompressed true colour
    putLE(t, static_cast<uint32_t>(w), 2);
    putLE(t, static_cast<uint32_t>(h), 2);
    t += '\x20';  // 32 bits a pixel
    t += '\x28';  // 8 alpha bits, first row at the top
    return t;
}

std::string GifHeader(int w, int h)
{
    std::string g = "GIF89a";
    putLE(g, static_cast<uint32_t>(w), 2);
    putLE(g, static_cast<uint32_t>(h), 2);
    g += std::string{'\x80', '\0', '\0'};  // a global table of two colours
    g += std::string{'\0', '\0', '\0', '\xFF', '\xFF', '\xFF'};
    g += '\x2C';
    putLE(g, 0, 4);
    putLE(g, static_cast<uint32_t>(w), 2);
    putLE(g, static_cast<uint32_t>(h), 2);
    g += '\0';
    g += '\x02';  // code size, then an empty data block at once
    g += '\0';
    g += '\x3B';
    return g;
}

std::string GifFrame(int screenW, int screenH, int frameW, int frameH)
{
    std::string g = "GIF89a";
    putLE(g, static_cast<uint32_t>(screenW), 2);
    putLE(g, static_cast<uint32_t>(screenH), 2);
    g += std::string{'\x87', '\0', '\0'};  // a global table of 256 colours
    for (int i = 0; i < 256; ++i)
        g += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
    g += '\x2C';
    putLE(g, 0, 4);
    putLE(g, static_cast<uint32_t>(frameW), 2);
    putLE(g, static_cast<uint32_t>(frameH), 2);
    g += '\0';
    g += '\x08';
    // Codes of 9 bits, one a pixel, and a clear code before the table would
    // grow to 10-bit codes.
    std::string data;
    uint32_t acc = 0;
    int bits = 0;
    // Adds a 9-bit code above the bits still waiting and moves out whole bytes, lowest first. At
    // most 7 bits wait between calls, so `acc` never holds more than 16.
    auto put = [&](uint32_t code) {
        acc |= code << bits;
        for (bits += 9; bits >= 8; bits -= 8) {
            data += static_cast<char>(acc & 0xFF);
            acc >>= 8;
        }
    };
    const int64_t pixels = int64_t(frameW) * frameH;
    for (int64_t i = 0; i < pixels; ++i) {
        // Code 256 clears the table. The first code after it defines nothing and the next 249
        // define 258 to 506, short of 512, where codes would widen.
        if (i % 250 == 0)
            put(256);
        // Plain pixel codes, stepping by 5 through the colours: pixel 51 is 255 and pixel 52 wraps
        // to 4.
        put(uint32_t(i * 5 % 256));
    }
    put(257);
    // For a 1 x 1 frame the codes 256, 0 and 257 take 27 bits, so the last 3 need a byte of their
    // own: 00 01 04 04.
    if (bits > 0)
        data += static_cast<char>(acc & 0xFF);
    // GIF data goes out in blocks of 1 to 255 bytes, each after its length; a length of 0 then
    // ends them.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        g += static_cast<char>(n);
        g += data.substr(at, n);
    }
    g += '\0';
    g += '\x3B';
    return g;
}

std::string GifOfLongStrings(size_t dataBytes)
{
    std::string g = "GIF89a";
    putLE(g, 1, 2);
    putLE(g, 1, 2);
    g += std::string{'\x80', '\0', '\0'};  // a global table of two colours
    g += std::string{'\0', '\0', '\0', '\xFF', '\xFF', '\xFF'};
    g += '\x2C';
    putLE(g, 0, 4);
    putLE(g, 1, 2);
    putLE(g, 1, 2);
    g += '\0';
    g += '\x02';  // code size 2: clear is 4, the end 5, new codes from 6
    std::string data;
    uint32_t acc = 0;
    int bits = 0;
    // Packs as in GifFrame but takes a width with each code, since codes here grow from 3 to 12
    // bits.
    auto put = [&](uint32_t code, int size) {
        acc |= code << bits;
        for (bits += size; bits >= 8; bits -= 8) {
            data += static_cast<char>(acc & 0xFF);
            acc >>= 8;
        }
    };
    // A round is finished once begun, so the data may pass `dataBytes`. One round takes 94,204
    // bits, so 200,000 bytes need 17 rounds.
    while (data.size() < dataBytes) {
        put(4, 3);
        put(0, 3);
        // Each new code is the one about to be defined: the previous string
        // and its first pixel, one longer each time; the table full, the last
        // code again and again, as the decoder allows up to 8192 of them.
        int size = 3;
        for (int avail = 6; avail < 8192; ++avail) {
            put(uint32_t(avail < 4096 ? avail : 4095), size);
            // The width grows when the next new code needs another bit: after 7 codes take 4 bits,
            // after 2047 they take 12, and the 0xFFF test holds them there.
            if (((avail + 1) & ((1 << size) - 1)) == 0 && avail + 1 <= 0xFFF)
                ++size;
        }
    }
    // The end code takes the 12 bits at which the loop above left the width.
    put(5, 12);
    if (bits > 0)
        data += static_cast<char>(acc & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        g += static_cast<char>(n);
        g += data.substr(at, n);
    }
    g += '\0';
    g += '\x3B';
    return g;
}

std::string PsdHeader(int w, int h)
{
    std::string p = "8BPS";
    putBE(p, 1, 2);
    p += std::string(6, '\0');
    putBE(p, 3, 2);  // channels
    putBE(p, static_cast<uint32_t>(h), 4);
    putBE(p, static_cast<uint32_t>(w), 4);
    putBE(p, 8, 2);  // bits a channel
    putBE(p, 3, 2);  // RGB
    putBE(p, 0, 4);  // mode data, resources, layers: none
    putBE(p, 0, 4);
    putBE(p, 0, 4);
    putBE(p, 0, 2);  // uncompressed
    return p;
}

std::string PicHeader(int w, int h)
{
    std::string p = "\x53\x80\xF6\x34";
    // A version and a comment, both left zero, fill the space up to the PICT tag at byte 88.
    p += std::string(84, '\0');
    p += "PICT";
    putBE(p, static_cast<uint32_t>(w), 2);
    putBE(p, static_cast<uint32_t>(h), 2);
    putBE(p, 0x3F800000, 4);  // ratio 1.0
    putBE(p, 3, 2);           // both fields
    putBE(p, 0, 2);
    // The leading 0 says no further packet follows; 0xE0 is 0x80 + 0x40 + 0x20, one bit for each
    // of the three channels.
    p += std::string{'\0', '\x08', '\0', '\xE0'};  // one 8-bit uncompressed R, G, B packet
    p += '\0';
    return p;
}

// The list is built on the first call and returned by reference from then on. Its lambdas only
// keep calls to make later, so listing the cases builds no picture.
const std::vector<HostilePictureFile>& HostilePictureFiles()
{
    // Numbers in the expected texts follow from the arguments beside them, so the two change
    // together: 4096 x 4096 pixels are 67,108,864 bytes at 4 bytes each in the TGA and 50,331,648
    // at 3 in the PSD.
    static const std::vector<HostilePictureFile> files = {
        {"pgm16-header.pgm", "a 19-byte 16-bit PGM declaring 4096 x 4096: a crash",
         [] { return Pnm(1, 4096, 4096, 65535, false); }, "a maximum sample value of 65535 (only 1 to 255 are read)"},
        {"pgm16-1024.pgm", "a whole 16-bit PGM of 1024 x 1024: a crash", [] { return Pnm(1, 1024, 1024, 65535, true); },
         "a maximum sample value of 65535"},
        {"hdr-runs-cut.hdr", "a 50-byte Radiance HDR whose runs end early: a hang", [] { return RadianceHdr(8, 2, 5); },
         "the file ends before its picture, in row 0"},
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
        {"gif-one-pixel-frame.gif", "a GIF whose 4096 x 4096 screen holds a frame of one pixel",
         [] { return GifFrame(4096, 4096, 1, 1); },
         "its first frame covers 1 x 1 of its 4096 x 4096 pixels; the rest would be made up"},
        {"gif-long-strings.gif", "a 1 x 1 GIF of 200 KB of codes for the longest strings, each walked by the decoder",
         [] { return GifOfLongStrings(200000); }, "picture data that gives more than its 1 pixels"},
        {"jpeg-sequential-8-scans.jpg", "a sequential JPEG whose 8 scans each decode the whole picture again",
         [] { return SequentialJpeg(64, 64, 3, 8); }, "more than 3 scans"},
        {"psd-no-pixels.psd", "a 40-byte PSD declaring 4096 x 4096", [] { return PsdHeader(4096, 4096); },
         "the file ends before its picture: its pixel data needs 50331648 bytes, 0 are there"},
        {"pic-no-pixels.pic", "a 109-byte PIC declaring 4096 x 4096", [] { return PicHeader(4096, 4096); },
         "the file ends before its picture, inside its packets"},
    };
    return files;
}

}  // namespace test
