#pragma once
// Picture files that once crashed, hung or bloated the engine's decoder, built
// byte by byte at run time (each in well under a second): the picture decoder's
// faults (16-bit PNM, Radiance run-length data cut short), data that inflates
// past its picture, progressive JPEGs without scans or with too many, pictures
// whose decoding holds them at 16 or 32 bits a channel, and headers declaring
// large pictures over no pixel data.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace test {

// A binary PNM ("P5" grey when channels is 1, "P6" colour when 3) of w x h
// whose maximum value is `maxval`, followed by its pixel data (2 bytes a
// sample when maxval is over 255) when `withPixels`.
std::string Pnm(int channels, int w, int h, uint64_t maxval, bool withPixels);

// A Radiance HDR of w x h black pixels, run-length rows (flat pixels when w
// is below 8), its pixel data cut after `dataBytes` bytes (all for SIZE_MAX).
std::string RadianceHdr(int w, int h, size_t dataBytes = SIZE_MAX);

// A PNG of w x h zero pixels of the bit depth and colour type given, whose
// image data inflates to `rawBytes` (0: the size the picture needs),
// interlaced when asked.
std::string PngOfZerosAs(int w, int h, int depth, int colourType, uint64_t rawBytes = 0, bool interlaced = false);

// A PNG of w x h zero pixels (8-bit RGBA) whose image data starts with
// `emptyBlocks` empty fixed-Huffman deflate blocks (ten bits each).
std::string PngWithEmptyBlocks(int w, int h, uint64_t emptyBlocks);

// A progressive JPEG of w x h with `components` (1 or 3, no subsampling) and
// black pixels: tables, frame header, then `scans` scans (a DC scan, then
// spectral scans that end every block at once, taking the components in
// turn), then its end. No scan at all for 0.
std::string ProgressiveJpeg(int w, int h, int components, int scans);

// A sequential (baseline) JPEG of w x h black pixels with `components` (no
// subsampling), each of its `scans` scans of all the components coding the
// whole picture again.
std::string SequentialJpeg(int w, int h, int components, int scans);

// Headers of w x h true-colour pictures with no pixel data after them.
std::string TgaHeader(int w, int h);   // 18 bytes
std::string GifHeader(int w, int h);   // 32 bytes: one frame, its data empty

// A GIF whose screen is screenW x screenH, its one frame (at the top left)
// frameW x frameH pixels of whole data.
std::string GifFrame(int screenW, int screenH, int frameW, int frameH);
// A 1 x 1 GIF whose data, some `dataBytes` of it, are codes of the longest
// strings the LZW table can grow, again and again after its one pixel.
std::string GifOfLongStrings(size_t dataBytes);
std::string PsdHeader(int w, int h);   // 40 bytes, uncompressed RGB
std::string PicHeader(int w, int h);   // 109 bytes: one uncompressed packet

// A picture file of the kinds above, as a test or the fuzz corpus writes it.
struct HostilePictureFile {
    std::string file;  // its name
    std::string what;
    std::function<std::string()> bytes;  // built when called
    std::string reason;  // part of the line the engine writes refusing it
};

// One file for each way a picture broke the decoder, the crashes and hangs
// first.
const std::vector<HostilePictureFile>& HostilePictureFiles();

// Its name, for test names and failures.
inline void PrintTo(const HostilePictureFile& file, std::ostream* out) { *out << file.file; }

}  // namespace test
