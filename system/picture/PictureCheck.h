#pragma once
// What a picture file asks of the decoder, found before the decoder runs.
// The decoder (stb_image) takes a file for the first format whose test it
// passes, in a fixed order, and never tries another; its readers trust the
// sizes in a header, read zeros past the end of the data, and have known
// faults (16-bit PNM, Radiance run-length data cut short). So each file is
// read here as the decoder would read it: its header gives the picture's size,
// and a walk over its data tells whether the data holds the picture it
// declares, whether a reader would go wrong on it, and what the decoding
// would hold in memory at once.
#include <cstddef>
#include <cstdint>
#include <string>

namespace picture {

enum class Format { kNone, kPng, kBmp, kGif, kPsd, kPic, kJpeg, kPnm, kHdr, kTga };

struct Header {
    Format format = Format::kNone;
    int64_t width = 0, height = 0;
    // Why the header itself is refused (malformed, or a kind the decoder
    // cannot read safely); empty when it is not. "unknown image type" for none.
    std::string problem;
};

struct Verdict {
    // Why the bytes must not reach the decoder; empty when they may.
    std::string problem;
    // The most memory the decoder holds at once, its result included.
    uint64_t decodeBytes = 0;
};

// The format the decoder will take the bytes for and the size its header
// declares. Reads only the header.
Header ReadHeader(const uint8_t* bytes, size_t size);

// Walks the whole file (call it once the header's size is accepted): damage
// (data that ends before the picture, runs that never end, a deflate stream
// that inflates past what the picture needs), and the decoding's work against
// the limits of InputLimits.h that are the decoder's own. The memory it would
// hold comes back for the caller to weigh; a walk that costs time (a PNG's
// inflating) is left out when that memory alone is beyond the limit.
Verdict CheckDecoding(const uint8_t* bytes, size_t size, const Header& header);

const char* FormatName(Format format);

}  // namespace picture
